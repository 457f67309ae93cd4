// Process-wide listeners of observable effects, safe to add and remove while another thread emits.
#include "engine/base/trace.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/base/sink_list.h"

namespace engine {
namespace trace {
namespace {

// Builds JSON fields for observable effects and hands them to a process-wide list of listeners.
// The add overloads of Fields turn a value into JSON text and end in member, which keeps it twice:
// in a comma-joined body and as a key and value pair. Strings pass through validUtf8 and then
// quote, so stray bytes cannot break the output. emit forwards the finished fields to the
// registered listeners.
SinkList<Listener>& listeners() {
    // Never destroyed: a thread may still emit while static destructors run.
    static SinkList<Listener>* list = new SinkList<Listener>();
    return *list;
}

}  // namespace

// Decodes one sequence at a time. A bad one costs a single byte, so the bytes after it are
// examined again: E2 followed by the letter A gives one U+FFFD and then A.
std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        unsigned char lead = bytes[i];
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The size test comes before the loop, so continuation bytes are never read past the end
        // of the text.
        bool valid = length > 0 && i + length <= size;
        uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 80 decode to 0, below the 0x80 a two-byte form must reach, and are refused.
        valid = valid && code >= kSmallest[length] && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string quote(const std::string& text) {
    std::string valid = validUtf8(text);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string number(double value, int digits) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    return buf;
}

// A null name becomes the empty key. Repeated names are not merged; both members are written.
void Fields::member(const char* name, std::string json) {
    std::string key = validUtf8(name ? name : "");
    if (!body_.empty()) body_ += ',';
    body_ += quote(key);
    body_ += ':';
    body_ += json;
    // The moves come last because body_ is built from the same two strings.
    members_.emplace_back(std::move(key), std::move(json));
}

Fields& Fields::add(const char* name, const std::string& value) {
    member(name, quote(value));
    return *this;
}

// Without this overload a string literal would convert to bool and be written as true.
Fields& Fields::add(const char* name, const char* value) {
    member(name, value ? quote(value) : std::string("null"));
    return *this;
}

Fields& Fields::add(const char* name, double value) {
    member(name, number(value, 9));
    return *this;
}

Fields& Fields::add(const char* name, int value) { return add(name, static_cast<long long>(value)); }

Fields& Fields::add(const char* name, long long value) {
    member(name, std::to_string(value));
    return *this;
}

Fields& Fields::add(const char* name, bool value) {
    member(name, value ? "true" : "false");
    return *this;
}

Fields& Fields::addRaw(const char* name, const std::string& json) {
    member(name, json);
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
