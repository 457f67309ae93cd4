// Debug lines for the Android log (priority 3, tag "main"). Off the phone they go to the engine log
// as "D/main: text" and as an "androidlog" trace event, so the JVM tests can read them.
#pragma once

namespace platform {

void debugLogMain(const char* text);

}  // namespace platform
