// Shared by the scene, input, ui, notify and render tests: a headless Director with a 640 x 1136
// design on a frame of the same size, reset around every test, and small node and texture helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/texture2d.h"
#include "engine/scene/director.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/glview.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "support/misuse_watch.h"

namespace scene_test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineContext::reset();
        engine::GLView* view = engine::GLView::createWithRect("test", engine::Rect(0, 0, 640, 1136));
        view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::NO_BORDER);
        director()->setOpenGLView(view);
    }
    void TearDown() override {
        // The reset ends the test's scenes, whose exits are part of the test: check after it.
        engine::EngineContext::reset();
        misuse.check();
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    // Engine misuse lines fail the test unless it expects them.
    support::MisuseWatch misuse;
    static void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director()->mainLoop(1.0f / 60.0f);
    }
    // Runs a new scene and steps once so that it is entered.
    static engine::Scene* runScene() {
        engine::Scene* scene = engine::Scene::create();
        director()->runWithScene(scene);
        step();
        return scene;
    }
};

// A node that reports its death and its updates.
class ProbeNode : public engine::Node {
public:
    static ProbeNode* create(bool* destroyed = nullptr) {
        auto* node = new ProbeNode();
        node->destroyed_ = destroyed;
        node->init();
        node->autorelease();
        return node;
    }
    ~ProbeNode() override {
        if (destroyed_) *destroyed_ = true;
    }
    void update(float) override {
        ++updates;
        if (onUpdate) onUpdate(this);
    }
    int updates = 0;
    std::function<void(ProbeNode*)> onUpdate;

private:
    bool* destroyed_ = nullptr;
};

// An autoreleased RGBA texture of one colour.
inline engine::Texture2D* makeTexture(int width, int height, unsigned char alpha = 255) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4, 255);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = alpha;
    return engine::Texture2D::createWithRGBA(std::move(pixels), width, height);
}

}  // namespace scene_test
