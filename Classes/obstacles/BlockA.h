// The bee: hovers on the spot, flapping and bobbing; its deadly reach is a disc of 80 around the
// place it was put, whatever the bob shows.
#pragma once

#include "engine/scene/node.h"

class HelloWorld;

class BlockA : public engine::Node {
public:
    static BlockA* create();
    bool init() override;
    void update(float dt) override;

    HelloWorld* scene = nullptr;  // set by the spawner before the bee joins its layer
    engine::Rect blockRect;       // world box of "block", taken on the first update

    static constexpr float kDeadlyReach = 80;
};
