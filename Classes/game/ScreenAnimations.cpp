// Entrance animations of the screens.
#include "game/ScreenAnimations.h"

#include <vector>

#include "engine/actions/actions.h"

using namespace engine;

namespace screen_animations {

Sequence* drop() {
    struct Step {
        float duration, dy, sx, sy;
    };
    const Step steps[] = {{1.0f / 3, -200, 1.2f, 0.8f},
                          {1.0f / 12, 50, 0.85f, 1.15f},
                          {1.0f / 12, -40, 1.1f, 0.9f},
                          {1.0f / 12, 30, 0.95f, 1.05f},
                          {1.0f / 12, -10, 1, 1}};
    std::vector<FiniteTimeAction*> actions{DelayTime::create(0.25f)};
    for (const Step& s : steps) {
        actions.push_back(Spawn::create(MoveBy::create(s.duration, Vec2(0, s.dy)), ScaleTo::create(s.duration, s.sx, s.sy)));
    }
    return Sequence::create(actions);
}

Sequence* slide(float direction) {
    std::vector<FiniteTimeAction*> actions{Spawn::create(MoveBy::create(1.0f / 3, Vec2(direction * 640, 0)),
                                                         SkewTo::create(1.0f / 3, -direction * 50, 0))};
    for (float angle : {40.0f, -30.0f, 20.0f, -10.0f, 0.0f}) {
        actions.push_back(SkewTo::create(1.0f / 12, direction * angle, 0));
    }
    return Sequence::create(actions);
}

Sequence* pop() {
    return Sequence::create({DelayTime::create(1.0f / 6), ScaleTo::create(1.0f / 6, 1.2f), ScaleTo::create(1.0f / 12, 0.85f),
                             ScaleTo::create(1.0f / 12, 1.1f), ScaleTo::create(1.0f / 12, 0.95f),
                             ScaleTo::create(1.0f / 12, 1.0f)});
}

}  // namespace screen_animations
