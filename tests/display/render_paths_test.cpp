// The renderer's paths give the same pixels: GL_QUADS on a desktop GL context against indexed
// triangles on GL ES 2.0, and clipping through the offscreen stencil against a stencil in the
// target itself (the way frames were drawn before the window lost its stencil).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "capture_env.h"
#include "engine/platform/desktop/gl_offscreen.h"
#include "engine/platform/desktop/gl_readback.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"

namespace display_test {
namespace {

using Api = engine::desktop::EglCapture::Api;
constexpr int kSide = 200;

// Soft-edged disc with a colour ramp: every texel differs from its neighbours, so any difference in
// coverage, interpolation or sampling between the paths shows.
engine::Texture2D* rampDisc(int side) {
    return makeTexture(side, side, [side](int x, int y) {
        float dx = (x + 0.5f) / side - 0.5f, dy = (y + 0.5f) / side - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy) * 2;
        auto alpha = static_cast<unsigned char>(r >= 1 ? 0 : 255 * (1 - r * r));
        return Rgba{static_cast<unsigned char>(x * 255 / side), static_cast<unsigned char>(y * 255 / side), 90, alpha};
    });
}

class RenderPaths : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::reset();
        engine::GLView* view = engine::GLView::createWithRect("test", engine::Rect(0, 0, kSide, kSide));
        view->setDesignResolutionSize(kSide, kSide, engine::ResolutionPolicy::NO_BORDER);
        director()->setOpenGLView(view);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        director()->mainLoop(1.0f / 60.0f, false);
    }
    void TearDown() override { engine::Director::reset(); }
    static engine::Director* director() { return engine::Director::getInstance(); }

    // Sprites turned, scaled, skewed, flipped, tinted, faded and blended in several ways.
    void addSprites(engine::Node* parent) {
        engine::Texture2D* small = rampDisc(40);
        engine::Texture2D* large = rampDisc(300);  // a texture of its own, outside the atlas
        for (int i = 0; i < 12; ++i) {
            auto* sprite = engine::Sprite::createWithTexture(i % 4 == 3 ? large : small);
            sprite->setPosition(20.5f + 15.3f * i, 30 + 11.7f * (i % 5));
            sprite->setRotation(i * 29.0f);
            sprite->setScale(i % 4 == 3 ? 0.2f + 0.03f * i : 0.6f + 0.13f * i, 0.7f + 0.05f * i);
            if (i % 3 == 1) sprite->setSkewX(12);
            sprite->setFlippedX(i % 2 == 0);
            sprite->setColor(engine::Color3B(255, static_cast<uint8_t>(120 + 10 * i), 200));
            sprite->setOpacity(static_cast<uint8_t>(255 - 15 * i));
            if (i == 5) sprite->setBlendFunc(engine::BlendFunc::additive());
            parent->addChild(sprite);
        }
        auto* veil = engine::LayerColor::create(engine::Color4B(10, 40, 200, 90), 90, 70);
        veil->setPosition(13.25f, 101.5f);
        parent->addChild(veil);
    }
    // A clip of each kind: plain whole quads, inverted, alpha threshold, and one nested in another.
    void addClips() {
        auto* plain = engine::ClippingNode::create(engine::LayerColor::create(engine::Color4B(), 70, 50));
        plain->setPosition(10, 120);
        addSprites(plain);
        scene->addChild(plain);

        auto* stencil = engine::Sprite::createWithTexture(rampDisc(64));
        stencil->setPosition(140, 60);
        stencil->setRotation(20);
        auto* cut = engine::ClippingNode::create(stencil);
        cut->setAlphaThreshold(0.4f);
        cut->setInverted(true);
        cut->addChild(engine::LayerColor::create(engine::Color4B(250, 20, 20, 200), kSide, kSide));
        auto* inner = engine::ClippingNode::create(engine::LayerColor::create(engine::Color4B(), 60, 200));
        inner->setPosition(120, 0);
        inner->addChild(engine::LayerColor::create(engine::Color4B(20, 250, 20, 255), kSide, 90));
        cut->addChild(inner);
        scene->addChild(cut);
    }

    // Draws the scene on a fresh context of `api`; into a framebuffer with a stencil of its own
    // when `stencilInTarget`, else into the capture's colour-only one.
    std::vector<unsigned char> drawWith(Api api, bool stencilInTarget, bool* offscreen = nullptr) {
        std::unique_ptr<engine::desktop::EglCapture> capture = engine::desktop::EglCapture::create(kSide, kSide, api);
        if (!capture) {
            ADD_FAILURE() << "no offscreen context for this API";
            return {};
        }
        EXPECT_EQ(capture->gl().desktop, api == Api::DesktopGL);
        EXPECT_EQ(capture->renderer().drawsQuads(), api == Api::DesktopGL);
        engine::desktop::GLOffscreen withStencil(capture->gl());
        std::vector<unsigned char> pixels;
        if (stencilInTarget) {
            EXPECT_TRUE(withStencil.ensure(kSide, kSide, true));
            capture->renderer().setTargetHasStencil(true);
            director()->setRenderer(&capture->renderer());
            director()->drawScene();
            director()->setRenderer(nullptr);
            pixels = engine::desktop::readFramebuffer(capture->gl(), kSide, kSide);
        } else {
            capture->drawScene(director());
            pixels = capture->readPixels();
        }
        if (offscreen) *offscreen = capture->renderer().lastFrameWentOffscreen();
        withStencil.destroy();
        // The scene's textures lose their GL copies with the capture, ready for the next.
        return pixels;
    }

    static int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        if (a.size() != b.size()) return -1;
        int count = 0;
        for (size_t i = 0; i < a.size(); i += 4) count += std::memcmp(&a[i], &b[i], 4) != 0;
        return count;
    }

    engine::Scene* scene = nullptr;
};

TEST_F(RenderPaths, QuadsOnDesktopGLDrawTheSamePixelsAsTrianglesOnES) {
    addSprites(scene);
    director()->mainLoop(1.0f / 60.0f, false);
    bool offscreen = true;
    std::vector<unsigned char> es = drawWith(Api::ES2, false, &offscreen);
    EXPECT_FALSE(offscreen) << "a frame without clipping goes straight to the target";
    std::vector<unsigned char> desktop = drawWith(Api::DesktopGL, false, &offscreen);
    EXPECT_FALSE(offscreen);
    ASSERT_FALSE(es.empty());
    EXPECT_EQ(differingPixels(es, desktop), 0);
}

TEST_F(RenderPaths, ClippingThroughTheOffscreenStencilMatchesAStencilInTheTarget) {
    addSprites(scene);
    addClips();
    director()->mainLoop(1.0f / 60.0f, false);
    bool offscreen = false;
    std::vector<unsigned char> reference = drawWith(Api::ES2, true, &offscreen);
    EXPECT_FALSE(offscreen);
    ASSERT_FALSE(reference.empty());
    struct Case {
        const char* label;
        Api api;
        bool stencilInTarget;
    };
    const Case cases[] = {{"ES, offscreen stencil", Api::ES2, false},
                          {"desktop GL, offscreen stencil", Api::DesktopGL, false},
                          {"desktop GL, stencil in the target", Api::DesktopGL, true}};
    for (const Case& c : cases) {
        std::vector<unsigned char> pixels = drawWith(c.api, c.stencilInTarget, &offscreen);
        EXPECT_EQ(offscreen, !c.stencilInTarget) << c.label;
        EXPECT_EQ(differingPixels(reference, pixels), 0) << c.label;
    }
    // The clips did cut: the inverted group's red is missing over its stencil's middle.
    const unsigned char* middle = &reference[(size_t(kSide - 1 - 60) * kSide + 140) * 4];
    EXPECT_LT(middle[0], 200);
}

// Runs whose vertices are all opaque white draw without the tint: the same pixels as with it, and a
// single tinted quad anywhere in a run keeps the tint for the whole run.
TEST_F(RenderPaths, OpaqueWhiteRunsDrawUntintedWithTheSamePixels) {
    engine::Texture2D* disc = rampDisc(40);
    for (int i = 0; i < 6; ++i) {
        auto* sprite = engine::Sprite::createWithTexture(disc);
        sprite->setPosition(25.5f + 29.3f * i, 40 + 13.7f * (i % 3));
        sprite->setRotation(i * 37.0f);
        sprite->setScale(0.7f + 0.2f * i);
        scene->addChild(sprite);
    }
    director()->mainLoop(1.0f / 60.0f, false);
    std::vector<unsigned char> untinted = drawWith(Api::ES2, false);

    // The same texture, so the same run: now tinted, yet drawn out of sight.
    auto* red = engine::Sprite::createWithTexture(disc);
    red->setColor(engine::Color3B(255, 0, 0));
    red->setPosition(-500, -500);
    scene->addChild(red);
    director()->mainLoop(1.0f / 60.0f, false);
    std::vector<unsigned char> tinted = drawWith(Api::ES2, false);
    ASSERT_FALSE(untinted.empty());
    EXPECT_EQ(differingPixels(untinted, tinted), 0);

    red->setPosition(100, 170);
    director()->mainLoop(1.0f / 60.0f, false);
    std::vector<unsigned char> shown = drawWith(Api::DesktopGL, false);
    ASSERT_FALSE(shown.empty());
    const unsigned char* middle = &shown[(size_t(kSide - 1 - 170) * kSide + 100) * 4];
    EXPECT_GT(middle[0], 40);
    EXPECT_EQ(middle[1], 0);
    EXPECT_EQ(middle[2], 0);
}

// An older kind of node that writes its quad into the command list itself.
class ListWriter : public engine::Node {
public:
    static ListWriter* create() { return engine::createWithInit<ListWriter>(); }
    void draw(engine::DrawContext& context, const engine::AffineTransform& nodeToWorld) override {
        engine::render::QuadCommand& quad = context.list.addQuad(0);
        const engine::Vec2 corners[4] = {{0, 0}, {30, 0}, {0, 30}, {30, 30}};
        const engine::Vec2 uv[4] = {};
        engine::render::setQuadVertices(quad, nodeToWorld, corners, uv, engine::Color3B(0, 250, 250), 255);
    }

protected:
    ListWriter() = default;
    ENGINE_CREATED_WITH_INIT;
};

// With no global z anywhere the visit streams its quads into the renderer; a global z on any node
// (here one outside the scene) sends the frame through the sorted list. Both give the same frame.
TEST_F(RenderPaths, StreamedAndListedFramesAreTheSame) {
    addSprites(scene);
    addClips();
    director()->mainLoop(1.0f / 60.0f, false);
    ASSERT_EQ(engine::Node::nodesWithGlobalZ(), 0u);
    std::vector<unsigned char> streamed = drawWith(Api::ES2, false);
    EXPECT_TRUE(director()->lastCommandList().empty()) << "streamed: no list was built";

    engine::Node* elsewhere = engine::Node::create();
    elsewhere->retain();
    elsewhere->setGlobalZOrder(1);
    elsewhere->setGlobalZOrder(2);
    EXPECT_EQ(engine::Node::nodesWithGlobalZ(), 1u);
    std::vector<unsigned char> listed = drawWith(Api::ES2, false);
    EXPECT_FALSE(director()->lastCommandList().empty());
    EXPECT_EQ(differingPixels(streamed, listed), 0);
    elsewhere->setGlobalZOrder(0);
    EXPECT_EQ(engine::Node::nodesWithGlobalZ(), 0u);
    elsewhere->setGlobalZOrder(3);
    elsewhere->release();
    director()->mainLoop(1.0f / 60.0f, false);  // the pool lets go of it: it dies with its global z
    EXPECT_EQ(engine::Node::nodesWithGlobalZ(), 0u);

    // A node writing to the list past the stream gets its frame drawn from the list, whole.
    auto* writer = ListWriter::create();
    writer->setPosition(150, 150);
    scene->addChild(writer);
    director()->mainLoop(1.0f / 60.0f, false);
    std::vector<unsigned char> mixed = drawWith(Api::ES2, false);
    EXPECT_FALSE(director()->lastCommandList().empty());
    ASSERT_FALSE(mixed.empty());
    const unsigned char* cyan = &mixed[(size_t(kSide - 1 - 165) * kSide + 165) * 4];
    EXPECT_EQ(cyan[0], 0);
    EXPECT_EQ(cyan[1], 250);
    EXPECT_GT(differingPixels(streamed, mixed), 0);
}

}  // namespace
}  // namespace display_test
