// Frame lists for frame animations; frames are retained.
#include "engine/actions/animation.h"

#include "engine/res/sprite_frame.h"
#include "engine/res/sprite_frame_cache.h"

namespace engine {

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

// Null entries are dropped by addSpriteFrame() and take no time: three pointers, one of them null,
// at 0.1 s make a loop of 0.2 s.
Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

Animation::~Animation() {
    // Balances the retain in addSpriteFrame(). A frame listed twice was retained twice, so it is
    // released once per entry.
    for (SpriteFrame* frame : frames_) frame->release();
}

void Animation::addSpriteFrameWithFile(const std::string& picture) {
    addSpriteFrame(SpriteFrameCache::getInstance()->frameForPicture(picture));
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    frame->retain();
    frames_.push_back(frame);
}

// Loops are left out on purpose of the result: 8 frames at 0.05 s give 0.4 s whatever loops_ is,
// and Animate multiplies by the loops itself.
float Animation::getDuration() const { return static_cast<float>(frames_.size()) * delayPerUnit_; }

Animation* Animation::clone() const {
    Animation* copy = createWithSpriteFrames(frames_, delayPerUnit_, loops_);
    // The factory has no parameter for this flag, so it has to be copied separately.
    copy->setRestoreOriginalFrame(restoreOriginalFrame_);
    return copy;
}

}  // namespace engine
