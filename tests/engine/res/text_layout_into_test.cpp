// layoutTextInto: the in-place form gives exactly layoutText's quads and box, for one line (its own
// path) and for the wrapped and multi-line texts it hands on, and reuses its storage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/res/bmfont.h"
#include "engine/res/file_utils.h"
#include "engine/res/texture_cache.h"
#include "res_test_env.h"

using namespace engine;

namespace {

// Lays out each sample text twice in each alignment, once through layoutText and once into a
// single vector shared by all the cases, and compares the boxes and the quads. Because that vector
// still holds the previous case's quads, leftovers from a longer text would show up as a wrong
// count. A second part then checks that short texts written one after another leave the vector's
// buffer where it is. The font, texture and file services are process-wide, so the test resets the
// file lookup first and empties them all at the end.
TEST(TextLayoutInto, MatchesTheGeneralLayoutAndKeepsItsStorage) {
    FileUtils::reset();
    FileUtils::getInstance()->addSearchPath(res_test::fixturesDir());
    BMFontConfiguration* font = BMFontConfiguration::create("tiny.fnt");
    ASSERT_NE(font, nullptr);
    struct Case {
        std::string text;
        float maxWidth;
    };
    // "A\xC3" ends in the first byte of a two-byte UTF-8 sequence, so the decoder meets a cut-off
    // character. The euro sign's literal is split before "A" because a hex escape takes in every
    // hex digit that follows, and A is one.
    const std::vector<Case> cases = {{"", 0},
                                     {"A", 0},
                                     {"AV", 0},
                                     {"VA iA", 0},
                                     {"  A ", 0},
                                     {"?#", 0},
                                     {"A\xC3", 0},
                                     {"\xE2\x82\xAC"
                                      "A",
                                      0},
                                     {"AV\nVA", 0},
                                     {"AV AV", 9},
                                     {"A V i A", 12}};
    std::vector<GlyphQuad> out;
    for (const Case& c : cases) {
        for (auto align : {TextHAlignment::LEFT, TextHAlignment::CENTER, TextHAlignment::RIGHT}) {
            SCOPED_TRACE("'" + c.text + "' width " + std::to_string(c.maxWidth));
            // The two boxes start out different, so a call that leaves its box unwritten fails the
            // comparison instead of matching by chance.
            Size expectedSize(-1, -1), size(-2, -2);
            std::vector<GlyphQuad> expected = font->layoutText(c.text, align, c.maxWidth, &expectedSize);
            font->layoutTextInto(c.text, align, c.maxWidth, out, &size);
            EXPECT_EQ(size.width, expectedSize.width);
            EXPECT_EQ(size.height, expectedSize.height);
            // Stops here on a mismatch, since the loop below indexes expected by the size of out.
            ASSERT_EQ(out.size(), expected.size());
            for (size_t i = 0; i < out.size(); ++i) {
                EXPECT_EQ(out[i].codepoint, expected[i].codepoint);
                EXPECT_EQ(out[i].source.origin, expected[i].source.origin);
                EXPECT_EQ(out[i].dest.origin, expected[i].dest.origin);
                EXPECT_EQ(out[i].dest.size.width, expected[i].dest.size.width);
            }
        }
    }
    // A score counting up keeps one buffer.
    font->layoutTextInto("1", TextHAlignment::LEFT, 0, out, nullptr);
    // The pointer stays the same only while each result fits the capacity the vector already has.
    const GlyphQuad* storage = out.data();
    for (const char* text : {"AV", "AVA", "AVAV", "A"}) {
        font->layoutTextInto(text, TextHAlignment::LEFT, 0, out, nullptr);
        EXPECT_EQ(out.data(), storage) << text;
    }
    BMFontConfiguration::purgeCachedData();
    TextureCache::getInstance()->removeAllTextures();
    AutoreleasePool::getInstance().clear();
    FileUtils::reset();
}

}  // namespace
