// TextureCache and SpriteFrameCache: one texture per file, whole pictures as frames, plist atlases
// with trimmed and rotated frames, and broken atlases.
#include "engine/res/sprite_frame_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/base/ref.h"
#include "engine/res/file_utils.h"
#include "engine/res/image.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/texture2d.h"
#include "engine/res/texture_cache.h"
#include "res_test_env.h"

using namespace engine;

namespace {

// Searches the fixtures first and the scratch directory second, so a file a test writes is found
// by its bare name unless a fixture has the same name.
class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::reset();
        FileUtils::getInstance()->addSearchPath(res_test::fixturesDir());
        FileUtils::getInstance()->addSearchPath(dir.path());
    }
    // Frames go before textures because a frame keeps its texture alive. The pool is cleared after
    // both, and the scratch directory is deleted last, as a member.
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeAll();
        TextureCache::getInstance()->removeAllTextures();
        AutoreleasePool::getInstance().clear();
        FileUtils::reset();
    }

    res_test::TempDir dir;
};

// The texel a displayed pixel of the frame samples: (dx, dy) counted from the bottom-left, y up,
// mapped through the frame's corner UVs at the pixel centre.
std::array<unsigned char, 4> sampleDisplayed(const SpriteFrame* frame, int dx, int dy) {
    // The corners come in the order bottom-left, bottom-right, top-left, top-right, as the
    // interpolation below uses them. A turned frame differs just in its corner values, so the same
    // arithmetic serves both kinds.
    Vec2 uv[4];
    frame->getUVs(uv);
    // The half pixel aims at pixel centres, away from texel borders where rounding could pick a
    // neighbour. For a frame 2 wide, dx 0 and 1 give 0.25 and 0.75.
    float s = (dx + 0.5f) / frame->getRect().size.width;
    float t = (dy + 0.5f) / frame->getRect().size.height;
    Vec2 bottom = uv[0] + (uv[1] - uv[0]) * s;
    Vec2 top = uv[2] + (uv[3] - uv[2]) * s;
    // Interpolates along the bottom and top edges first and then between the two results, which
    // also holds when the frame's x axis runs along the texture's y axis.
    Vec2 at = bottom + (top - bottom) * t;
    const Texture2D* texture = frame->getTexture();
    // UVs run from 0 to 1 over the whole texture. On one 8 pixels wide, 0.3125 becomes 2.5 and the
    // floor selects column 2.
    int x = int(std::floor(at.x * texture->getPixelsWide()));
    int y = int(std::floor(at.y * texture->getPixelsHigh()));
    const unsigned char* p = &texture->pixels()[(size_t(y) * texture->getPixelsWide() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The fixture picture: pixel (px, py) from the top-left has colour (10 + 40 px, 10 + 40 py, 200).
std::array<unsigned char, 4> pictureColour(int px, int py) {
    // The colour encodes the position, so a flip, a turn or a shift by one pixel shows up as a
    // wrong value. Pixel (1, 2) is (50, 90, 200, 255).
    return {static_cast<unsigned char>(10 + px * 40), static_cast<unsigned char>(10 + py * 40), 200, 255};
}

TEST_F(SpriteFrameCacheTest, AtlasFramesShowThePictureUprightWhetherStoredTurnedOrNot) {
    // Starts before the atlas is loaded, because the line about its broken entry is checked at the
    // end of the test.
    res_test::LogCapture log;
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("atlas.plist"));

    for (const char* name : {"plain.png", "turned.png"}) {
        SCOPED_TRACE(name);
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getName(), name);
        // Both frames report the upright size, 2 wide and 3 high, although the turned one lies on
        // its side in the atlas.
        EXPECT_EQ(frame->getRect().size, Size(2, 3));
        for (int dy = 0; dy < 3; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                // dy counts from the bottom and picture rows from the top, so with 3 rows dy 0
                // must show row 2.
                EXPECT_EQ(sampleDisplayed(frame, dx, dy), pictureColour(dx, 2 - dy)) << dx << "," << dy;
            }
        }
    }

    SpriteFrame* turned = SpriteFrameCache::getInstance()->getSpriteFrameByName("turned.png");
    EXPECT_TRUE(turned->isRotated());
    EXPECT_EQ(turned->getRect(), Rect(4, 0, 2, 3));
    EXPECT_EQ(turned->getOffset(), Vec2(1, -1));
    EXPECT_EQ(turned->getOriginalSize(), Size(4, 5));
    // The trim origin is the bottom-left of the trimmed part inside the untrimmed picture: half
    // the removed size plus the offset. Here x is (4 - 2) / 2 + 1 = 2 and y is (5 - 3) / 2 - 1 =
    // 0.
    EXPECT_EQ(turned->getTrimOrigin(), Vec2(2, 0));
    SpriteFrame* plain = SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png");
    EXPECT_FALSE(plain->isRotated());
    EXPECT_EQ(plain->getTrimOrigin(), Vec2(0, 0));
    // Frames of one atlas share a single texture object; this compares pointers, not pixels.
    EXPECT_EQ(plain->getTexture(), turned->getTexture());

    // The entry without "frame" is skipped and named in the one line about it.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("broken.png"), nullptr);
    // The bad entry costs one line and does not make the load fail: the call above returned true
    // and the other frames are usable.
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_NE(log.lines()[0].find("broken.png"), std::string::npos) << log.lines()[0];
}

TEST_F(SpriteFrameCacheTest, FormatThreeEntriesAndTheirAliasesAreRead) {
    // This layout uses other key names than the "frame", "offset" and "sourceSize" of the entries
    // in the broken-atlas test, and it adds a list of aliases.
    const char* plist = R"(<?xml version="1.0"?><plist><dict>
      <key>frames</key><dict>
        <key>hero.png</key><dict>
          <key>aliases</key><array><string>hero_alias.png</string></array>
          <key>spriteOffset</key><string>{0.5,0}</string>
          <key>spriteSize</key><string>{3,2}</string>
          <key>spriteSourceSize</key><string>{4,2}</string>
          <key>textureRect</key><string>{{4,0},{3,2}}</string>
          <key>textureRotated</key><false/>
        </dict>
      </dict>
      <key>metadata</key><dict><key>format</key><integer>3</integer>
        <key>textureFileName</key><string>atlas.png</string></dict>
    </dict></plist>)";
    // No atlas.png is written next to this plist path, so the texture has to be found through the
    // fixtures search path.
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithString(plist, dir.path() + "hero.plist"));
    SpriteFrame* hero = SpriteFrameCache::getInstance()->getSpriteFrameByName("hero.png");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getRect(), Rect(4, 0, 3, 2));
    EXPECT_EQ(hero->getOffset(), Vec2(0.5f, 0));
    EXPECT_EQ(hero->getOriginalSize(), Size(4, 2));
    // An alias gives the same frame object, not an equal copy.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_alias.png"), hero);
}

TEST_F(SpriteFrameCacheTest, BrokenAtlasesAddNothingAndLogOneLine) {
    dir.write("bad.png", "not a png");
    // Wraps a value for the "frames" key and a texture name into a complete plist, so that a case
    // can break one part and leave the rest well formed.
    auto atlas = [](const std::string& frames, const std::string& texture) {
        return "<plist><dict><key>frames</key>" + frames +
               "<key>metadata</key><dict><key>textureFileName</key><string>" + texture +
               "</string></dict></dict></plist>";
    };
    // One valid frame called a.png, used by the cases whose fault lies elsewhere. Cutting the
    // finished text to 60 characters ends it inside the tag that follows the entry's opening dict.
    const std::string goodFrames =
        "<dict><key>a.png</key><dict><key>frame</key><string>{{0,0},{2,3}}</string>"
        "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{2,3}</string></dict></dict>";
    // The faults range from the text itself to a single frame. In the outside case the frame
    // starts at x = 7 and is 2 wide, so it would end at 9 in a texture 8 wide.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not xml", "frames: a.png"},
        {"cut short", atlas(goodFrames, "atlas.png").substr(0, 60)},
        {"no frames key", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        {"frames not a dict", atlas("<string>x</string>", "atlas.png")},
        {"missing texture", atlas(goodFrames, "nowhere.png")},
        {"texture not a png", atlas(goodFrames, "bad.png")},
        {"every frame lacks keys",
         atlas("<dict><key>a.png</key><dict><key>frame</key><string>{{0,0},{2,3}}</string></dict></dict>",
               "atlas.png")},
        {"frame outside the texture",
         atlas("<dict><key>a.png</key><dict><key>frame</key><string>{{7,7},{2,3}}</string>"
               "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{2,3}</string></dict></dict>",
               "atlas.png")},
        {"mismatched tags", "<plist><dict><key>frames</key><dict></array></dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        res_test::LogCapture log;
        EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithString(c.text, dir.path() + "x.plist"));
        // The cases that describe a frame call it a.png, so this shows that nothing was added
        // before the failure was noticed. It also means no cleanup is needed between the cases.
        EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"), nullptr);
        // The count includes whatever the texture loading logs, so a missing or undecodable
        // picture must not be reported a second time by the atlas code.
        EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    }

    res_test::LogCapture log;
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("absent.plist"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
}

TEST_F(SpriteFrameCacheTest, APictureWithoutAFrameBecomesAWholeFileFrameOnce) {
    SpriteFrame* whole = SpriteFrameCache::getInstance()->frameForPicture("tiny.png");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getName(), "tiny.png");
    // The frame covers the whole 16 by 8 picture, with no trimming and no turn.
    EXPECT_EQ(whole->getRect(), Rect(0, 0, 16, 8));
    EXPECT_EQ(whole->getOriginalSize(), Size(16, 8));
    EXPECT_FALSE(whole->isRotated());
    // The second request returns the same pointer, so the frame made for a picture is kept under
    // its name.
    EXPECT_EQ(SpriteFrameCache::getInstance()->frameForPicture("tiny.png"), whole);

    // A cached atlas frame of the name wins over the file.
    res_test::LogCapture quiet;  // the fixture's deliberately broken entry
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("atlas.plist"));
    SpriteFrame* plain = SpriteFrameCache::getInstance()->frameForPicture("plain.png");
    ASSERT_NE(plain, nullptr);
    // The size shows that the 2 by 3 atlas frame was returned and not a frame made from a whole
    // file.
    EXPECT_EQ(plain->getRect().size, Size(2, 3));
}

TEST_F(SpriteFrameCacheTest, AMissingPictureGivesNullAfterExactlyOneLogLine) {
    res_test::LogCapture log;
    EXPECT_EQ(SpriteFrameCache::getInstance()->frameForPicture("ghost.png"), nullptr);
    // The request passes through the frame cache and the texture cache, yet the failure is logged
    // once, with the prefix checked below.
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_EQ(log.lines()[0].rfind("TEXTURE: cannot load ghost.png", 0), 0u) << log.lines()[0];
}

TEST_F(SpriteFrameCacheTest, TheSameFileUnderTwoNamesIsOneTexture) {
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* byName = cache->addImage("atlas.png");
    ASSERT_NE(byName, nullptr);
    // A bare name and the full path of the same file must lead to one entry, so the cache has to
    // compare resolved paths. The size of 1 below confirms it.
    EXPECT_EQ(cache->addImage(res_test::fixturesDir() + "atlas.png"), byName);
    EXPECT_EQ(cache->getTextureForKey("atlas.png"), byName);
    EXPECT_EQ(byName->getPath(), res_test::fixturesDir() + "atlas.png");
    EXPECT_EQ(cache->size(), 1u);

    // A frame keeps its texture alive after the cache lets go.
    SpriteFrame* frame = SpriteFrame::create(byName, Rect(0, 0, 2, 2));
    // This reference keeps the frame alive until the release at the end, whatever the caches let
    // go of in between.
    frame->retain();
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureForKey("atlas.png"), nullptr);
    EXPECT_EQ(frame->getTexture()->getPixelsWide(), 8);
    SpriteFrame* copy = frame->clone();
    // A clone shares the texture instead of copying the pixels, and this still works once the
    // cache has forgotten the texture.
    EXPECT_EQ(copy->getTexture(), frame->getTexture());
    // Balances the retain above. The clone was never retained here, so it gets no release.
    frame->release();
}

TEST_F(SpriteFrameCacheTest, PurgingUnusedKeepsWhatSomethingElseHolds) {
    const char* plist = R"(<plist><dict><key>frames</key><dict>
        <key>held.png</key><dict><key>textureRect</key><string>{{0,0},{2,3}}</string>
          <key>spriteOffset</key><string>{0,0}</string><key>spriteSourceSize</key><string>{2,3}</string>
          <key>aliases</key><array><string>held_too.png</string></array></dict>
        <key>loose.png</key><dict><key>textureRect</key><string>{{4,0},{2,3}}</string>
          <key>spriteOffset</key><string>{0,0}</string><key>spriteSourceSize</key><string>{2,3}</string>
          <key>aliases</key><array><string>loose_too.png</string></array></dict>
      </dict><key>metadata</key><dict><key>textureFileName</key><string>atlas.png</string></dict></dict></plist>)";
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames->addSpriteFramesWithString(plist, dir.path() + "p.plist"));
    // Adds a third frame, made from a whole file, which nothing outside the caches holds.
    ASSERT_NE(frames->frameForPicture("tiny.png"), nullptr);
    SpriteFrame* held = frames->getSpriteFrameByName("held.png");
    // Has to come before the pool is cleared and the purge runs, since it is the outside reference
    // that marks this frame as used.
    held->retain();                          // as a sprite would
    // References still waiting in the pool would make the loose frames look held, so they are
    // dropped before the purge.
    AutoreleasePool::getInstance().clear();  // as at the end of a frame

    frames->removeUnusedSpriteFrames();
    EXPECT_EQ(frames->getSpriteFrameByName("held.png"), held);
    // A frame has one use state for its names together: an outside holder keeps the alias too,
    // while having two names does not count as being held.
    EXPECT_EQ(frames->getSpriteFrameByName("held_too.png"), held);
    EXPECT_EQ(frames->getSpriteFrameByName("loose.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("loose_too.png"), nullptr) << "every name of a loose frame goes";
    EXPECT_EQ(frames->getSpriteFrameByName("tiny.png"), nullptr);

    // Runs after the frame purge, because frames hold their textures. With the tiny.png frame gone
    // its texture is unused, while the held frame still needs atlas.png.
    TextureCache::getInstance()->removeUnusedTextures();
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("atlas.png"), nullptr) << "the held frame uses it";
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("tiny.png"), nullptr);
    // Balances the retain, so TearDown can let the frame and its texture go.
    held->release();
}

}  // namespace
