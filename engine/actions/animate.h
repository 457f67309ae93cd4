// Plays an Animation on a Sprite: frame i is shown from i x delay (within a loop) until the next one.
#pragma once

#include "engine/base/ref_ptr.h"

#include "engine/actions/action.h"

namespace engine {

class Animation;
class Sprite;
class SpriteFrame;

// Lasts the animation's duration times its loops. Frames switch at multiples of the delay per unit,
// within kTimeEpsilon; the last frame stays on at the end, unless the animation restores the original
// frame, which stop() then puts back. On a target that is not a Sprite it does nothing (one log line).
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    ~Animate() override;

    Animate* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Animation* getAnimation() const { return animation_.get(); }
    // Index of the frame last shown, -1 before the first update.
    int getCurrentFrameIndex() const { return currentFrame_; }

private:
    bool init(Animation* animation);
    RefPtr<Animation> animation_;
    RefPtr<SpriteFrame> originalFrame_;
    Sprite* sprite_ = nullptr;
    int currentFrame_ = -1;
};

}  // namespace engine
