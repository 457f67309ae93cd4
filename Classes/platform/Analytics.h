// The usage-analytics SDK as the core sees it: a session start, a periodic tick, background and
// foreground notices, custom events and level start/failure. The installed backend decides what
// happens to the reports; the default one records them as "analytics" trace events.
#pragma once

#include <memory>
#include <string>

#include "engine/base/ref.h"

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void startWithAppKey(const char* appKey, const char* channel) = 0;
    virtual void tick(float dt) = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void event(const char* id, const char* label) = 0;
    virtual void startLevel(const char* level) = 0;
    virtual void failLevel(const char* level) = 0;

    static AnalyticsSdk* getInstance();
    static void setInstance(std::unique_ptr<AnalyticsSdk> sdk);
};

// Keeps the session state and reports every call (ticks only as a count) as a trace event.
class RecordingAnalytics : public AnalyticsSdk {
public:
    void startWithAppKey(const char* appKey, const char* channel) override;
    void tick(float dt) override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void event(const char* id, const char* label) override;
    void startLevel(const char* level) override;
    void failLevel(const char* level) override;

    bool started() const { return started_; }
    long long ticks() const { return ticks_; }

private:
    bool started_ = false;
    long long ticks_ = 0;
};

// The small object whose per-frame tick the launch schedules on the engine's scheduler.
class AnalyticsDelegate : public engine::Ref {
public:
    static AnalyticsDelegate* create();
    bool init() { return true; }
    void tick(float dt) { AnalyticsSdk::getInstance()->tick(dt); }
};
