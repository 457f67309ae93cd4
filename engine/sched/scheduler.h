// Per-frame update callbacks and keyed timers of targets (usually nodes), driven once per frame by the
// Director, plus the queue of functions to run on the frame-loop thread.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.h"
#include "engine/sched/timer.h"

namespace engine {

// Order inside one update(dt): update callbacks by ascending priority (ties in scheduling order), then
// the timers in scheduling order, then the callbacks scheduled at kPrioritySystem (the ActionManager),
// so that actions see the state the frame's updates and timers left.
//
// Anything may change while update() walks: a callback can unschedule itself or others, or have its
// target removed and released; what is unscheduled is never called again, even later in the same walk.
// Callbacks scheduled during the walk take part from the next frame on.
//
// A target's paused state lives with its entries: scheduling on a target that already has entries keeps
// that target's state (the `paused` argument only matters for its first entry), and pauseTarget on a
// target without entries does nothing.
//
// A target's state record is kept while it has no entry (idle), from prepareTarget (a node's
// construction) or its first entry until forgetTarget, so scheduling on it allocates nothing; the
// update lists keep room for one update per target recorded.
class Scheduler : public Ref {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = TimerClock::kRepeatForever;
    // Runs after the timers, for engine services. The Director registers its ActionManager with
    // scheduleUpdate(actionManager, kPrioritySystem, false, [am](float dt) { am->update(dt); }).
    static constexpr int kPrioritySystem = INT_MAX;

    Scheduler();
    ~Scheduler() override;

    // A keyed timer: fires after `delay` (or the first `interval` when delay is 0), then every
    // `interval` (0: every frame), `repeat` more times (kRepeatForever: until unscheduled). Scheduling
    // a key the target already has replaces that timer and restarts its timing.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // One update callback per target; scheduling it again replaces it.
    void scheduleUpdate(void* target, int priority, bool paused, Callback callback);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    // The target's timers and update callback.
    void unscheduleAllForTarget(void* target);
    // A target is being made (a node): its idle record is made with it.
    void prepareTarget(void* target);
    // The target is going away: unschedules everything it has and drops its record.
    void forgetTarget(void* target);
    // Everything except the kPrioritySystem callbacks.
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Scales the dt every callback receives (1 = real time).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // One frame.
    void update(float dt);

private:
    struct TargetState {
        bool paused = false;
        unsigned entries = 0;  // live update callbacks and timers, pending ones included; 0: idle
    };
    struct UpdateEntry {
        void* target;
        int priority;
        Callback callback;
        TargetState* state;  // null once unscheduled
    };
    struct TimerEntry {
        void* target;
        std::string key;
        Callback callback;
        TimerClock clock;
        TargetState* state;  // null once unscheduled
    };

    TargetState* attach(void* target, bool paused);
    void detach(TargetState*& state);
    TargetState* live(void* target);
    void insertUpdate(UpdateEntry&& entry);
    void mergePending();
    void compact();

    std::unordered_map<void*, TargetState> targets_;  // live and idle
    std::vector<UpdateEntry> updates_;                // sorted by priority, stable
    std::vector<TimerEntry> timers_;
    std::vector<UpdateEntry> pendingUpdates_;
    std::vector<TimerEntry> pendingTimers_;
    bool walking_ = false;
    bool needsCompaction_ = false;
    float timeScale_ = 1.0f;
};

}  // namespace engine
