// A warm frame allocates nothing: the draw pass reuses its command list, and a frame of updates,
// timers and actions reuses the scheduler's and action manager's storage.
#include <gtest/gtest.h>

#include "alloc/counting_new.h"
#include "engine/actions/actions.h"
#include "engine/render/null_renderer.h"
#include "engine/res/sprite_frame.h"
#include "engine/sched/main_thread_queue.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"
#include "engine/scene/scene_test_env.h"

namespace {

// Fills a scene with 50 sprites and one clipping group, then counts the heap allocations made
// while frames are stepped. Each test first steps a few uncounted frames, so that storage which
// grows on first use has its size before counting starts.
class WarmFrame : public scene_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        director()->setRenderer(&renderer);
        scene = runScene();
        engine::Texture2D* texture = scene_test::makeTexture(32, 32);
        for (int i = 0; i < 50; ++i) {
            auto* sprite =
                engine::Sprite::createWithSpriteFrame(engine::SpriteFrame::create(texture, engine::Rect(0, 0, 16, 16)));
            sprite->setPosition(float(i * 10), float(i * 5));
            // Global z cycles through 0, 1, 2 while local z cycles through 0 to 3, so tree order
            // alone is not the drawing order.
            sprite->setGlobalZOrder(float(i % 3));  // forces the sort
            scene->addChild(sprite, i % 4);
        }
        auto* clip = engine::ClippingNode::create(engine::LayerColor::create(engine::Color4B(), 50, 50));
        clip->addChild(engine::LayerColor::create(engine::Color4B(1, 2, 3, 255), 100, 100));
        scene->addChild(clip);
    }
    // Takes the difference of a running total, so allocations made before the call, such as scene
    // setup, do not count.
    long allocationsOver(int frames) {
        long before = alloc_count::allocations();
        step(frames);
        return alloc_count::allocations() - before;
    }

    engine::render::NullRenderer renderer;
    engine::Scene* scene = nullptr;
};

// Proves the counter sees allocations inside a frame; without this, the zeros expected below could
// come from a counter that never counts.
TEST_F(WarmFrame, AFrameThatCreatesANodeIsCounted) {
    step(3);
    engine::Director::getMainThreadQueue().post([this] { scene->addChild(engine::Node::create()); });
    EXPECT_GT(allocationsOver(1), 0);
}

TEST_F(WarmFrame, DrawingAllocatesNothing) {
    step(3);
    EXPECT_EQ(allocationsOver(10), 0);
    // 50 sprites, plus the clipping node's stencil layer and its content layer.
    EXPECT_EQ(renderer.stats().quads, 52u);
}

TEST_F(WarmFrame, UpdatesTimersAndActionsAllocateNothing) {
    scene_test::ProbeNode* node = scene_test::ProbeNode::create();
    scene->addChild(node);
    node->scheduleUpdate();
    int ticks = 0;
    node->schedule([&ticks](float) { ++ticks; }, 0.05f, "tick");
    node->runAction(engine::RepeatForever::create(engine::RotateBy::create(1, 360)));
    step(3);
    EXPECT_EQ(allocationsOver(30), 0);
    // 3 warm-up frames and 30 counted ones, one update each.
    EXPECT_EQ(node->updates, 33);
    // Had the timer never fired, the zero above would say nothing about timers.
    EXPECT_GT(ticks, 0);
}

}  // namespace
