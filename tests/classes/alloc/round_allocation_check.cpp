// A running round allocates nothing in a step that creates no node: the bird, the camera, the walls
// and the trail reuse what they have. A bounce off a wall makes a puff (a new node) and may allocate.
// Sounds are off so that the recording backends stay quiet.
#include <gtest/gtest.h>

#include "alloc/counting_new.h"
#include "engine/render/null_renderer.h"
#include "engine/scene/director.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

namespace {

class RoundAllocation : public harness::GameHarness {};

TEST_F(RoundAllocation, ARunningRoundAllocatesNothingPerStep) {
    ConfigureReader::getInstance()->soundOn = false;
    engine::render::NullRenderer renderer;
    engine::Director::getInstance()->setRenderer(&renderer);
    HelloWorld* game = openReadyGameScene();
    ASSERT_NE(game, nullptr);
    tapCentre();  // "tap to play"
    step(60);
    ASSERT_TRUE(game->isStarted);
    // Warm: the walk stack and the command list have met the deepest tree a bounce makes.
    step(120);
    int bounces = 0, quietSteps = 0;
    for (int i = 0; i < 300 && !game->isOver; ++i) {
        float speedX = game->speedX;
        long before = alloc_count::allocations();
        step();
        long made = alloc_count::allocations() - before;
        if ((speedX > 0) != (game->speedX > 0)) {
            ++bounces;
            continue;
        }
        ++quietSteps;
        EXPECT_EQ(made, 0) << "step " << i << " of the round";
    }
    EXPECT_FALSE(game->isOver);
    EXPECT_GT(bounces, 1);
    EXPECT_GT(quietSteps, 250);
    // The trail ran all along, from its pool.
    EXPECT_EQ(game->trail.poolSize(), 8u);
    engine::Director::getInstance()->setRenderer(nullptr);
}

}  // namespace
