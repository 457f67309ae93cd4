// Update callbacks and timers, walked once per frame with changes during the walk deferred.
#include "engine/sched/scheduler.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/reserve_ahead.h"
#include "engine/base/thread_check.h"

namespace engine {

// Starting capacity only, so that the first entries are added without allocating. The lists can
// still grow later.
Scheduler::Scheduler() {
    updates_.reserve(64);
    timers_.reserve(64);
    pendingUpdates_.reserve(16);
    pendingTimers_.reserve(16);
}

Scheduler::~Scheduler() = default;

// Makes the target's record and list room ahead of its first schedule, so that attach then finds
// both ready. The new record has no entries, and live() therefore still treats the target as
// unscheduled.
void Scheduler::prepareTarget(void* target) {
    if (target && targets_.try_emplace(target).second) {
        reserveAhead(updates_, targets_.size());
        reserveAhead(pendingUpdates_, targets_.size());
    }
}

// Counts one more entry on the target's shared record and returns its address, which the entry
// keeps. A record must therefore stay in place while entries point at it.
Scheduler::TargetState* Scheduler::attach(void* target, bool paused) {
    auto inserted = targets_.try_emplace(target);
    if (inserted.second) {
        // At most one update per target: the lists never need more room than there are records.
        reserveAhead(updates_, targets_.size());
        reserveAhead(pendingUpdates_, targets_.size());
    }
    TargetState& state = inserted.first->second;
    // The flag counts only when the target has no live entry. With one paused entry already there,
    // a second one scheduled with paused = false stays paused too.
    if (state.entries == 0) state.paused = paused;
    ++state.entries;
    return &state;
}

// Takes the entry's own pointer by reference, because clearing it is what marks the entry dead.
// The entry itself stays in its list until compact() removes it.
void Scheduler::detach(TargetState*& state) {
    if (!state) return;
    --state->entries;  // an idle record stays for the target's next entry
    state = nullptr;
    needsCompaction_ = true;
}

// Null for an unknown target and also for an idle record, whose pause flag is left over from
// earlier entries.
Scheduler::TargetState* Scheduler::live(void* target) {
    auto found = targets_.find(target);
    return found != targets_.end() && found->second.entries > 0 ? &found->second : nullptr;
}

// One timer per target and key: a new one replaces the old. A call refused for lack of a callback
// or target leaves the existing timer running. A timer added during the walk first advances in the
// next update.
void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    checkFrameLoopThread("SCHEDULER: schedule");
    if (!callback || !target) {
        log("SCHEDULER: schedule of \"%s\" without a callback or target", key.c_str());
        return;
    }
    // Must come before attach: if this was the target's only entry, the count falls to 0 and the
    // new paused argument takes effect.
    unschedule(key, target);
    TimerEntry entry{target, key, std::move(callback), TimerClock(interval, repeat, delay), nullptr};
    entry.state = attach(target, paused);
    (walking_ ? pendingTimers_ : timers_).push_back(std::move(entry));
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
    schedule(std::move(callback), target, interval, kRepeatForever, 0, paused, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    checkFrameLoopThread("SCHEDULER: unschedule");
    for (auto& timer : timers_) {
        if (timer.state && timer.target == target && timer.key == key) detach(timer.state);
    }
    // A timer added earlier in the same walk is still in the pending list and must be found there
    // too.
    for (auto& timer : pendingTimers_) {
        if (timer.state && timer.target == target && timer.key == key) detach(timer.state);
    }
    if (!walking_) compact();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    auto matches = [&](const TimerEntry& t) { return t.state && t.target == target && t.key == key; };
    return std::any_of(timers_.begin(), timers_.end(), matches) ||
           std::any_of(pendingTimers_.begin(), pendingTimers_.end(), matches);
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback callback) {
    checkFrameLoopThread("SCHEDULER: scheduleUpdate");
    if (!callback || !target) {
        log("SCHEDULER: scheduleUpdate without a callback or target");
        return;
    }
    unscheduleUpdate(target);
    UpdateEntry entry{target, priority, std::move(callback), nullptr};
    entry.state = attach(target, paused);
    if (walking_) {
        pendingUpdates_.push_back(std::move(entry));
    } else {
        insertUpdate(std::move(entry));
    }
}

void Scheduler::insertUpdate(UpdateEntry&& entry) {
    // Goes after entries of equal priority, so these run in the order they were added: with
    // priorities 0, 0, 5 a new 0 lands at index 2. Relies on updates_ being sorted, which dead
    // entries do not disturb since they keep their priority.
    auto position = std::upper_bound(updates_.begin(), updates_.end(), entry.priority,
                                     [](int priority, const UpdateEntry& e) { return priority < e.priority; });
    updates_.insert(position, std::move(entry));
}

void Scheduler::unscheduleUpdate(void* target) {
    checkFrameLoopThread("SCHEDULER: unscheduleUpdate");
    for (auto& entry : updates_) {
        if (entry.state && entry.target == target) detach(entry.state);
    }
    for (auto& entry : pendingUpdates_) {
        if (entry.state && entry.target == target) detach(entry.state);
    }
    if (!walking_) compact();
}

bool Scheduler::isUpdateScheduled(void* target) const {
    auto matches = [&](const UpdateEntry& e) { return e.state && e.target == target; };
    return std::any_of(updates_.begin(), updates_.end(), matches) ||
           std::any_of(pendingUpdates_.begin(), pendingUpdates_.end(), matches);
}

void Scheduler::unscheduleAllForTarget(void* target) {
    checkFrameLoopThread("SCHEDULER: unscheduleAllForTarget");
    // Spares targets with nothing scheduled the scan of all four lists.
    if (!live(target)) return;
    for (auto* list : {&updates_, &pendingUpdates_}) {
        for (auto& entry : *list) {
            if (entry.state && entry.target == target) detach(entry.state);
        }
    }
    for (auto* list : {&timers_, &pendingTimers_}) {
        for (auto& timer : *list) {
            if (timer.state && timer.target == target) detach(timer.state);
        }
    }
    if (!walking_) compact();
}

// Detaching alone leaves an idle record in targets_, where it still counts towards the room
// reserved. This removes it as well.
void Scheduler::forgetTarget(void* target) {
    unscheduleAllForTarget(target);
    // Entries detached above no longer point at the record, so it can go even during the walk.
    auto found = targets_.find(target);
    if (found != targets_.end() && found->second.entries == 0) targets_.erase(found);
}

// Updates at kPrioritySystem survive, but timers go whatever their target.
void Scheduler::unscheduleAll() {
    for (auto* list : {&updates_, &pendingUpdates_}) {
        for (auto& entry : *list) {
            if (entry.state && entry.priority != kPrioritySystem) detach(entry.state);
        }
    }
    for (auto* list : {&timers_, &pendingTimers_}) {
        for (auto& timer : *list) detach(timer.state);
    }
    if (!walking_) compact();
}

// Reaches the target's updates and timers together through their shared record. With no live entry
// the call has no effect and is not remembered for later ones.
void Scheduler::pauseTarget(void* target) {
    if (TargetState* state = live(target)) state->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (TargetState* state = live(target)) state->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    auto found = targets_.find(target);
    return found != targets_.end() && found->second.entries > 0 && found->second.paused;
}

void Scheduler::update(float dt) {
    checkFrameLoopThread("SCHEDULER: update");
    if (walking_) {
        log("SCHEDULER: update called from inside a scheduled callback; ignored");
        return;
    }
    // Scales updates and timers alike. At a scale of 0 updates are still called, with dt 0.
    dt *= timeScale_;
    walking_ = true;

    // Entries are reached by index and the vectors do not change size during the walk (additions wait
    // in the pending lists), so a callback that unschedules anything only clears a state pointer.
    // Its std::function stays alive until compaction, even when it unschedules itself mid-call.
    size_t updateCount = updates_.size();
    // Stays at the end when there is no system entry, which leaves the last loop nothing to do.
    size_t firstSystem = updateCount;
    for (size_t i = 0; i < updateCount; ++i) {
        UpdateEntry& entry = updates_[i];
        // The list is sorted, so this splits it in two: with priorities -1, 0 and kPrioritySystem,
        // entries 0 and 1 run now, then the timers, then entry 2.
        if (entry.priority == kPrioritySystem) {
            firstSystem = i;
            break;
        }
        if (entry.state && !entry.state->paused) entry.callback(dt);
    }

    for (size_t i = 0, count = timers_.size(); i < count; ++i) {
        TimerEntry& timer = timers_[i];
        // A paused timer's clock does not advance, so it resumes where it stopped.
        if (!timer.state || timer.state->paused) continue;
        float elapsed = 0;
        if (!timer.clock.advance(dt, &elapsed)) continue;
        bool last = timer.clock.finished();
        // Gets the time reported by the clock, not this frame's dt, and is called at most once per
        // update.
        timer.callback(elapsed);
        // The callback may have unscheduled this timer already, or replaced it under the same key.
        if (last && timer.state) detach(timer.state);
    }

    for (size_t i = firstSystem; i < updateCount; ++i) {
        UpdateEntry& entry = updates_[i];
        if (entry.state && !entry.state->paused) entry.callback(dt);
    }

    walking_ = false;
    mergePending();
}

// Entries both added and cancelled during the walk have no state and are dropped here. The others
// move with their state pointer, so the target's count stays as attach left it.
void Scheduler::mergePending() {
    compact();
    for (auto& entry : pendingUpdates_) {
        if (entry.state) insertUpdate(std::move(entry));
    }
    pendingUpdates_.clear();
    for (auto& timer : pendingTimers_) {
        if (timer.state) timers_.push_back(std::move(timer));
    }
    pendingTimers_.clear();
}

// Destroys dead entries with their callbacks, so it must not run during the walk. remove_if keeps
// the order of the rest, and updates_ stays sorted.
void Scheduler::compact() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](const UpdateEntry& e) { return !e.state; }),
                   updates_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const TimerEntry& t) { return !t.state; }),
                  timers_.end());
    pendingUpdates_.erase(
        std::remove_if(pendingUpdates_.begin(), pendingUpdates_.end(), [](const UpdateEntry& e) { return !e.state; }),
        pendingUpdates_.end());
    pendingTimers_.erase(
        std::remove_if(pendingTimers_.begin(), pendingTimers_.end(), [](const TimerEntry& t) { return !t.state; }),
        pendingTimers_.end());
}

}  // namespace engine
