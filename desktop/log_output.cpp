// The log file and the console filter of the desktop build.
#include "desktop/log_output.h"

#include <cctype>
#include <chrono>
#include <ctime>

#include "engine/base/log.h"
#include "engine/base/private_file.h"

namespace runner {

// start leaves sinkId_ at 0 until it adds the sink, so an object never started does not touch the
// engine's log. The sink goes before the file is closed, and console output is handed back to the
// engine.
LogOutput::~LogOutput() {
    if (sinkId_) {
        engine::removeLogSink(sinkId_);
        engine::setLogToStderr(true);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool LogOutput::isWarning(const std::string& line) {
    // This message has lower-case letters and a space before its colon, so the tag test below
    // would turn it down.
    if (line.rfind("Assert failed:", 0) == 0) return true;
    // Only the text before the first ": " is judged: "STORE: full" counts as a warning, while
    // "runner: full" and ": full" do not.
    size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        // isupper and isdigit are undefined for negative values, which a plain char can hold for
        // bytes outside ASCII.
        unsigned char ch = static_cast<unsigned char>(line[i]);
        if (!std::isupper(ch) && !std::isdigit(ch) && ch != '_') return false;
    }
    return true;
}

bool LogOutput::start(const std::string& dataDir, bool verbose) {
    verbose_ = verbose;
    bool opened = true;
    if (!dataDir.empty()) {
        path_ = dataDir + (dataDir.back() == '/' ? "" : "/") + kFileName;
        std::lock_guard<std::mutex> lock(mutex_);
        rotate();
        opened = file_ != nullptr;
    }
    engine::setLogToStderr(false);
    // The block above has released mutex_ by now, which matters because the log call below can
    // come straight back into write, and write locks it.
    sinkId_ = engine::addLogSink([this](const std::string& line) { write(line); });
    if (!opened) engine::log("RUNNER: cannot write the log file %s; the log goes to the console only", path_.c_str());
    return opened;
}

bool LogOutput::reopen() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty()) return false;
    if (file_) std::fclose(file_);
    file_ = engine::private_file::fopen(path_, "a");
    return file_ != nullptr;
}

void LogOutput::stopFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // With the path gone, a later reopen returns false instead of bringing the file back.
    path_.clear();
}

// Keeps the two runs before this one: log -> .1 -> .2.
void LogOutput::rotate() {
    // Both callers, start and write, already hold mutex_. The oldest copy goes first and the
    // current log moves last, so neither rename lands on a file still to be kept. Names that do
    // not exist yet just make these calls fail, which is ignored.
    if (file_) std::fclose(file_);
    std::remove((path_ + ".2").c_str());
    std::rename((path_ + ".1").c_str(), (path_ + ".2").c_str());
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    // The log holds answer bodies and the device id: the copies an older build left readable are closed too.
    for (const char* suffix : {".1", ".2"}) engine::private_file::tighten(path_ + suffix);
    file_ = engine::private_file::fopen(path_, "w");
}

void LogOutput::write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (verbose_ || isWarning(line)) std::fprintf(stderr, "%s\n", line.c_str());
    if (!file_) return;
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps the part of the second that strftime cannot print: 1700000000123 ms
    // gives 123.
    int millis =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc;
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    std::fprintf(file_, "%s.%03d %s\n", stamp, millis, line.c_str());
    std::fflush(file_);
    if (std::ftell(file_) > kMaxFileBytes) {
        rotate();
        // Printed directly, because mutex_ is held here and a line sent through the engine's log
        // could re-enter write and lock it twice.
        if (!file_) std::fprintf(stderr, "RUNNER: cannot reopen the log file %s after rotating it\n", path_.c_str());
    }
}

}  // namespace runner
