// Log lines go to stderr, under one lock so lines never interleave, and to the registered sinks.
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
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

}  // namespace

void log(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string line(buffer);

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
