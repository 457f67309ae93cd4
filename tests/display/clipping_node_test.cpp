// Clipping groups through the stencil buffer: plain and inverted masks, the alpha threshold that
// cuts a picture's transparent parts out of the mask, nesting, and no leak past the group.
#include <gtest/gtest.h>

#include <cmath>

#include "capture_env.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"

namespace display_test {
namespace {

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

// 100 x 100, an opaque disc of radius 40 in the middle, transparent around it.
engine::Texture2D* discTexture() {
    return makeTexture(100, 100, [](int x, int y) {
        float dx = x + 0.5f - 50, dy = y + 0.5f - 50;
        return std::sqrt(dx * dx + dy * dy) < 40 ? Rgba{255, 255, 255, 255} : Rgba{255, 255, 255, 0};
    });
}

struct ClipCase {
    const char* label;
    bool inverted;
    float alphaThreshold;
    // Where the red content shows: in the disc, in the stencil quad's transparent corner, and
    // outside the stencil quad altogether.
    bool redInDisc, redInCorner, redOutside;
};

class Clipping : public CaptureTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clipping, ContentShowsOnlyWhereTheMaskLetsIt) {
    const ClipCase& c = GetParam();
    engine::Sprite* stencil = engine::Sprite::createWithTexture(discTexture());
    stencil->setPosition(100, 100);
    auto* clip = engine::ClippingNode::create(stencil);
    clip->setInverted(c.inverted);
    clip->setAlphaThreshold(c.alphaThreshold);
    clip->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), kSide, kSide));
    scene->addChild(clip);
    // Drawn after the group, over the disc: the mask must not reach it.
    engine::Sprite* after = engine::Sprite::createWithTexture(solidTexture(16, 16, {0, 255, 0, 255}));
    after->setPosition(100, 100);
    scene->addChild(after);
    Picture shot = draw();

    EXPECT_EQ(distance(at(shot, 100, 125), c.redInDisc ? kRed : kBlack), 0) << "inside the disc";
    EXPECT_EQ(distance(at(shot, 140, 140), c.redInCorner ? kRed : kBlack), 0) << "transparent corner of the stencil";
    EXPECT_EQ(distance(at(shot, 20, 20), c.redOutside ? kRed : kBlack), 0) << "outside the stencil";
    EXPECT_EQ(distance(at(shot, 100, 100), kGreen), 0) << "a sprite after the clipping node";
    EXPECT_EQ(stats().stencilGroups, 1u);
}

INSTANTIATE_TEST_SUITE_P(Masks, Clipping,
                         ::testing::Values(ClipCase{"alphaMask", false, 0.5f, true, false, false},
                                           ClipCase{"invertedAlphaMask", true, 0.5f, false, true, true},
                                           ClipCase{"wholeQuad", false, 1.0f, true, true, false},
                                           ClipCase{"invertedWholeQuad", true, 1.0f, false, false, true}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return info.param.label; });

TEST_F(CaptureTest, NestedClippingShowsOnlyWhatEveryMaskAllows) {
    // Outer mask: x in [0, 120); inner mask: x in [80, 200), inverted in the second pass.
    for (bool innerInverted : {false, true}) {
        scene->removeAllChildren();
        auto* outer =
            engine::ClippingNode::create(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 120, 200));
        auto* innerStencil = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 120, 200);
        innerStencil->setPosition(80, 0);
        auto* inner = engine::ClippingNode::create(innerStencil);
        inner->setInverted(innerInverted);
        inner->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), kSide, kSide));
        outer->addChild(inner);
        scene->addChild(outer);
        Picture shot = draw();

        SCOPED_TRACE(innerInverted ? "inner inverted" : "inner plain");
        EXPECT_EQ(distance(at(shot, 40, 100), innerInverted ? kRed : kBlack), 0);
        EXPECT_EQ(distance(at(shot, 100, 100), innerInverted ? kBlack : kRed), 0);
        EXPECT_EQ(distance(at(shot, 160, 100), kBlack), 0) << "outside the outer mask";
    }
}

TEST_F(CaptureTest, AnInvertedMaskOverTheGameDarknessCutsALightHole) {
    // The shape the darkness of the exploration mode uses: a full-screen dark layer under an
    // inverted clipping node whose stencil is a soft-edged light picture.
    engine::Texture2D* light = makeTexture(100, 100, [](int x, int y) {
        float dx = x + 0.5f - 50, dy = y + 0.5f - 50;
        float alpha = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 50.0f);
        return Rgba{255, 255, 255, static_cast<unsigned char>(alpha * 255)};
    });
    scene->addChild(engine::LayerColor::create(engine::Color4B(0, 255, 0, 255), kSide, kSide));  // the world
    engine::Sprite* stencil = engine::Sprite::createWithTexture(light);
    stencil->setPosition(60, 140);
    auto* shade = engine::ClippingNode::create(stencil);
    shade->setInverted(true);
    shade->setAlphaThreshold(0.05f);
    shade->addChild(engine::LayerColor::create(engine::Color4B(10, 10, 10, 255), kSide, kSide));
    scene->addChild(shade);
    Picture shot = draw();

    EXPECT_EQ(distance(at(shot, 60, 140), kGreen), 0) << "the world shows in the light";
    EXPECT_EQ(distance(at(shot, 60, 140 + 44), kGreen), 0) << "still above the threshold near the rim";
    EXPECT_EQ(distance(at(shot, 60, 140 - 49.5f), Rgb{10, 10, 10}), 0) << "below the threshold at the rim";
    EXPECT_EQ(distance(at(shot, 160, 40), Rgb{10, 10, 10}), 0) << "darkness elsewhere";
}

}  // namespace
}  // namespace display_test
