// Process-wide listeners of observable effects, safe to add and remove while another thread emits.
#include "engine/base/trace.h"

#include <cmath>
#include <cstdio>

#include "engine/base/sink_list.h"

namespace engine {
namespace trace {
namespace {

SinkList<Listener>& listeners() {
    // Never destroyed: a thread may still emit while static destructors run.
    static SinkList<Listener>* list = new SinkList<Listener>();
    return *list;
}

}  // namespace

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char ch : text) {
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (ch < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                    out += buf;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    out += '"';
    return out;
}

void Fields::key(const char* name) {
    if (!body_.empty()) body_ += ',';
    body_ += quote(name);
    body_ += ':';
}

Fields& Fields::add(const char* name, const std::string& value) {
    key(name);
    body_ += quote(value);
    return *this;
}

Fields& Fields::add(const char* name, const char* value) {
    key(name);
    body_ += value ? quote(value) : std::string("null");
    return *this;
}

Fields& Fields::add(const char* name, double value) {
    key(name);
    if (!std::isfinite(value)) {
        body_ += "null";
        return *this;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", value);
    body_ += buf;
    return *this;
}

Fields& Fields::add(const char* name, int value) { return add(name, static_cast<long long>(value)); }

Fields& Fields::add(const char* name, long long value) {
    key(name);
    body_ += std::to_string(value);
    return *this;
}

Fields& Fields::add(const char* name, bool value) {
    key(name);
    body_ += value ? "true" : "false";
    return *this;
}

Fields& Fields::addRaw(const char* name, const std::string& json) {
    key(name);
    body_ += json;
    return *this;
}

int addListener(Listener listener) { return listeners().add(std::move(listener)); }

void removeListener(int id) { listeners().remove(id); }

bool hasListeners() { return !listeners().empty(); }

void emit(const std::string& kind, const Fields& fields) {
    if (!hasListeners()) return;
    listeners().call(kind, fields);
}

}  // namespace trace
}  // namespace engine
