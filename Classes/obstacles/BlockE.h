// The launcher pen: swallows the bird, plays its animation, and 0.35 s later throws it upwards from
// 80 points above its foot. Under the dash the bird smashes through it instead.
#pragma once

#include "engine/scene/node.h"

namespace engine {
class Animate;
}
class HelloWorld;

class BlockE : public engine::Node {
public:
    static BlockE* create();
    ~BlockE() override;
    bool init() override;
    void update(float dt) override;

    HelloWorld* scene = nullptr;
    engine::Rect blockRect;                // world box of the standing pen, taken on the first update
    engine::Vec2 startPos;                 // the pen's position on the first update
    engine::Animate* penAction = nullptr;  // retained; run again after every catch

    static constexpr float kHoldTime = 0.35f;  // from the catch to the throw
    static constexpr float kDeafTime = 1.0f;   // from the catch until the pen can catch again
};
