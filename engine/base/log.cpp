// Log lines go to stderr, under one lock so lines never interleave, and to the registered sinks.
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/base/sink_list.h"

namespace engine {
namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}
SinkList<LogSink>& sinks() {
    // Never destroyed: a thread may still log while static destructors run.
    static SinkList<LogSink>* list = new SinkList<LogSink>();
    return *list;
}
bool toStderr = true;

void appendCode(std::string& out, const char* form, unsigned value) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, form, value);
    out += escaped;
}

// The length of the well-formed UTF-8 sequence at text[i] (no overlong forms, surrogates or values
// past U+10FFFF), 0 when it is not one; code gets its value.
size_t sequenceAt(const unsigned char* text, size_t size, size_t i, uint32_t& code) {
    unsigned char lead = text[i];
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || i + length > size) return 0;
    code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length; ++k) {
        if ((text[i + k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (text[i + k] & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = code >= kSmallest[length] && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
    return valid ? length : 0;
}

}  // namespace

std::string escapeLogLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        size_t length = sequenceAt(bytes, text.size(), i, code);
        if (length == 0) {
            appendCode(out, "\\x%02X", bytes[i]);
            ++i;
            continue;
        }
        if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029) {
            appendCode(out, "\\u%04X", code);
        } else {
            out.append(text.data() + i, length);
        }
        i += length;
    }
    return out;
}

void log(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A format's own final newline ends the line as the sinks end it; any other newline, and every
    // control character, came with the arguments and is escaped: one event, one line.
    std::string_view text(buffer);
    size_t formatLength = std::strlen(format);
    if (formatLength > 0 && format[formatLength - 1] == '\n' && !text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    std::string line = escapeLogLine(text);

    {
        std::lock_guard<std::mutex> lock(logMutex());
        if (toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    }
    // Outside the lock, so a sink may log or add and remove sinks itself.
    sinks().call(line);
}

int addLogSink(LogSink sink) { return sinks().add(std::move(sink)); }

void removeLogSink(int id) { sinks().remove(id); }

void setLogToStderr(bool enabled) {
    std::lock_guard<std::mutex> lock(logMutex());
    toStderr = enabled;
}

}  // namespace engine
