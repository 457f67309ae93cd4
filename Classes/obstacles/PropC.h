// PropC, the wall-retraction pickup: taken only while no power-up is active; bursts in place for 0.6 s.
// A pickup touched while it may not be taken is consumed without effect.
#pragma once

#include "engine/scene/node.h"

class HelloWorld;

class PropC : public engine::Node {
public:
    static PropC* create();
    bool init() override;
    void update(float dt) override;

    HelloWorld* scene = nullptr;

    // Whether the power-up may be taken now.
    static bool mayBeTaken();
};
