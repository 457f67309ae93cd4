// The engine's log facility: printf-style lines to stderr and to any installed sinks (the headless
// runner records them as events, tests read them back).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// A final newline of the format (as in "...%s\n") is the line's end and is dropped; the rest of the
// line is passed through escapeLogLine before it reaches stderr or a sink.
#if defined(__GNUC__)
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
void log(const char* format, ...);
#endif

// The text as one log line: newline, carriage return and tab become \n, \r and \t; the other control
// characters (C0, DEL, C1) and the Unicode line and paragraph separators become \u001B-style escapes;
// a byte that is not part of well-formed UTF-8 becomes \xNN, so the line is valid UTF-8 and no lone
// byte acts as a terminal control. Everything else, other UTF-8 and the backslash included, is kept.
std::string escapeLogLine(std::string_view text);

using LogSink = std::function<void(const std::string& line)>;
// Returns an id for removeLogSink. Sinks are called on the thread that logs.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Silences stderr output (tests that provoke many log lines); sinks still receive every line.
void setLogToStderr(bool enabled);

}  // namespace engine
