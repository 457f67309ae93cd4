// Frame animation on a sprite: picks the frame from the elapsed time, with the epsilon rule, so that
// frames switch exactly on the steps where a multiple of the delay is reached.
#include "engine/actions/animate.h"

#include <cmath>

#include "engine/actions/animation.h"
#include "engine/actions/build_action.h"
#include "engine/base/log.h"
#include "engine/res/sprite_frame.h"
#include "engine/scene/sprite.h"

namespace engine {

// The lambda sits inside create() so that it can reach the private init(). A null animation makes
// init() return false, and the caller then gets null.
Animate* Animate::create(Animation* animation) {
    return buildAction<Animate>([&](Animate& a) { return a.init(animation); });
}

bool Animate::init(Animation* animation) {
    if (!animation) {
        log("ACTIONS: Animate::create without an animation");
        return false;
    }
    animation_.reset(animation);
    // The length is fixed here: 4 frames at 0.25 s with 2 loops give 2 s. Frames added to the
    // animation later do not lengthen it, although update() reads the list as it then stands.
    return initWithDuration(animation->getDuration() * static_cast<float>(animation->getLoops()));
}

Animate::~Animate() = default;

// The Animation is cloned too, so changing the copy's delay or loops leaves this action alone.
Animate* Animate::clone() const { return create(animation_->clone()); }

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    if (!sprite_ && target) log("ACTIONS: Animate needs a Sprite to run on");
    // No valid index equals -1, so the first update() after a start or restart sets a frame even
    // when it is frame 0.
    currentFrame_ = -1;
    // Taken before the first update() replaces it. It stays null when restoring is off or the
    // target is not a Sprite, and stop() then leaves the last frame showing.
    originalFrame_.reset(sprite_ && animation_->getRestoreOriginalFrame() ? sprite_->getSpriteFrame() : nullptr);
}

void Animate::stop() {
    if (originalFrame_) {
        if (sprite_) sprite_->setSpriteFrame(originalFrame_.get());
        // Cleared so that a second stop() does not put the old frame back over a newer one.
        originalFrame_ = nullptr;
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    const std::vector<SpriteFrame*>& frames = animation_->getFrames();
    if (!sprite_ || frames.empty()) return;
    const int count = static_cast<int>(frames.size());
    const double delay = animation_->getDelayPerUnit();
    const double eps = kTimeEpsilon;

    // At t = 1 the last frame is chosen directly, because the loop arithmetic would wrap a whole
    // number of loops back to frame 0. A zero delay also ends here, which avoids dividing by it.
    int index = count - 1;
    if (t < 1 && delay > 0) {
        double elapsed = static_cast<double>(t) * getDuration();
        double loop = delay * count;
        // With 3 frames of 0.1 s, 0.35 s elapsed is 0.05 s into the second loop, so frame 0. At
        // 0.29995 s the epsilon already counts the second loop and intoLoop is slightly negative;
        // adding eps again below brings it back to frame 0.
        double intoLoop = elapsed - std::floor((elapsed + eps) / loop) * loop;
        index = static_cast<int>(std::floor((intoLoop + eps) / delay));
        if (index < 0) index = 0;
        if (index >= count) index = count - 1;
    }
    if (index != currentFrame_) {
        currentFrame_ = index;
        sprite_->setSpriteFrame(frames[static_cast<size_t>(index)]);
    }
}

}  // namespace engine
