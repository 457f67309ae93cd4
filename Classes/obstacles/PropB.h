// PropB, the bubble pickup: taken only while no power-up is active.
// A pickup touched while it may not be taken is consumed without effect.
#pragma once

#include "engine/scene/node.h"

class HelloWorld;

class PropB : public engine::Node {
public:
    static PropB* create();
    bool init() override;
    void update(float dt) override;

    HelloWorld* scene = nullptr;

    // Whether the power-up may be taken now.
    static bool mayBeTaken();
};
