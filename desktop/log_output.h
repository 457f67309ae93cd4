// Where the desktop's log lines go: every line to "wallhoppers.log" in the data directory (the
// files of the last runs kept as ".1" and ".2"), and to the console only the warnings and errors,
// or everything with --verbose.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace runner {

class LogOutput {
public:
    static constexpr const char* kFileName = "wallhoppers.log";
    // A log file that grows past this during a run is rotated too.
    static constexpr long kMaxFileBytes = 4L << 20;

    LogOutput() = default;
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    // Takes over the engine's log. With an empty dir (nothing can be written) there is no file and
    // the console rule alone applies. False, with the console rule still in force, when the file
    // cannot be opened.
    bool start(const std::string& dataDir, bool verbose);

    // After the data directory was made again: the log goes on in a new file at the same path
    // (nothing to rotate there). False, with the console rule still in force, when it cannot be opened.
    bool reopen();
    // The file is closed and no longer written: the console rule alone applies.
    void stopFile();

    // A warning or an error: a line of an engine or runner area ("STORE: ...", "AUDIO: ...", an
    // upper-case tag and ": ") or an assertion message. The game's own progress lines are neither.
    static bool isWarning(const std::string& line);

private:
    void write(const std::string& line);
    void rotate();

    std::mutex mutex_;
    std::string path_;
    FILE* file_ = nullptr;
    bool verbose_ = false;
    int sinkId_ = 0;
};

}  // namespace runner
