// The engine's log facility: printf-style lines to stderr and to any installed sinks (the headless
// runner records them as events, tests read them back).
#pragma once

#include <functional>
#include <string>

namespace engine {

#if defined(__GNUC__)
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
void log(const char* format, ...);
#endif

using LogSink = std::function<void(const std::string& line)>;
// Returns an id for removeLogSink. Sinks are called on the thread that logs.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Silences stderr output (tests that provoke many log lines); sinks still receive every line.
void setLogToStderr(bool enabled);

}  // namespace engine
