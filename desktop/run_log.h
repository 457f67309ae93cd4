// The log lines a person reads to follow a run: what started, with which data directory, renderer
// and audio, each save and the end. None of them is a warning, so the console shows them only with
// --verbose; the log file always has them.
#pragma once

#include <string>

namespace runner {

// `how` is "window" or "headless"; `whose` says where the data directory came from.
void logStarted(const char* how, const std::string& dataDir, const char* whose);
void logBackends(const std::string& renderer, const std::string& audio);
// After a save the game makes on leaving (`when`: "on leaving", "on losing the focus", ...): what the
// store holds and whether it is in the file.
void logSaved(const char* when);
void logQuit(int exitCode);

}  // namespace runner
