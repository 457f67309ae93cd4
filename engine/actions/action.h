// The base classes of timed behaviour run on nodes by the ActionManager: Action, FiniteTimeAction,
// ActionInstant and ActionInterval (the base for custom timed actions).
#pragma once

#include <cstddef>

#include "engine/base/ref.h"

namespace engine {

class Node;
class ActionManager;

// Life of an action: startWithTarget(node), then step(dt) once per frame until isDone(), then stop().
// Containers (Sequence, Spawn, Repeat, eases) drive their members with update(t) instead of step.
// An action removed from its node before it is done is not stopped: the node keeps whatever the last
// update left (a frame animation keeps its current frame; a custom action's stop() is not called).
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // An autoreleased copy in its initial state. Every engine action implements it; a custom action
    // that does not gets null and one log line.
    virtual Action* clone() const;

    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt);
    // t is the normalised time, 0 at the start and exactly 1 at the end.
    virtual void update(float t);
    virtual bool isDone() const;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    ~Action() override;

protected:
    Action();
    Node* target_ = nullptr;

private:
    friend class ActionManager;
    static inline size_t alive_ = 0;  // actions in memory, on the frame-loop thread
    int tag_ = kInvalidTag;
    bool managed_ = false;  // held by an ActionManager
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration < 0 ? 0 : duration; }

protected:
    float duration_ = 0;
};

// Happens in one step: update(1) on the first step, then done.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

private:
    bool done_ = false;
};

// Runs for getDuration() seconds. Each step adds dt to the elapsed time (kept in double) and calls
// update(t) with t = elapsed / duration; t is exactly 1 on the step where the elapsed time reaches the
// duration, within kTimeEpsilon, so a 0.3 s action ends on its 18th step of 1/60 s.
//
// Custom actions derive from it, call initWithDuration from their own init, and override update(t),
// plus startWithTarget and stop when they keep state (call the base versions).
class ActionInterval : public FiniteTimeAction {
public:
    static constexpr double kTimeEpsilon = 1e-4;

    bool initWithDuration(float duration);

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    float getElapsed() const { return static_cast<float>(elapsed_); }

    // The normalised time after `elapsed` seconds of an action lasting `duration`, with the epsilon rule.
    static float normalisedTime(double elapsed, double duration);

protected:
    ActionInterval() = default;

private:
    double elapsed_ = 0;
    bool done_ = false;
};

}  // namespace engine
