// The events file of the headless runner.
#include "desktop/event_recorder.h"

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace runner {

bool EventRecorder::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        engine::log("RUNNER: cannot write the events file %s", path.c_str());
        return false;
    }
    traceId_ = engine::trace::addListener(
        [this](const std::string& kind, const engine::trace::Fields& fields) { write(kind, fields.body()); });
    logId_ = engine::addLogSink(
        [this](const std::string& line) { write("log", engine::trace::Fields().add("text", line).body()); });
    return true;
}

EventRecorder::~EventRecorder() {
    if (traceId_) engine::trace::removeListener(traceId_);
    if (logId_) engine::removeLogSink(logId_);
    if (file_) std::fclose(file_);
}

void EventRecorder::write(const std::string& kind, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::fprintf(file_, "{\"frame\":%llu,\"kind\":%s%s%s}\n", static_cast<unsigned long long>(frame_),
                 engine::trace::quote(kind).c_str(), body.empty() ? "" : ",", body.c_str());
    std::fflush(file_);
}

}  // namespace runner
