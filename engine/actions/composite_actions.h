// Actions made of other actions: DelayTime, Sequence, Spawn, Repeat and RepeatForever.
#pragma once

#include "engine/base/ref_ptr.h"

#include <cstddef>
#include <vector>

#include "engine/actions/action.h"

namespace engine {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    void update(float t) override;
};

// Runs its members one after the other. Time is handed over without loss: the part of a step that
// finishes one member goes to the next, so two 0.3 s moves end on step 36 of 1/60 s. Instant members
// happen on the step their turn is reached. Time only moves forward: an ease that overshoots finishes
// the members it passes.
class Sequence : public ActionInterval {
public:
    // Sequence::create(a, b, c); a trailing nullptr is accepted and ignored.
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    // Null members are skipped; null (and one log line) when none is left.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;

    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    bool init(const std::vector<FiniteTimeAction*>& actions);
    std::vector<FiniteTimeAction*> actions_;
    std::vector<double> starts_;  // start of each member, seconds into the sequence
    size_t current_ = 0;          // first member not yet finished
    bool currentStarted_ = false;
};

// Runs its members together; it lasts as long as the longest, and each member stops when it ends.
class Spawn : public ActionInterval {
public:
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;

    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    bool init(const std::vector<FiniteTimeAction*>& actions);
    std::vector<FiniteTimeAction*> actions_;
    std::vector<char> finished_;
};

// Runs its member `times` times in a row. At the end of each run the member is stopped and restarted
// (a frame animation that restores its original frame does so at every loop end); the time past the
// end of a run goes to the next one.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

private:
    bool init(FiniteTimeAction* action, unsigned times);
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 0;
    unsigned completed_ = 0;
};

// Runs its member again and again, never done; each loop ends and restarts as in Repeat.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    bool init(ActionInterval* action);
    RefPtr<ActionInterval> inner_;
    double loopElapsed_ = 0;
};

}  // namespace engine
