// Easing curves applied to an inner action's normalised time.
#include "engine/actions/ease_actions.h"

#include <cmath>

#include "engine/actions/build_action.h"
#include "engine/base/log.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sets how far the back curves swing past their ends: near t = 0.42 EaseBackIn bottoms out at
// about -0.1, and EaseBackOut peaks at about 1.1 on the mirrored side.
constexpr double kBackOvershoot = 1.70158;

// Four parabolas of equal steepness. Each later one is shifted to its own centre and raised so
// that neighbours meet at 1: at t = 2/2.75 the second arc gives 7.5625 * (0.5/2.75)^2 + 0.75 =
// 0.25 + 0.75. Changing one offset without its partner makes the curve jump.
double bounceOut(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

// The cast is unchecked, so it relies on an interval action cloning to an interval action. A null
// clone stays null, which the callers test for.
ActionInterval* cloneInner(const ActionInterval* inner) { return static_cast<ActionInterval*>(inner->clone()); }

}  // namespace

// The ease takes over the inner action's duration here, once, so both cover the same span. A null
// action fails before it is dereferenced; startWithTarget, stop and update use inner_ without a
// check and need this to have succeeded.
bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        log("ACTIONS: ease created without an action");
        return false;
    }
    inner_.reset(action);
    return initWithDuration(action->getDuration());
}

ActionEase::~ActionEase() = default;

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

// Reverse order of the start: the inner action stops first and can still act on the target, as
// Blink does when it restores visibility.
void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The curves meet 1 at 1 only up to rounding; the inner action must see its exact end.
    inner_->update(t >= 1 ? 1.0f : ease(t));
}

// Writes create and clone for the eases that have no parameter. The clone gets its own copy of the
// inner action, so the two never share start values; a failed inner clone returns null before
// create is reached. Eases with a period or rate spell these out because the clone must carry that
// value too.
#define ENGINE_DEFINE_EASE(NAME)                                                     \
    NAME* NAME::create(ActionInterval* action) {                                     \
        return buildAction<NAME>([&](NAME& a) { return a.initWithAction(action); }); \
    }                                                                                \
    NAME* NAME::clone() const {                                                      \
        ActionInterval* inner = cloneInner(inner_.get());                            \
        return inner ? create(inner) : nullptr;                                      \
    }

ENGINE_DEFINE_EASE(EaseSineIn)
ENGINE_DEFINE_EASE(EaseSineOut)
ENGINE_DEFINE_EASE(EaseSineInOut)
ENGINE_DEFINE_EASE(EaseBackIn)
ENGINE_DEFINE_EASE(EaseBackOut)
ENGINE_DEFINE_EASE(EaseBounceOut)
#undef ENGINE_DEFINE_EASE

float EaseSineIn::ease(float t) const { return static_cast<float>(1 - std::cos(t * kPi / 2)); }

float EaseSineOut::ease(float t) const { return static_cast<float>(std::sin(t * kPi / 2)); }

float EaseSineInOut::ease(float t) const { return static_cast<float>((1 - std::cos(t * kPi)) / 2); }

float EaseBackIn::ease(float t) const {
    double x = t;
    return static_cast<float>(x * x * ((kBackOvershoot + 1) * x - kBackOvershoot));
}

float EaseBackOut::ease(float t) const {
    double x = t - 1.0;
    return static_cast<float>(x * x * ((kBackOvershoot + 1) * x + kBackOvershoot) + 1);
}

float EaseBounceOut::ease(float t) const { return static_cast<float>(bounceOut(t)); }

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return buildAction<EaseElasticOut>([&](EaseElasticOut& a) {
        // ease() divides by the period, so zero and negative values fall back to the default.
        a.period_ = period > 0 ? period : 0.3f;
        return a.initWithAction(action);
    });
}

EaseElasticOut* EaseElasticOut::clone() const {
    ActionInterval* inner = cloneInner(inner_.get());
    return inner ? create(inner, period_) : nullptr;
}

float EaseElasticOut::ease(float t) const {
    // The decay leaves up to 2^-10, about 0.001, at t = 1, so the ends are returned directly.
    if (t <= 0 || t >= 1) return t;
    double s = period_ / 4.0;
    return static_cast<float>(std::pow(2.0, -10.0 * t) * std::sin((t - s) * 2 * kPi / period_) + 1);
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return buildAction<EaseIn>([&](EaseIn& a) {
        a.rate_ = rate;
        return a.initWithAction(action);
    });
}

EaseIn* EaseIn::clone() const {
    ActionInterval* inner = cloneInner(inner_.get());
    return inner ? create(inner, rate_) : nullptr;
}

float EaseIn::ease(float t) const { return static_cast<float>(std::pow(static_cast<double>(t), rate_)); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return buildAction<EaseOut>([&](EaseOut& a) {
        a.rate_ = rate;
        return a.initWithAction(action);
    });
}

EaseOut* EaseOut::clone() const {
    ActionInterval* inner = cloneInner(inner_.get());
    return inner ? create(inner, rate_) : nullptr;
}

float EaseOut::ease(float t) const {
    // A zero rate goes straight to the end. Dividing by it would give an infinite exponent, and
    // pow would then hold the inner action at 0 until the last step.
    return rate_ == 0 ? 1.0f : static_cast<float>(std::pow(static_cast<double>(t), 1.0 / rate_));
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return buildAction<EaseInOut>([&](EaseInOut& a) {
        a.rate_ = rate;
        return a.initWithAction(action);
    });
}

EaseInOut* EaseInOut::clone() const {
    ActionInterval* inner = cloneInner(inner_.get());
    return inner ? create(inner, rate_) : nullptr;
}

// Both halves give 0.5 at x = 1, so they join for every rate. With rate 2, t = 0.25 gives 0.5 *
// 0.5^2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
float EaseInOut::ease(float t) const {
    double x = t * 2.0;
    if (x < 1) return static_cast<float>(0.5 * std::pow(x, rate_));
    return static_cast<float>(1 - 0.5 * std::pow(2 - x, rate_));
}

}  // namespace engine
