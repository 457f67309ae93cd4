// A warm GL frame allocates nothing on our side: the renderer reuses its vertex and draw-run
// storage, and textures are uploaded once. (The driver's own C allocations are not counted.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "capture_env.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Every form the driver's own C++ may use goes through the same malloc, so that what one form
// allocates any other can free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) {
    ++allocations;
    size_t a = static_cast<size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

    long before = allocations.load();
    for (int i = 0; i < 10; ++i) director()->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(allocations.load() - before, 0);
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
    long before = allocations.load();
    director()->mainLoop(1.0f / 60.0f);
    EXPECT_GT(allocations.load() - before, 0);
    director()->setRenderer(nullptr);
}

}  // namespace
}  // namespace display_test
