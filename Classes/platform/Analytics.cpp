// The installed analytics backend and the recording default.
#include "platform/Analytics.h"

#include "engine/base/trace.h"

namespace {

// Holds the one analytics backend that getInstance() hands out, creating a recording one on first
// use. The recording backend turns its calls into trace events tagged with an "op" field, except
// ticks, which it just counts. The holder owns the backend, so callers get a borrowed pointer.
std::unique_ptr<AnalyticsSdk>& installed() {
    static std::unique_ptr<AnalyticsSdk> sdk(new RecordingAnalytics());
    return sdk;
}

engine::trace::Fields op(const char* name) { return engine::trace::Fields().add("op", name); }

void report(const engine::trace::Fields& fields) { engine::trace::emit("analytics", fields); }

}  // namespace

AnalyticsSdk* AnalyticsSdk::getInstance() { return installed().get(); }

void AnalyticsSdk::setInstance(std::unique_ptr<AnalyticsSdk> sdk) {
    // Null brings back a fresh recording backend, so getInstance() never returns null after a
    // reset. The previous backend is destroyed here, which leaves pointers obtained earlier
    // dangling.
    installed() = sdk ? std::move(sdk) : std::unique_ptr<AnalyticsSdk>(new RecordingAnalytics());
}

void RecordingAnalytics::startWithAppKey(const char* appKey, const char* channel) {
    started_ = true;
    report(op("start").add("appKey", appKey).add("channel", channel));
}

void RecordingAnalytics::tick(float) { ++ticks_; }

void RecordingAnalytics::applicationDidEnterBackground() { report(op("background")); }

void RecordingAnalytics::applicationWillEnterForeground() { report(op("foreground")); }

void RecordingAnalytics::event(const char* id, const char* label) {
    report(op("event").add("id", id).add("label", label));
}

void RecordingAnalytics::startLevel(const char* level) { report(op("startLevel").add("level", level)); }

void RecordingAnalytics::failLevel(const char* level) { report(op("failLevel").add("level", level)); }

AnalyticsDelegate* AnalyticsDelegate::create() { return engine::createWithInit<AnalyticsDelegate>(); }
