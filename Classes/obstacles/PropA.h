// PropA, the dash pickup: taken whenever no dash is running.
// A pickup touched while it may not be taken is consumed without effect.
#pragma once

#include "engine/scene/node.h"

class HelloWorld;

class PropA : public engine::Node {
public:
    static PropA* create();
    bool init() override;
    void update(float dt) override;

    HelloWorld* scene = nullptr;

    // Whether the power-up may be taken now.
    static bool mayBeTaken();
};
