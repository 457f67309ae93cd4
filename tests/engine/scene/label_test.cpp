// Label: its size comes from the bitmap font's layout, and its glyphs are drawn tinted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/base/log.h"
#include "engine/res/bmfont.h"
#include "engine/res/image.h"
#include "engine/res/texture_cache.h"
#include "engine/scene/label.h"
#include "scene_test_env.h"

namespace {

using engine::Label;
using engine::Size;

// A font with 'A' (6 wide, advance 7), 'V' (offset 1, 6 wide, advance 7), a kerning of -2 for "AV",
// 10-point lines, and a 16 x 8 page written beside it.
class LabelTest : public scene_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("wh_label_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before any test loads it.
        std::ofstream(dir_ / "t.fnt") << "info face=\"T\" size=8\n"
                                         "common lineHeight=10 base=8 scaleW=16 scaleH=8 pages=1\n"
                                         "page id=0 file=\"t.png\"\n"
                                         "chars count=2\n"
                                         "char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=1 xadvance=7 page=0\n"
                                         "char id=86 x=6 y=0 width=6 height=8 xoffset=1 yoffset=1 xadvance=7 page=0\n"
                                         "kernings count=1\n"
                                         "kerning first=65 second=86 amount=-2\n";
        std::vector<unsigned char> pixels(16 * 8 * 4, 255);
        auto* image = new engine::Image();
        image->initWithRawData(pixels.data(), 16, 8);
        image->saveToPNG((dir_ / "t.png").string());
        // The image was made with new and never put in the autorelease pool, so its one reference
        // is dropped by hand once the page is saved.
        image->release();
        font_ = (dir_ / "t.fnt").string();
    }
    void TearDown() override {
        // Every test in this process writes its font to the same path, so a cached font or texture
        // left here could be served to the next test in place of the new files.
        engine::BMFontConfiguration::purgeCachedData();
        engine::TextureCache::getInstance()->removeAllTextures();
        std::filesystem::remove_all(dir_);
        EngineTest::TearDown();
    }
    std::filesystem::path dir_;
    std::string font_;
};

TEST_F(LabelTest, TakesItsSizeFromTheLayout) {
    Label* label = Label::createWithBMFont(font_, "AV");
    ASSERT_NE(label, nullptr);
    // A at 0..6, pen 7, kerning -2, V drawn from 6 to 12.
    EXPECT_EQ(label->getContentSize(), Size(12, 10));
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));

    label->setString("AV\nA");
    // The width is that of the wider line, 12 against 6 for the single A, and the height is two
    // lines of 10.
    EXPECT_EQ(label->getContentSize(), Size(12, 20));
    // The line break takes up one of the four characters but gives no glyph.
    EXPECT_EQ(label->getGlyphCount(), 3u);
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
}

TEST_F(LabelTest, DrawsOneTintedQuadPerGlyph) {
    engine::Scene* scene = runScene();
    Label* label = Label::createWithBMFont(font_, "AVA");
    label->setColor(engine::Color3B(72, 38, 26));
    label->setOpacity(200);
    // Puts the label's left edge at its position. With the default centre anchor the 18-point text
    // would start at 100 - 9 = 91.
    label->setAnchorPoint(engine::Vec2(0, 0));
    label->setPosition(100, 50);
    scene->addChild(label);

    engine::render::CommandList list;
    director()->buildCommandList(list);
    // The scene itself adds no command, so the three quads are the three glyphs; the check must
    // pass before the first one is read.
    ASSERT_EQ(list.size(), 3u);
    const auto& first = list.commands[0].quad;
    EXPECT_NE(first.texture, nullptr);
    EXPECT_EQ(first.v[0].r, 72);
    EXPECT_EQ(first.v[0].b, 26);
    // Opacity travels in the alpha alone: red stays 72, where a premultiplied colour would have
    // about 72 x 200 / 255 = 56.
    EXPECT_EQ(first.v[0].a, 200);
    // The first glyph's left edge sits at the label's left edge.
    EXPECT_FLOAT_EQ(first.v[0].x, 100);
    // The quad is as wide as the glyph's 6-point image, not its advance of 7.
    EXPECT_FLOAT_EQ(first.v[1].x - first.v[0].x, 6);
}

TEST_F(LabelTest, AMissingFontGivesAnEmptyLabel) {
    engine::setLogToStderr(false);
    Label* label = Label::createWithBMFont("no_such_font.fnt", "AV");
    // Logging is turned back on before the assertion, because a failed ASSERT returns at once and
    // would leave it off for later tests.
    engine::setLogToStderr(true);
    ASSERT_NE(label, nullptr);
    // The text is kept even though there is no font to lay it out with, and only the size falls to
    // zero.
    EXPECT_EQ(label->getString(), "AV");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
}

}  // namespace
