// The fixture of the in-process drawing tests: a headless Director whose design equals a small
// frame (one design point per pixel), drawn through an EGL capture; and picture makers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "display_support.h"
#include "engine/platform/desktop/egl_capture.h"
#include "engine/res/texture2d.h"
#include "engine/scene/director.h"
#include "engine/scene/glview.h"
#include "engine/scene/scene.h"

namespace display_test {

struct Rgba {
    unsigned char r, g, b, a;
};

// An autoreleased texture whose texel (x, y) (y down) is fill(x, y).
inline engine::Texture2D* makeTexture(int width, int height, const std::function<Rgba(int, int)>& fill) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba c = fill(x, y);
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return engine::Texture2D::createWithRGBA(std::move(pixels), width, height);
}

inline engine::Texture2D* solidTexture(int width, int height, Rgba color) {
    return makeTexture(width, height, [color](int, int) { return color; });
}

class CaptureTest : public ::testing::Test {
protected:
    static constexpr int kSide = 200;

    void SetUp() override {
        engine::Director::reset();
        capture = engine::desktop::EglCapture::create(kSide, kSide);
        ASSERT_NE(capture, nullptr) << "offscreen GL is missing: EGL surfaceless with GL ES 2.0 "
                                       "(libegl-mesa0, libgl1-mesa-dri; see scripts/setup)";
        engine::GLView* view = engine::GLView::createWithRect("test", engine::Rect(0, 0, kSide, kSide));
        view->setDesignResolutionSize(kSide, kSide, engine::ResolutionPolicy::NO_BORDER);
        director()->setOpenGLView(view);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        director()->mainLoop(1.0f / 60.0f);
    }
    void TearDown() override {
        // Textures die with the scenes, while the context that holds their GL copies is current.
        engine::Director::reset();
        capture.reset();
    }

    static engine::Director* director() { return engine::Director::getInstance(); }

    // Steps once (new children enter) and draws the scene.
    Picture draw() {
        director()->mainLoop(1.0f / 60.0f, false);
        capture->drawScene(director());
        Picture picture;
        picture.width = capture->width();
        picture.height = capture->height();
        picture.pixels = capture->readPixels();
        return picture;
    }
    // The pixel over design point (x, y), y up.
    static Rgb at(const Picture& picture, float x, float y) {
        return picture.at(static_cast<int>(x), static_cast<int>(picture.height - 1 - static_cast<int>(y)));
    }
    engine::render::DrawStats stats() { return capture->renderer().stats(); }

    std::unique_ptr<engine::desktop::EglCapture> capture;
    engine::Scene* scene = nullptr;
};

}  // namespace display_test
