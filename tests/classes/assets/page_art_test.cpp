// Art of the ready and game-over pages. The coin total is anchored at its right end 120 points from
// the right of the screen, its flower icon at its right end 60 points from it, both at scale 1
// once the drop has settled: the art and the font's metrics must keep the two apart for any total.
// The exploration page's beam is faded in over the page, so it must fade out before its borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/res/bmfont.h"
#include "engine/res/image.h"

namespace {

const std::string kResources = WALLHOPPERS_RESOURCES_DIR;
constexpr float kTotalRight = -120;  // from the screen's right edge
constexpr float kIconRight = -60;
constexpr unsigned char kSeen = 32;  // alpha that shows on screen
constexpr float kMinGap = 3;

bool decode(const std::string& path, engine::Image* image) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    return !bytes.empty() && image->decode(bytes.data(), bytes.size(), error);
}

unsigned char alphaAt(const engine::Image& image, int x, int y) {
    return image.getData()[(size_t(y) * image.getWidth() + x) * 4 + 3];
}

TEST(CoinTotalArt, TheTotalsInkEndsBeforeTheFlowerIconsInkBegins) {
    engine::Image flower, page;
    ASSERT_TRUE(decode(kResources + "/res/flower_1.png", &flower));
    ASSERT_TRUE(decode(kResources + "/fonts/font_1_1.png", &page));
    std::ifstream fnt(kResources + "/fonts/font_1_1.fnt");
    std::string text((std::istreambuf_iterator<char>(fnt)), std::istreambuf_iterator<char>());
    engine::BMFontConfiguration* font =
        engine::BMFontConfiguration::createWithString(text, kResources + "/fonts/font_1_1.fnt");
    ASSERT_NE(font, nullptr);

    // The icon's leftmost seen column, relative to the screen's right edge.
    int iconInk = flower.getWidth();
    for (int x = 0; x < flower.getWidth() && iconInk == flower.getWidth(); ++x) {
        for (int y = 0; y < flower.getHeight(); ++y) {
            if (alphaAt(flower, x, y) >= kSeen) {
                iconInk = x;
                break;
            }
        }
    }
    float iconLeft = kIconRight - flower.getWidth() + iconInk;

    for (const char* total : {"0", "1", "7", "10", "1234567", "2147483647", "-5"}) {
        SCOPED_TRACE(total);
        engine::Size box;
        std::vector<engine::GlyphQuad> quads = font->layoutText(total, engine::TextHAlignment::LEFT, 0, &box);
        ASSERT_FALSE(quads.empty());
        // The rightmost seen column of any glyph, in the label's box.
        float inkRight = -1e9f;
        for (const engine::GlyphQuad& quad : quads) {
            for (int x = 0; x < int(quad.source.size.width); ++x) {
                for (int y = 0; y < int(quad.source.size.height); ++y) {
                    if (alphaAt(page, int(quad.source.origin.x) + x, int(quad.source.origin.y) + y) >= kSeen) {
                        inkRight = std::max(inkRight, quad.dest.origin.x + x + 1);
                        break;
                    }
                }
            }
        }
        float totalInkRight = kTotalRight - box.width + inkRight;
        EXPECT_LE(totalInkRight + kMinGap, iconLeft)
            << "the total's ink ends at " << totalInkRight << ", the icon's begins at " << iconLeft;
    }
    engine::AutoreleasePool::getInstance().clear();
}

TEST(PageLightArt, TheBeamFadesToNothingBeforeEveryBorder) {
    for (const char* name : {"light3.png"}) {
        SCOPED_TRACE(name);
        engine::Image light;
        ASSERT_TRUE(decode(kResources + "/res/" + name, &light));
        int w = light.getWidth(), h = light.getHeight();
        int strongest = 0;
        for (int x = 0; x < w; ++x)
            strongest = std::max({strongest, int(alphaAt(light, x, 0)), int(alphaAt(light, x, h - 1))});
        for (int y = 0; y < h; ++y)
            strongest = std::max({strongest, int(alphaAt(light, 0, y)), int(alphaAt(light, w - 1, y))});
        EXPECT_LE(strongest, 2) << "a hard edge where the picture ends";
        EXPECT_GE(alphaAt(light, w / 2, h / 2), 40) << "the light itself is still there";
    }
}

}  // namespace
