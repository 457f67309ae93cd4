// Fades, tints and blinking over time.
#include "engine/actions/look_actions.h"

#include <cmath>

#include "engine/actions/build_action.h"
#include "engine/scene/node.h"

namespace engine {

namespace {

// An eased t can be below 0, and converting an out-of-range float to uint8_t is undefined, hence
// the clamp: from 10 to 200 at t = -0.1 gives -9, stored as 0. Halves round away from zero, so 0
// to 255 at t = 0.5 gives 128.
uint8_t mix(uint8_t from, uint8_t to, float t) {
    if (t >= 1) return to;
    float value = from + (static_cast<float>(to) - from) * t;
    return static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, value))));
}

}  // namespace

// --- FadeTo / FadeIn / FadeOut --------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return buildAction<FadeTo>([&](FadeTo& a) {
        a.to_ = opacity;
        return a.initWithDuration(duration);
    });
}

FadeTo* FadeTo::clone() const { return create(getDuration(), to_); }

// The starting opacity is read here rather than in create, so a fade later in a Sequence begins
// where the earlier members left the node.
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target ? target->getOpacity() : 255;
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(mix(from_, to_, t));
}

// Only the end value is fixed. The fade still begins at the node's current opacity, so a node
// already at 255 shows no change unless it is made transparent first.
FadeIn* FadeIn::create(float duration) {
    return buildAction<FadeIn>([&](FadeIn& a) {
        a.to_ = 255;
        return a.initWithDuration(duration);
    });
}

FadeIn* FadeIn::clone() const { return create(getDuration()); }

FadeOut* FadeOut::create(float duration) {
    return buildAction<FadeOut>([&](FadeOut& a) {
        a.to_ = 0;
        return a.initWithDuration(duration);
    });
}

FadeOut* FadeOut::clone() const { return create(getDuration()); }

// --- TintTo ---------------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, const Color3B& color) {
    return buildAction<TintTo>([&](TintTo& a) {
        a.to_ = color;
        return a.initWithDuration(duration);
    });
}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return create(duration, Color3B(red, green, blue));
}

TintTo* TintTo::clone() const { return create(getDuration(), to_); }

// Without a target from_ keeps its old value, which goes unused because update returns early.
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) from_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(Color3B(mix(from_.r, to_.r, t), mix(from_.g, to_.g, t), mix(from_.b, to_.b, t)));
}

// --- Blink ----------------------------------------------------------------------------------------

Blink* Blink::create(float duration, unsigned times) {
    return buildAction<Blink>([&](Blink& a) {
        // At least one blink, since update divides by times_.
        a.times_ = times > 0 ? times : 1;
        return a.initWithDuration(duration);
    });
}

Blink* Blink::clone() const { return create(getDuration(), times_); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) originalVisible_ = target->isVisible();
}

// Also covers a blink stopped halfway, which could otherwise leave the node hidden. The node is
// restored before the base stop, while target_ is still in use.
void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

void Blink::update(float t) {
    // The last step leaves visibility alone; stop() puts the original value back.
    if (!target_ || t >= 1) return;
    // Each of the `times` slices is hidden for its first half and shown for its second.
    float slice = 1.0f / times_;
    // With times 2 a slice is 0.5: t = 0.6 leaves 0.1, not above 0.25, so hidden; t = 0.8 leaves
    // 0.3, so shown. At t = 0 the node is hidden at once.
    float within = std::fmod(t, slice);
    target_->setVisible(within > slice / 2);
}

}  // namespace engine
