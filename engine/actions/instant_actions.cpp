// Call-backs, removal, visibility and placement actions.
#include "engine/actions/instant_actions.h"

#include "engine/actions/build_action.h"
#include "engine/scene/node.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> function) {
    return buildAction<CallFunc>([&](CallFunc& a) {
        a.function_ = std::move(function);
        return true;
    });
}

// Copies the callable instead of moving it, since this action still needs its own. State captured
// by value is copied with it; captured pointers and references still lead to the same objects.
CallFunc* CallFunc::clone() const {
    return buildAction<CallFunc>([&](CallFunc& a) {
        a.function_ = function_;
        return true;
    });
}

// The time is ignored, so each update calls the function once. The check matters because calling
// an empty std::function throws.
void CallFunc::update(float) {
    if (function_) function_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    return buildAction<CallFuncN>([&](CallFuncN& a) {
        a.function_ = std::move(function);
        return true;
    });
}

CallFuncN* CallFuncN::clone() const {
    return buildAction<CallFuncN>([&](CallFuncN& a) {
        a.function_ = function_;
        return true;
    });
}

// target_ is handed on as it is, so the call-back gets null when there is no target.
void CallFuncN::update(float) {
    if (function_) function_(target_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return buildAction<RemoveSelf>([&](RemoveSelf& a) {
        a.cleanup_ = cleanup;
        return true;
    });
}

RemoveSelf* RemoveSelf::clone() const {
    return buildAction<RemoveSelf>([&](RemoveSelf& a) {
        a.cleanup_ = cleanup_;
        return true;
    });
}

// Keep this the last statement: with clean-up the node's actions stop, which can include the one
// being updated.
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Show* Show::create() {
    return buildAction<Show>([](Show&) { return true; });
}

Show* Show::clone() const { return create(); }

void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() {
    return buildAction<Hide>([](Hide&) { return true; });
}

Hide* Hide::clone() const { return create(); }

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() {
    return buildAction<ToggleVisibility>([](ToggleVisibility&) { return true; });
}

ToggleVisibility* ToggleVisibility::clone() const { return create(); }

// The state is read when the action runs, not when it is created, so a second run undoes the
// first.
void ToggleVisibility::update(float) {
    if (target_) target_->setVisible(!target_->isVisible());
}

Place* Place::create(const Vec2& position) {
    return buildAction<Place>([&](Place& a) {
        a.position_ = position;
        return true;
    });
}

Place* Place::clone() const { return create(position_); }

// Sets an absolute position, so repeating it changes nothing. A MoveBy running on the same node
// takes the jump as an outside move and carries on from there.
void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

}  // namespace engine
