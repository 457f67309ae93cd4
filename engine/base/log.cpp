// Log lines go to stderr and to the registered sinks, under one lock so lines never interleave.
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct SinkEntry {
    int id;
    LogSink sink;
};

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<SinkEntry>& sinks() {
    static std::vector<SinkEntry> list;
    return list;
}
bool toStderr = true;
int nextSinkId = 1;

}  // namespace

void log(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string line(buffer);

    std::vector<SinkEntry> copy;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        if (toStderr) std::fprintf(stderr, "%s\n", line.c_str());
        copy = sinks();
    }
    // Called outside the lock so a sink may log or add sinks itself.
    for (auto& entry : copy) entry.sink(line);
}

int addLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    int id = nextSinkId++;
    sinks().push_back({id, std::move(sink)});
    return id;
}

void removeLogSink(int id) {
    std::lock_guard<std::mutex> lock(logMutex());
    auto& list = sinks();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            list.erase(it);
            return;
        }
    }
}

void setLogToStderr(bool enabled) {
    std::lock_guard<std::mutex> lock(logMutex());
    toStderr = enabled;
}

}  // namespace engine
