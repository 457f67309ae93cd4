// Base action behaviour and the interval timing rule shared by every timed action.
#include "engine/actions/action.h"

#include "engine/actions/action_manager.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"

namespace engine {

Action::Action() {
    // Room to bury every action in memory is made as each is made, so that stopping or ending any
    // of them later allocates nothing.
    ++alive_;
    if (ActionManager* actions = Director::getInstance()->getActionManager()) actions->prepareAction(alive_);
}

Action::~Action() { --alive_; }

Action* Action::clone() const {
    log("ACTIONS: this action type does not implement clone()");
    return nullptr;
}

void Action::startWithTarget(Node* target) { target_ = target; }

void Action::stop() {}

void Action::step(float) {}

void Action::update(float) {}

bool Action::isDone() const { return true; }

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1);
}

bool ActionInterval::initWithDuration(float duration) {
    setDuration(duration);
    elapsed_ = 0;
    done_ = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    done_ = false;
}

float ActionInterval::normalisedTime(double elapsed, double duration) {
    if (elapsed + kTimeEpsilon >= duration) return 1;
    if (elapsed <= 0) return 0;
    return static_cast<float>(elapsed / duration);
}

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    float t = normalisedTime(elapsed_, duration_);
    done_ = t >= 1;
    update(t);
}

}  // namespace engine
