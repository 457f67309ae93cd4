// A list of sprite frames shown for a fixed time each: the data a frame animation (Animate) plays.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/ref.h"

namespace engine {

class SpriteFrame;

class Animation : public Ref {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops = 1);
    ~Animation() override;

    // Through SpriteFrameCache::frameForPicture; a missing picture is left out (the cache logs it).
    void addSpriteFrameWithFile(const std::string& picture);
    void addSpriteFrame(SpriteFrame* frame);
    const std::vector<SpriteFrame*>& getFrames() const { return frames_; }

    void setDelayPerUnit(float delay) { delayPerUnit_ = delay < 0 ? 0 : delay; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    unsigned getLoops() const { return loops_; }
    // Put back the frame the sprite showed before, when the animation stops (at its end).
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }

    // One loop: frames x delay per unit.
    float getDuration() const;

    // An autoreleased copy sharing the frames.
    Animation* clone() const;

private:
    std::vector<SpriteFrame*> frames_;
    float delayPerUnit_ = 0;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;

protected:
    Animation() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
