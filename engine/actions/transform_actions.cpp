// Move, scale, rotate and skew over time. The "To" actions set their exact end value on the last step
// instead of trusting start + (end - start) * 1 in float.
#include "engine/actions/transform_actions.h"

#include <cmath>

#include "engine/actions/build_action.h"
#include "engine/scene/node.h"

namespace engine {

namespace {

// Only the upper end is pinned. A negative t from an ease extrapolates backwards: from 10 to 20 at
// t = -0.1 gives 9.
float lerp(float from, float to, float t) { return t >= 1 ? to : from + (to - from) * t; }

}  // namespace

// --- MoveBy ---------------------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return buildAction<MoveBy>([&](MoveBy& a) {
        a.delta_ = delta;
        return a.initWithDuration(duration);
    });
}

MoveBy* MoveBy::clone() const { return create(getDuration(), delta_); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start equal, so the first update sees only what moved the node after this point.
    start_ = previous_ = target ? target->getPosition() : Vec2();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Whatever moved the node since our last update is kept: the delta rides on top of it.
    start_ += target_->getPosition() - previous_;
    // With start 0 and delta 100, t = 0.2 puts x at 20. If something else then moves the node to
    // 25, the next update shifts start_ to 5, and t = 0.3 gives 5 + 30 = 35. Two MoveBy actions on
    // one node therefore add up.
    Vec2 position = start_ + delta_ * t;
    target_->setPosition(position);
    // Must be the position just written; otherwise the next update would count this action's own
    // movement as an outside move and apply it twice.
    previous_ = position;
}

// --- MoveTo ---------------------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return buildAction<MoveTo>([&](MoveTo& a) {
        a.end_ = position;
        return a.initWithDuration(duration);
    });
}

MoveTo* MoveTo::clone() const { return create(getDuration(), end_); }

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target ? target->getPosition() : Vec2();
}

// Computes from the fixed start and end, so an outside move during the action is overwritten on
// the next update, unlike in MoveBy.
void MoveTo::update(float t) {
    if (!target_) return;
    target_->setPosition(Vec2(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t)));
}

// --- ScaleTo / ScaleBy ----------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return buildAction<ScaleTo>([&](ScaleTo& a) {
        a.endX_ = scaleX;
        a.endY_ = scaleY;
        return a.initWithDuration(duration);
    });
}

ScaleTo* ScaleTo::clone() const { return create(getDuration(), endX_, endY_); }

// The start scale is taken from the node at each start, so one action can be run again from
// wherever the node is by then.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    return buildAction<ScaleBy>([&](ScaleBy& a) {
        a.factorX_ = scaleX;
        a.factorY_ = scaleY;
        return a.initWithDuration(duration);
    });
}

// Passes the factors, not endX_ and endY_, which belong to one run and depend on that run's
// target.
ScaleBy* ScaleBy::clone() const { return create(getDuration(), factorX_, factorY_); }

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

// --- RotateBy / RotateTo --------------------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return buildAction<RotateBy>([&](RotateBy& a) {
        a.delta_ = deltaAngle;
        return a.initWithDuration(duration);
    });
}

RotateBy* RotateBy::clone() const { return create(getDuration(), delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target ? target->getRotation() : 0;
}

// The angle is not wrapped, so a delta of 720 makes two full turns. Rotation set by others during
// the action is overwritten, since each step is computed from start_.
void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateTo* RotateTo::create(float duration, float angle) {
    return buildAction<RotateTo>([&](RotateTo& a) {
        a.end_ = angle;
        return a.initWithDuration(duration);
    });
}

RotateTo* RotateTo::clone() const { return create(getDuration(), end_); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target ? target->getRotation() : 0;
    // Same angle modulo 360, then the shorter way round.
    start_ = std::fmod(start_, 360.0f);
    float end = std::fmod(end_, 360.0f);
    delta_ = end - start_;
    if (delta_ > 180) delta_ -= 360;
    if (delta_ < -180) delta_ += 360;
}

// The last step writes end_ as it was given, not the reduced angle used on the way. From 350 to 10
// the difference -340 becomes +20, so the steps climb towards 370 and the final one sets 10, the
// same direction on screen.
void RotateTo::update(float t) {
    if (target_) target_->setRotation(t >= 1 ? end_ : start_ + delta_ * t);
}

// --- SkewTo ---------------------------------------------------------------------------------------

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    return buildAction<SkewTo>([&](SkewTo& a) {
        a.endX_ = skewX;
        a.endY_ = skewY;
        return a.initWithDuration(duration);
    });
}

SkewTo* SkewTo::clone() const { return create(getDuration(), endX_, endY_); }

// Without a target the old start values stay, and update does nothing with them.
void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    startX_ = target->getSkewX();
    startY_ = target->getSkewY();
}

// Each axis is interpolated on its own and written with its own setter, so the node briefly holds
// the new X skew with the old Y skew.
void SkewTo::update(float t) {
    if (!target_) return;
    target_->setSkewX(lerp(startX_, endX_, t));
    target_->setSkewY(lerp(startY_, endY_, t));
}

}  // namespace engine
