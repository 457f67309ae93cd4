// The GL renderer drawn offscreen: texture orientation in and out of the atlas, filtering at packed
// borders, tint, opacity and blending, the batching rule, and texture lifetimes.
#include <gtest/gtest.h>

#include "capture_env.h"
#include "engine/base/ref.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"

namespace display_test {
namespace {

// Draws small scenes through the GL renderer and checks the resulting pixels, draw call counts and
// texture bookkeeping. A test builds nodes under the fixture's scene, calls draw(), and then reads
// colours with at() or counters with stats() and the renderer's texture store. The last two tests
// skip drawing and ask the store for slots directly, because they are about how long textures
// live. Solid, saturated colours are used so that a wrong texel, a bleeding neighbour or a wrong
// blend shows up as a large channel difference.
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kBlack{0, 0, 0};

// Top-left red, top-right green, bottom-left blue, bottom-right yellow.
engine::Texture2D* quadrantTexture(int side) {
    // The callback is asked for a colour per texel, with y 0 as the top row. With side 16, columns
    // 0 to 7 are the left half and rows 0 to 7 the top half.
    return makeTexture(side, side, [side](int x, int y) {
        bool right = x >= side / 2, bottom = y >= side / 2;
        if (!bottom) return right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
        return right ? Rgba{255, 255, 0, 255} : Rgba{0, 0, 255, 255};
    });
}

// The scale is taken from the width alone and applied to both axes, so drawnSide is the true
// height only for square pictures. An 8 texel picture drawn at 128 gets scale 16.
engine::Sprite* spriteAt(engine::Texture2D* texture, float x, float y, float drawnSide) {
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    sprite->setPosition(x, y);
    sprite->setScale(drawnSide / texture->getPixelsWide());
    return sprite;
}

// One picture size and flip combination. The side decides which storage path is exercised, and
// both paths have to give the same orientation.
struct OrientationCase {
    const char* label;
    int side;  // 16 goes to an atlas page, 1100 gets its own texture
    bool flippedX;
    bool flippedY;
};

class TextureOrientation : public CaptureTest, public ::testing::WithParamInterface<OrientationCase> {};

// The sprite covers 20 to 180 on both axes and its quadrants meet at 100. The samples at 60 and
// 140 are the quadrant centres, far from the seams where filtering mixes colours, so an exact
// match can be demanded.
TEST_P(TextureOrientation, QuadrantsLandWhereThePictureHasThem) {
    const OrientationCase& c = GetParam();
    engine::Sprite* sprite = spriteAt(quadrantTexture(c.side), 100, 100, 160);
    sprite->setFlippedX(c.flippedX);
    sprite->setFlippedY(c.flippedY);
    scene->addChild(sprite);
    Picture shot = draw();

    Rgb topLeft = kRed, topRight = kGreen, bottomLeft = kBlue, bottomRight = kYellow;
    // The expected corners are exchanged the way the flip should move them. A horizontal flip
    // makes the top left green and the bottom left yellow; the picture itself is not changed.
    if (c.flippedX) {
        std::swap(topLeft, topRight);
        std::swap(bottomLeft, bottomRight);
    }
    if (c.flippedY) {
        std::swap(topLeft, bottomLeft);
        std::swap(topRight, bottomRight);
    }
    // Sample points have y growing upwards, so y 140 is the upper half of the sprite.
    EXPECT_EQ(distance(at(shot, 60, 140), topLeft), 0);
    EXPECT_EQ(distance(at(shot, 140, 140), topRight), 0);
    EXPECT_EQ(distance(at(shot, 60, 60), bottomLeft), 0);
    EXPECT_EQ(distance(at(shot, 140, 60), bottomRight), 0);
    EXPECT_EQ(distance(at(shot, 10, 10), kBlack), 0) << "outside the sprite";

    const engine::desktop::TextureStore& textures = capture->renderer().textures();
    // The limit is read from the store, so the expectation follows it if it changes. With one
    // texture drawn, exactly one of the two counts below is 1.
    bool packed = c.side <= textures.atlasMaxSide();
    EXPECT_EQ(textures.standaloneCount(), packed ? 0u : 1u);
    EXPECT_EQ(textures.pageCount(), packed ? 1u : 0u);
}

// The label becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(AtlasAndOwnTexture, TextureOrientation,
                         ::testing::Values(OrientationCase{"packed", 16, false, false},
                                           OrientationCase{"packedFlippedX", 16, true, false},
                                           OrientationCase{"packedFlippedY", 16, false, true},
                                           OrientationCase{"ownTexture", 1100, false, false},
                                           OrientationCase{"ownTextureFlippedX", 1100, true, false}),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) { return info.param.label; });

TEST_F(CaptureTest, PackedNeighboursDoNotBleedIntoAMagnifiedSprite) {
    // Packed side by side in one page; linear filtering at the red sprite's border must only
    // ever see red.
    engine::Texture2D* red = solidTexture(8, 8, {255, 0, 0, 255});
    engine::Texture2D* green = solidTexture(8, 8, {0, 255, 0, 255});
    // Both sprites are in the scene before the one draw, so both pictures are uploaded into the
    // same store. They are placed apart on screen, so green near the red sprite could come only
    // from the texture page.
    scene->addChild(spriteAt(green, 10, 10, 8));
    scene->addChild(spriteAt(red, 100, 100, 128));
    Picture shot = draw();
    // With more than one page the two pictures might not be neighbours, and the border check would
    // prove nothing.
    ASSERT_EQ(capture->renderer().textures().pageCount(), 1u);

    // Only the worst difference is kept, so a bleeding border gives one failure instead of
    // hundreds.
    int worst = 0;
    // The sprite covers 36 to 164, so its outermost pixel centres are at 36.5 and 163.5. i runs
    // from 0 to 127 along all four edges. Each texel is 16 pixels wide here, so these pixels are
    // filtered with what lies beyond the picture's border.
    for (int i = 0; i < 128; ++i) {
        float along = 36.5f + i;
        for (Rgb edge :
             {at(shot, along, 36.5f), at(shot, along, 163.5f), at(shot, 36.5f, along), at(shot, 163.5f, along)}) {
            worst = std::max(worst, distance(edge, kRed));
        }
    }
    EXPECT_LE(worst, 2) << "a border pixel of the red sprite mixes in another colour";
}

// Inputs for one blended sprite: the texel, the tint and opacity of the node, and the blend
// function. They are combined over a grey layer of 100 per channel.
struct ColourCase {
    const char* label;
    Rgba texel;
    engine::Color3B tint;
    uint8_t opacity;
    engine::BlendFunc blend;
    Rgb expected;  // over the black clear colour
};

class ColourAndBlend : public CaptureTest, public ::testing::WithParamInterface<ColourCase> {};

// The final alpha is texel alpha times opacity, and the colour is not multiplied by alpha
// beforehand. For halfOpacity, red is 200 * 128/255 + 100 * 127/255, about 150, and green and blue
// keep 100 * 127/255, about 50.
TEST_P(ColourAndBlend, PixelIsTheStraightAlphaMix) {
    const ColourCase& c = GetParam();
    // Grey under the sprite shows how the blend treats what is already there.
    scene->addChild(engine::LayerColor::create(engine::Color4B(100, 100, 100, 255), kSide, kSide));
    engine::Sprite* sprite = spriteAt(solidTexture(4, 4, c.texel), 100, 100, 80);
    sprite->setColor(c.tint);
    sprite->setOpacity(c.opacity);
    sprite->setBlendFunc(c.blend);
    scene->addChild(sprite);
    Picture shot = draw();
    // Two steps per channel are allowed for rounding in the 8-bit target.
    EXPECT_LE(distance(at(shot, 100, 100), c.expected), 2);
    EXPECT_LE(distance(at(shot, 10, 10), Rgb{100, 100, 100}), 1) << "the plain colour layer";
}

// Additive adds the grey in full: 100 + 100, 0 + 100 and 50 + 100 give 200, 100, 150. With
// blending off, the texel of alpha 0 still replaces the grey, which tells that case apart from an
// alpha mix.
INSTANTIATE_TEST_SUITE_P(Cases, ColourAndBlend,
                         ::testing::Values(ColourCase{"opaqueTexel",
                                                      {10, 200, 30, 255},
                                                      engine::Color3B(255, 255, 255),
                                                      255,
                                                      engine::BlendFunc::alphaNonPremultiplied(),
                                                      {10, 200, 30}},
                                           ColourCase{"tintMultiplies",
                                                      {255, 255, 255, 255},
                                                      engine::Color3B(72, 38, 26),
                                                      255,
                                                      engine::BlendFunc::alphaNonPremultiplied(),
                                                      {72, 38, 26}},
                                           ColourCase{"halfOpacity",
                                                      {200, 0, 0, 255},
                                                      engine::Color3B(255, 255, 255),
                                                      128,
                                                      engine::BlendFunc::alphaNonPremultiplied(),
                                                      {150, 50, 50}},
                                           ColourCase{"halfTexelAlpha",
                                                      {0, 0, 200, 128},
                                                      engine::Color3B(255, 255, 255),
                                                      255,
                                                      engine::BlendFunc::alphaNonPremultiplied(),
                                                      {50, 50, 150}},
                                           ColourCase{"additive",
                                                      {100, 0, 50, 255},
                                                      engine::Color3B(255, 255, 255),
                                                      255,
                                                      engine::BlendFunc::additive(),
                                                      {200, 100, 150}},
                                           ColourCase{"blendingOff",
                                                      {0, 0, 200, 0},
                                                      engine::Color3B(255, 255, 255),
                                                      255,
                                                      engine::BlendFunc::disabled(),
                                                      {0, 0, 200}}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.label; });

// A scene builder with the exact counts it should cost. The builder is a function because the
// nodes have to be created inside the running test, once its fixture exists.
struct BatchCase {
    const char* label;
    std::function<void(engine::Scene*)> build;
    unsigned drawCalls;
    unsigned quads;
};

class Batching : public CaptureTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batching, ConsecutiveQuadsOfOneTextureAndStateShareADrawCall) {
    GetParam().build(scene);
    draw();
    // The counts are compared for equality, so both a lost batch and a wrongly merged one fail.
    EXPECT_EQ(stats().drawCalls, GetParam().drawCalls);
    EXPECT_EQ(stats().quads, GetParam().quads);
    // Drawing the same frame again uploads nothing and batches the same way.
    draw();
    // The same count after a second draw also shows that the counter starts again for each frame.
    EXPECT_EQ(stats().drawCalls, GetParam().drawCalls);
}

// Three small pictures interleaved: different textures for the engine, one page for GL.
void interleavedSprites(engine::Scene* scene, int count) {
    // The three pictures have different sizes and colours, and each call creates new ones, so
    // batching cannot rely on the engine's texture being the same.
    engine::Texture2D* textures[3] = {solidTexture(10, 10, {255, 0, 0, 255}), solidTexture(12, 8, {0, 255, 0, 255}),
                                      solidTexture(6, 14, {0, 0, 255, 255})};
    for (int i = 0; i < count; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(textures[i % 3]);
        // The multipliers scatter the sprites while keeping both coordinates within 10 to 189: i =
        // 5 gives x 10 + 185 % 180 = 15 and y 10 + 265 % 180 = 95.
        sprite->setPosition(float(10 + (i * 37) % 180), float(10 + (i * 53) % 180));
        scene->addChild(sprite);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, Batching,
    ::testing::Values(BatchCase{"atlasAndPlainColour",
                                [](engine::Scene* scene) {
                                    // The plain colour layer is counted in the same single call as
                                    // the 30 sprites, so an untextured quad must not break the
                                    // run: 1 + 30 = 31 quads.
                                    scene->addChild(
                                        engine::LayerColor::create(engine::Color4B(9, 9, 9, 255), 200, 200));
                                    interleavedSprites(scene, 30);
                                },
                                1, 31},
                      BatchCase{"blendChangeSplits",
                                [](engine::Scene* scene) {
                                    interleavedSprites(scene, 10);
                                    auto* glow = engine::Sprite::createWithTexture(solidTexture(4, 4, {9, 9, 9, 255}));
                                    // Only the blend function differs here. The run is cut before
                                    // and after this sprite, giving 3 calls for 10 + 1 + 10 quads.
                                    glow->setBlendFunc(engine::BlendFunc::additive());
                                    scene->addChild(glow);
                                    interleavedSprites(scene, 10);
                                },
                                3, 21},
                      BatchCase{
                          "ownTextureSplits",
                          [](engine::Scene* scene) {
                              interleavedSprites(scene, 10);
                              // A picture 1100 wide has its own texture, so GL has to switch to it
                              // and back to the page: 3 calls again.
                              scene->addChild(engine::Sprite::createWithTexture(solidTexture(1100, 4, {9, 9, 9, 255})));
                              interleavedSprites(scene, 10);
                          },
                          3, 21},
                      BatchCase{"clippingGroupSplits",
                                [](engine::Scene* scene) {
                                    interleavedSprites(scene, 5);
                                    // The stencil and the clipped content each need a call of
                                    // their own between the two sprite runs: 1 + 1 + 1 + 1 = 4
                                    // calls, and 5 + 1 + 1 + 5 = 12 quads.
                                    auto* clip = engine::ClippingNode::create(
                                        engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 50, 50));
                                    clip->addChild(engine::LayerColor::create(engine::Color4B(9, 9, 9, 255), 100, 100));
                                    scene->addChild(clip);
                                    interleavedSprites(scene, 5);
                                },
                                4, 12}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.label; });

TEST_F(CaptureTest, TexturesThatComeAndGoDoNotGrowTheAtlas) {
    engine::desktop::TextureStore& textures = capture->renderer().textures();
    auto uploadMany = [&textures] {
        std::vector<engine::Texture2D*> made;
        for (int i = 0; i < 60; ++i) {
            engine::Texture2D* texture = solidTexture(300, 300, {uint8_t(i), 0, 0, 255});
            // Has to come before the pool is cleared below, which would otherwise drop the last
            // reference and destroy the texture.
            texture->retain();
            // Asking for the slot is what uploads the picture. A non-fatal check is used because
            // the lambda returns a value, which the fatal form does not allow.
            EXPECT_NE(textures.slotFor(texture), nullptr);
            made.push_back(texture);
        }
        engine::AutoreleasePool::getInstance().clear();  // ours are now the only references
        return made;
    };
    std::vector<engine::Texture2D*> first = uploadMany();
    // The page count after the first round is the baseline; the second round, of equal size, has
    // to fit into the space the first one gave back.
    unsigned pages = textures.pageCount();
    ASSERT_GE(pages, 2u) << "60 pictures of 300 x 300 do not fit one page";
    // Drops the last references, so the textures are destroyed and the store has to forget them,
    // as the count of 0 confirms.
    for (engine::Texture2D* texture : first) texture->release();
    EXPECT_EQ(textures.textureCount(), 0u);

    std::vector<engine::Texture2D*> second = uploadMany();
    EXPECT_EQ(textures.pageCount(), pages);
    for (engine::Texture2D* texture : second) texture->release();
}

TEST_F(CaptureTest, ATextureOutlivingTheRendererIsLeftClean) {
    engine::Texture2D* texture = solidTexture(8, 8, {1, 2, 3, 255});
    // Keeps the texture alive through the clearing of the pool and the end of the renderer.
    texture->retain();
    engine::AutoreleasePool::getInstance().clear();
    ASSERT_NE(capture->renderer().textures().slotFor(texture), nullptr);
    // A nonzero id shows that the renderer has attached itself to the texture; without this the
    // zero checks after the reset would mean nothing.
    EXPECT_NE(texture->backendId, 0u);
    // Destroys the renderer while the texture is still alive, the reverse of the usual order.
    // capture must not be used in this test from here on.
    capture.reset();
    EXPECT_EQ(texture->backendId, 0u);
    EXPECT_EQ(texture->backendData, nullptr);
    // The id, the data and the release hook all have to be cleared, as they refer to a renderer
    // that no longer exists.
    EXPECT_EQ(texture->backendRelease, nullptr);
    texture->release();  // with the renderer gone this must not reach it (ASan would say so)
}

}  // namespace
}  // namespace display_test
