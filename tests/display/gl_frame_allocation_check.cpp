// A warm GL frame allocates nothing on our side: the renderer reuses its vertex and draw-run
// storage, and textures are uploaded once. (The driver's own C allocations are not counted.)
#include <gtest/gtest.h>

#include "alloc/counting_new.h"
#include "capture_env.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"

namespace display_test {
namespace {

TEST_F(CaptureTest, WarmFramesAllocateNothing) {
    engine::Texture2D* small[2] = {solidTexture(10, 10, {255, 0, 0, 255}), solidTexture(20, 5, {0, 0, 255, 255})};
    for (int i = 0; i < 300; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(small[i % 2]);
        sprite->setPosition(float(i % 200), float((i * 7) % 200));
        sprite->setGlobalZOrder(float(i % 3));  // forces the sort
        scene->addChild(sprite);
    }
    scene->addChild(engine::Sprite::createWithTexture(solidTexture(1100, 8, {0, 255, 0, 255})));
    auto* clip = engine::ClippingNode::create(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 50, 50));
    clip->setInverted(true);
    clip->addChild(engine::LayerColor::create(engine::Color4B(1, 2, 3, 255), 100, 100));
    scene->addChild(clip);
    director()->setRenderer(&capture->renderer());
    for (int i = 0; i < 3; ++i) director()->mainLoop(1.0f / 60.0f);

    long before = alloc_count::allocations();
    for (int i = 0; i < 10; ++i) director()->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(alloc_count::allocations() - before, 0);
    EXPECT_EQ(capture->renderer().stats().quads, 300u + 1 + 2);
    director()->setRenderer(nullptr);
}

TEST_F(CaptureTest, TheCountSeesTheUploadOfANewPicture) {
    director()->setRenderer(&capture->renderer());
    director()->mainLoop(1.0f / 60.0f);
    // A picture first drawn in this frame is uploaded in it: extruded copy, texture entry.
    scene->addChild(engine::Sprite::createWithTexture(solidTexture(10, 10, {255, 0, 0, 255})));
    director()->mainLoop(1.0f / 60.0f);
    scene->addChild(engine::Sprite::createWithTexture(solidTexture(12, 12, {0, 255, 0, 255})));
    long before = alloc_count::allocations();
    director()->mainLoop(1.0f / 60.0f);
    EXPECT_GT(alloc_count::allocations() - before, 0);
    director()->setRenderer(nullptr);
}

}  // namespace
}  // namespace display_test
