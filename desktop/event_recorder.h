// Writes every observable effect (trace events but the files opened, and log lines) as one JSON
// line with its step: {"frame":F,"kind":"sound","op":"play","name":"jump.mp3",...}.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/base/trace.h"

namespace runner {

class EventRecorder {
public:
    // Opens the file (truncating it); false with a log line when it cannot be written.
    bool open(const std::string& path);
    ~EventRecorder();

    void setFrame(uint64_t frame) { frame_ = frame; }

private:
    void write(const std::string& kind, const engine::trace::Fields& fields);

    FILE* file_ = nullptr;
    int traceId_ = 0;
    int logId_ = 0;
    std::atomic<uint64_t> frame_{0};  // set by the frame loop, read by any thread that logs
    std::mutex mutex_;                // log lines may come from worker threads
};

}  // namespace runner
