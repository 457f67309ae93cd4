// The coin flower: collected when the bird passes within 68 points; adds the mode's coin value to
// the round, shows "+N" on the screen and bursts into four gold pieces, then leaves.
#pragma once

#include "engine/scene/node.h"

class HelloWorld;

class BlockGold : public engine::Node {
public:
    static BlockGold* create();
    bool init() override;
    void update(float dt) override;

    HelloWorld* scene = nullptr;

    static constexpr float kCollectReach = 68;
    // 1 in the classic mode, 2 in advance, 3 in exploration.
    static int coinValue(int gameMode);

private:
    void collect();
};
