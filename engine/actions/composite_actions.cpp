// Delay, sequence, spawn and repeats: time is split among the members in double precision, with the
// same epsilon rule as a single action, so hand-overs neither lose nor gain a step.
#include "engine/actions/composite_actions.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/action_manager.h"
#include "engine/actions/build_action.h"
#include "engine/base/log.h"

namespace engine {

namespace {

// Shared with ActionInterval so that a member ends on the same step inside a container as it would
// when run alone.
constexpr double kEpsilon = ActionInterval::kTimeEpsilon;

// Seconds into an action of `duration` at normalised time t.
double secondsAt(float t, double duration) { return t >= 1 ? duration : static_cast<double>(t) * duration; }

// True when `local` seconds into a member of `duration` reach its end.
bool reachesEnd(double local, double duration) { return local + kEpsilon >= duration; }

// Callers come here only after reachesEnd() was false, so a positive local means a duration above
// zero and the division is valid. A slightly negative local, left by rounding or the epsilon,
// counts as the start. For example, 0.5 s into 2 s gives 0.25.
float localTime(double local, double duration) {
    if (local <= 0) return 0;
    return static_cast<float>(local / duration);
}

// A member whose clone() returns null leaves a null entry here; Sequence and Spawn erase those
// before building the copy. The vector itself retains nothing: the new container's init() does.
std::vector<FiniteTimeAction*> cloneAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions.size());
    for (FiniteTimeAction* action : actions) copies.push_back(static_cast<FiniteTimeAction*>(action->clone()));
    return copies;
}

void releaseAll(std::vector<FiniteTimeAction*>& actions) {
    for (FiniteTimeAction* action : actions) action->release();
    actions.clear();
}

}  // namespace

// --- DelayTime ------------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    DelayTime* action = new DelayTime();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

DelayTime* DelayTime::clone() const { return create(getDuration()); }

// Nothing to apply: the waiting comes from the elapsed time kept by the base step or by the
// container.
void DelayTime::update(float) {}

// --- Sequence -------------------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return buildAction<Sequence>([&](Sequence& a) { return a.init(actions); });
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    double total = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        action->retain();
        actions_.push_back(action);
        starts_.push_back(total);
        total += action->getDuration();
    }
    if (actions_.empty()) {
        log("ACTIONS: Sequence::create without actions");
        return false;
    }
    return initWithDuration(static_cast<float>(total));
}

Sequence::~Sequence() { releaseAll(actions_); }

// If no member could be cloned the list is empty and the result is null.
Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies = cloneAll(actions_);
    copies.erase(std::remove(copies.begin(), copies.end(), nullptr), copies.end());
    return create(copies);
}

// Members are not started here. update() starts each one when its turn comes, so it sees the node
// as the previous member left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only the current member can be running: earlier ones were stopped as they ended and later
    // ones have not been started.
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

// One call may finish several members. With lengths 1, 0 and 2 s, t = 0.5 is 1.5 s: the first gets
// update(1) and stop(), the zero-length one starts and finishes, and the third starts and gets
// update(0.25), being 0.5 s into its 2 s.
void Sequence::update(float t) {
    double now = secondsAt(t, getDuration());
    // A member is reached only once the one before it has ended, so its start is already passed.
    while (current_ < actions_.size()) {
        FiniteTimeAction* action = actions_[current_];
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
        }
        double duration = action->getDuration();
        double local = now - starts_[current_];
        // At t = 1 the time test is bypassed, so every remaining member finishes even if rounding
        // the total to float left it a little short.
        if (t < 1 && !reachesEnd(local, duration)) {
            action->update(localTime(local, duration));
            return;
        }
        action->update(1);
        // A member that stopped this action or removed its node ends the step here.
        if (ActionManager::isCurrentStepAbandoned()) return;
        action->stop();
        ++current_;
        currentStarted_ = false;
    }
}

// --- Spawn ----------------------------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return buildAction<Spawn>([&](Spawn& a) { return a.init(actions); });
}

// Lasts as long as the longest member; finished_ holds one flag per kept member, under the same
// index.
bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        action->retain();
        actions_.push_back(action);
        longest = std::max(longest, action->getDuration());
    }
    if (actions_.empty()) {
        log("ACTIONS: Spawn::create without actions");
        return false;
    }
    finished_.assign(actions_.size(), 0);
    return initWithDuration(longest);
}

Spawn::~Spawn() { releaseAll(actions_); }

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies = cloneAll(actions_);
    copies.erase(std::remove(copies.begin(), copies.end(), nullptr), copies.end());
    return create(copies);
}

// Unlike in a Sequence, all members start together, before any of them is updated.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(finished_.begin(), finished_.end(), 0);
    for (FiniteTimeAction* action : actions_) action->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        // Members that ended earlier were already stopped by update(); the flags keep each from
        // being stopped twice.
        if (!finished_[i]) actions_[i]->stop();
        finished_[i] = 1;
    }
    ActionInterval::stop();
}

// Every member measures from the same zero. With lengths 1 and 2 s, t = 0.75 is 1.5 s: the first
// gets update(1) and stop() once and is skipped from then on, while the second gets update(0.75).
void Spawn::update(float t) {
    double now = secondsAt(t, getDuration());
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* action = actions_[i];
        double duration = action->getDuration();
        if (t < 1 && !reachesEnd(now, duration)) {
            action->update(localTime(now, duration));
        } else {
            // Set before the calls below, so a stop() of this Spawn made from inside them does not
            // stop the member again.
            finished_[i] = 1;
            action->update(1);
            action->stop();
        }
        if (ActionManager::isCurrentStepAbandoned()) return;
    }
}

// --- Repeat ---------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return buildAction<Repeat>([&](Repeat& a) { return a.init(action, times); });
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("ACTIONS: Repeat::create without an action");
        return false;
    }
    inner_.reset(action);
    times_ = times;
    // With times of 0 the duration is 0 and the inner action is never started, updated or stopped.
    return initWithDuration(static_cast<float>(static_cast<double>(action->getDuration()) * times));
}

Repeat::~Repeat() = default;

// The inner action is cloned as well because it holds running state, which two repeats could not
// share.
Repeat* Repeat::clone() const {
    auto* copy = static_cast<FiniteTimeAction*>(inner_->clone());
    return copy ? create(copy, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    // While completed_ is below times_ a round is under way and needs stopping. Setting the two
    // equal afterwards makes a repeated stop() skip the inner action.
    if (completed_ < times_) inner_->stop();
    completed_ = times_;
    ActionInterval::stop();
}

// Catches up on all rounds passed since the last call. With an inner action of 0.5 s run 4 times,
// t = 0.6 is 1.2 s: from the start, two rounds finish and the third gets update(0.4). An inner
// action of no length runs all its rounds in one call.
void Repeat::update(float t) {
    double now = secondsAt(t, getDuration());
    double duration = inner_->getDuration();
    while (completed_ < times_) {
        double local = now - completed_ * duration;
        if (t < 1 && !reachesEnd(local, duration)) {
            inner_->update(localTime(local, duration));
            return;
        }
        inner_->update(1);
        if (ActionManager::isCurrentStepAbandoned()) return;
        inner_->stop();
        ++completed_;
        // Not restarted after the last round, so the inner action is left stopped, as stop()
        // expects.
        if (completed_ < times_) inner_->startWithTarget(target_);
    }
}

// --- RepeatForever --------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return buildAction<RepeatForever>([&](RepeatForever& a) { return a.init(action); });
}

bool RepeatForever::init(ActionInterval* action) {
    if (!action) {
        log("ACTIONS: RepeatForever::create without an action");
        return false;
    }
    inner_.reset(action);
    // The reported duration is that of one loop, not of the whole endless run.
    return initWithDuration(action->getDuration());
}

RepeatForever::~RepeatForever() = default;

RepeatForever* RepeatForever::clone() const {
    auto* copy = static_cast<ActionInterval*>(inner_->clone());
    return copy ? create(copy) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    loopElapsed_ = 0;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    // No check is needed after a start: each finished loop starts the next at once, so the inner
    // action is running between steps.
    inner_->stop();
    ActionInterval::stop();
}

// Replaces the base step, which would mark the action done at its duration. Time is kept in
// loopElapsed_, the position within the current loop.
void RepeatForever::step(float dt) {
    double duration = inner_->getDuration();
    if (duration <= 0) {
        // A loop of no length runs once per frame.
        inner_->update(1);
        if (ActionManager::isCurrentStepAbandoned()) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        return;
    }
    loopElapsed_ += dt;
    // A very long frame skips whole loops instead of replaying them all.
    constexpr double kMaxLoopsPerStep = 64;
    // The remainder keeps the phase, and the added duration makes one loop still end. With a 0.5 s
    // loop the limit is 32 s: 40.2 s becomes 0.7 s, so one loop finishes and the next stands at
    // 0.2 s.
    if (loopElapsed_ > duration * kMaxLoopsPerStep) loopElapsed_ = duration + std::fmod(loopElapsed_, duration);
    while (reachesEnd(loopElapsed_, duration)) {
        inner_->update(1);
        if (ActionManager::isCurrentStepAbandoned()) return;
        inner_->stop();
        // Subtracting instead of resetting to zero carries the overshoot into the next loop, so
        // long runs do not drift: 0.51 s in a 0.5 s loop continues from 0.01 s.
        loopElapsed_ -= duration;
        inner_->startWithTarget(target_);
    }
    // Runs in the same step as a restart, so the new loop shows its leftover time at once. A loop
    // ended early by the epsilon leaves a tiny negative value, which localTime() turns into 0.
    inner_->update(localTime(loopElapsed_, duration));
}

}  // namespace engine
