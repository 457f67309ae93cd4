// Bitmap fonts: the .fnt reader (kerning, bad lines) and the text layout (sizes, alignment, wrapping).
#include "engine/res/bmfont.h"

#include <gtest/gtest.h>

#include "engine/base/ref.h"
#include "engine/res/file_utils.h"
#include "engine/res/texture2d.h"
#include "engine/res/texture_cache.h"
#include "res_test_env.h"

using namespace engine;

namespace {

// tiny.fnt: line height 10; 'A' and 'V' 6 wide advancing 7 (V drawn 1 to the right), 'i' 2 wide at
// xoffset 1 advancing 4, space advancing 3; kerning A then V is -2. Every glyph sits 1 below the top.
class BMFontTest : public ::testing::Test {
protected:
    // The fixtures folder becomes a search path before the font is created, because "tiny.fnt" is
    // a bare name. A fatal failure in SetUp makes googletest skip the test body, so the tests can
    // use the font without checking it again.
    void SetUp() override {
        FileUtils::reset();
        FileUtils::getInstance()->addSearchPath(res_test::fixturesDir());
        font = BMFontConfiguration::create("tiny.fnt");
        ASSERT_NE(font, nullptr);
    }
    // Empties the font cache, then the texture cache, then the pool, so that fonts and pictures
    // loaded by one test do not satisfy lookups in the next one.
    void TearDown() override {
        BMFontConfiguration::purgeCachedData();
        TextureCache::getInstance()->removeAllTextures();
        AutoreleasePool::getInstance().clear();
        FileUtils::reset();
    }

    // The size starts at (-1, -1), which no expected size equals. If the layout left it unwritten,
    // even the empty text, expected to be 0 by 0, would fail.
    Size sizeOf(const std::string& text, TextHAlignment align = TextHAlignment::LEFT, float maxWidth = 0) {
        Size size(-1, -1);
        font->layoutText(text, align, maxWidth, &size);
        return size;
    }

    // Held without a retain, so a test must not purge the font cache or clear the pool while it
    // still needs the font.
    BMFontConfiguration* font = nullptr;
};

TEST_F(BMFontTest, ReadsMetricsGlyphsKerningAndThePagePicture) {
    EXPECT_EQ(font->lineHeight, 10);
    EXPECT_EQ(font->base, 8);
    EXPECT_EQ(font->glyphCount(), 4u);
    const BMFontConfiguration::Glyph* v = font->glyph('V');
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x, 6);
    EXPECT_EQ(v->xoffset, 1);
    EXPECT_EQ(v->xadvance, 7);
    EXPECT_EQ(font->glyph('Z'), nullptr);
    EXPECT_EQ(font->kerning('A', 'V'), -2);
    // Kerning belongs to an ordered pair: the reverse order has no entry and gives 0.
    EXPECT_EQ(font->kerning('V', 'A'), 0);

    Texture2D* page = font->getTexture();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getContentSize(), Size(16, 8));
    EXPECT_EQ(BMFontConfiguration::create("tiny.fnt"), font) << "cached per file";
}

TEST_F(BMFontTest, LayoutSizeFollowsAdvancesKerningLinesAndSkipsUnknownCharacters) {
    // A maxWidth of 0 means no wrapping; otherwise the box takes that width even when the text is
    // narrower. "AV AV" needs 12 + 3 + 12 = 27, so at 14 it becomes two lines and at 100 it stays
    // one. In "AVAV" at 8, one glyph (7) fits but two (12) do not, so each glyph gets its own
    // line: 4 * 10 = 40 high.
    struct Case {
        const char* text;
        float maxWidth;
        Size size;
    } cases[] = {
        {"", 0, {0, 0}},
        {"A", 0, {7, 10}},            // the advance is wider than the glyph
        {"AV", 0, {12, 10}},          // 7 - 2 kerning + 7 (V's right edge 5 + 1 + 6 = 12 too)
        {"VA", 0, {14, 10}},          // no kerning that way round
        {"A V", 0, {17, 10}},         // the space breaks the kerning pair
        {"A?V", 0, {12, 10}},         // '?' is not in the font: skipped, A and V still kern
        {"A\xC3\xA9V", 0, {12, 10}},  // an unknown two-byte character
        {"A\xFFV", 0, {12, 10}},      // invalid UTF-8
        {"AV\ni", 0, {12, 20}},
        {"\n", 0, {0, 20}},
        {"AV AV", 14, {14, 20}},  // wraps at the space, the box is the maximum width
        {"AV AV", 100, {100, 10}},
        {"AVAV", 8, {8, 40}},  // one word wider than the box breaks inside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sizeOf(c.text, TextHAlignment::LEFT, c.maxWidth), c.size);
    }
}

TEST_F(BMFontTest, GlyphsArePlacedYUpFromTheirSourceRectsAndAligned) {
    Size size;
    // The origin is the bottom-left of the box, so a glyph's y is its line top minus yoffset minus
    // height. The first line gives 20 - 1 - 8 = 11 and the second 10 - 1 - 8 = 1.
    std::vector<GlyphQuad> quads = font->layoutText("AV\ni", TextHAlignment::LEFT, 0, &size);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].source, Rect(0, 0, 6, 8));
    EXPECT_EQ(quads[0].dest, Rect(0, 11, 6, 8));  // box top 20, 1 below it, 8 high
    EXPECT_EQ(quads[1].dest, Rect(6, 11, 6, 8));  // pen 7 - 2, xoffset 1
    EXPECT_EQ(quads[2].source, Rect(12, 0, 2, 8));
    EXPECT_EQ(quads[2].dest, Rect(1, 1, 2, 8));  // second line

    struct Case {
        TextHAlignment align;
        float iLeft;
    } cases[] = {{TextHAlignment::LEFT, 1}, {TextHAlignment::CENTER, 5}, {TextHAlignment::RIGHT, 9}};
    for (const Case& c : cases) {
        quads = font->layoutText("AV\ni", c.align, 0, &size);
        ASSERT_EQ(quads.size(), 3u);
        EXPECT_EQ(quads[0].dest.origin.x, 0) << "the widest line fills the box";
        // The spare width is 12 - 4 = 8. Left adds none of it, centre adds half and right adds the
        // whole, each plus the xoffset of 1: 1, 5 and 9.
        EXPECT_EQ(quads[2].dest.origin.x, c.iLeft) << int(c.align);  // line 4 wide in a box of 12
    }

    // Spaces advance without a quad.
    quads = font->layoutText("A V", TextHAlignment::LEFT, 0, &size);
    ASSERT_EQ(quads.size(), 2u);
    // A advances 7, the space 3, and V has xoffset 1, which makes 11. With the kerning applied it
    // would be 9.
    EXPECT_EQ(quads[1].dest.origin.x, 11);
}

TEST_F(BMFontTest, BadLinesAreSkippedWithOneLogLine) {
    const char* text =
        "common lineHeight=12 base=9\n"
        "page id=0 file=\"p.png\"\n"
        "char id=65 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=6\n"
        "char id=66 x=zz y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=6\n"
        "char id=67 x=0 y=0 width=-5 height=5 xoffset=0 yoffset=0 xadvance=6\n"
        "char id=68 x=0 y=0 width=5\n"
        "char id=69 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=6 junk\n"
        "kerning first=65 second=\n"
        "char id=70 x=\"0 y=0\n"
        "\x01\x02\x03\n";
    res_test::LogCapture log;
    BMFontConfiguration* parsed = BMFontConfiguration::createWithString(text, "/fonts/bad.fnt");
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->lineHeight, 12);
    EXPECT_EQ(parsed->glyphCount(), 1u);
    EXPECT_NE(parsed->glyph('A'), nullptr);
    // The kerning line with an empty second value is dropped whole, not stored as a pair with
    // character 0.
    EXPECT_EQ(parsed->kerningCount(), 0u);
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_EQ(log.lines()[0], "FONT: /fonts/bad.fnt: skipped 7 bad line(s), first at line 4");
}

TEST_F(BMFontTest, UnusableFontsGiveNullAndOneLogLine) {
    // The text is a std::string because the binary case holds zero bytes. Its explicit length of
    // 16 keeps what follows the first of them.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no common line", "char id=65 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=6\n"},
        {"no char", "common lineHeight=12 base=9\npage id=0 file=\"p.png\"\n"},
        {"zero line height",
         "common lineHeight=0 base=0\nchar id=65 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=6\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case starts its count from zero, so one case's line cannot hide a
        // missing line in the next.
        res_test::LogCapture log;
        EXPECT_EQ(BMFontConfiguration::createWithString(c.text, "x.fnt"), nullptr);
        EXPECT_EQ(log.lines().size(), 1u) << log.joined();
        // rfind with position 0 can match only at the start, so this compares the prefix and
        // leaves the rest of the message free.
        EXPECT_EQ(log.lines().front().rfind("FONT: x.fnt is not a usable font", 0), 0u) << log.joined();
    }

    res_test::LogCapture log;
    EXPECT_EQ(BMFontConfiguration::create("absent.fnt"), nullptr);
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    // The free function takes a null font and a null size pointer and returns no quads.
    EXPECT_EQ(layoutText(nullptr, "AV", TextHAlignment::LEFT, 0, nullptr).size(), 0u);
}

TEST_F(BMFontTest, AMissingPagePictureLogsOnceAndLayoutStillWorks) {
    // The capture covers the parse as well as both getTexture calls, so the single line expected
    // below is the total for the three.
    res_test::LogCapture log;
    BMFontConfiguration* parsed = BMFontConfiguration::createWithString(
        "common lineHeight=12 base=9\npage id=0 file=\"missing.png\"\n"
        "char id=65 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=6\n",
        "/nowhere/m.fnt");
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->getTexture(), nullptr);
    // Asking again for the failed picture gives null again without a second log line.
    EXPECT_EQ(parsed->getTexture(), nullptr);
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    Size size;
    // Layout needs just the metrics: two advances of 6 give a width of 12, and one line is 12
    // high.
    EXPECT_EQ(parsed->layoutText("AA", TextHAlignment::LEFT, 0, &size).size(), 2u);
    EXPECT_EQ(size, Size(12, 12));
}

}  // namespace
