// Frame animations from numbered pictures.
#include "game/FrameAnimation.h"

#include <cstdio>

#include "engine/actions/animation.h"

// Builds an animation by formatting each number from 1 to count into a picture name; format must
// take exactly one int, and names are cut at 63 characters.
engine::Animation* animationFromPattern(const char* format, int count, float delay, bool restoreOriginalFrame) {
    engine::Animation* animation = engine::Animation::create();
    char name[64];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, format, i);
        animation->addSpriteFrameWithFile(name);
    }
    animation->setDelayPerUnit(delay);
    animation->setRestoreOriginalFrame(restoreOriginalFrame);
    return animation;
}
