// The events file of the headless runner.
#include "desktop/event_recorder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace runner {

bool EventRecorder::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        engine::log("RUNNER: cannot write the events file %s", path.c_str());
        return false;
    }
    // Files opened are left out: pictures load on their first draw, and a run writes the same events
    // whether its steps are drawn or not.
    traceId_ = engine::trace::addListener([this](const std::string& kind, const engine::trace::Fields& fields) {
        if (kind != "asset") write(kind, fields);
    });
    logId_ = engine::addLogSink(
        [this](const std::string& line) { write("log", engine::trace::Fields().add("text", line)); });
    return true;
}

// Both callbacks hold `this`, so they are removed before the file is closed.
EventRecorder::~EventRecorder() {
    if (traceId_) engine::trace::removeListener(traceId_);
    if (logId_) engine::removeLogSink(logId_);
    if (file_) std::fclose(file_);
}

void EventRecorder::write(const std::string& kind, const engine::trace::Fields& fields) {
    // Held for the whole line, so that lines from different threads cannot mix. A log line "hi" at
    // step 12 becomes {"frame":12,"kind":"log","text":"hi"}.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("frame");
    writer.Uint64(frame_.load());
    writer.Key("kind");
    std::string validKind = engine::trace::validUtf8(kind);
    writer.String(validKind.data(), static_cast<rapidjson::SizeType>(validKind.size()));
    fields.writeMembers(writer);
    writer.EndObject();
    std::fprintf(file_, "%s\n", buffer.GetString());
    // Flushing each line keeps what was written so far if the process dies abruptly.
    std::fflush(file_);
}

}  // namespace runner
