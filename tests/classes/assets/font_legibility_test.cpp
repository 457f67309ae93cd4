// Every text the game shows, as its screens build it, drawn through the game's own bitmap font and
// read back by a real recogniser (tesseract): each must read as written. The glyphs those texts use
// must also differ from one another: a character that looks like another reads as it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/LoadLayer.h"
#include "classes/obstacles/shaft_fixture.h"
#include "engine/base/ref.h"
#include "engine/res/bmfont.h"
#include "engine/res/file_utils.h"
#include "engine/res/image.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "obstacles/BlockGold.h"
#include "ui/CListView.h"
#include "ui/ShopLayer.h"

using namespace engine;

namespace {

constexpr int kScale = 3;    // the rendering's pixels per font pixel
constexpr int kMargin = 16;  // font pixels of white around the text
// Two glyphs whose ink differs by fewer pixels than this (summed coverage, at the pen and the
// baseline they share in a line) are one shape to a reader; the undotted "i" and the "l" differed by 1.
constexpr float kMinInkDifference = 10;

struct Shown {
    std::string text, font;
    bool operator<(const Shown& other) const { return std::tie(font, text) < std::tie(other.font, other.text); }
};

void collectLabels(Node* root, std::set<Shown>& out) {
    if (!root) return;
    if (auto* label = dynamic_cast<Label*>(root)) {
        if (!label->getString().empty()) out.insert({label->getString(), label->getBMFontFilePath()});
    }
    for (Node* child : root->getChildren()) collectLabels(child, out);
}

std::vector<uint32_t> codepoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// A font as the labels get it (the cached configuration of its full path) and its page picture.
struct LoadedFont {
    BMFontConfiguration* config = nullptr;
    Image page;
};

bool loadFont(const std::string& fnt, LoadedFont* out) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(fnt);
    out->config = BMFontConfiguration::create(path);
    if (!out->config) return false;
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    std::string error;
    return out->page.load(dir + out->config->getPageFile(), error);
}

float alphaAt(const Image& page, int x, int y) {
    if (x < 0 || y < 0 || x >= page.getWidth() || y >= page.getHeight()) return 0;
    return page.getData()[(size_t(y) * page.getWidth() + x) * 4 + 3] / 255.0f;
}

// Coverage (0 to 1) of one line of text, row 0 at the top, font pixels, kMargin around the ink.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> a;
    float at(int x, int y) const { return x < 0 || y < 0 || x >= width || y >= height ? 0 : a[size_t(y) * width + x]; }
};

Coverage cover(const LoadedFont& font, const std::string& text) {
    Size box;
    std::vector<GlyphQuad> quads = font.config->layoutText(text, TextHAlignment::LEFT, 0, &box);
    float left = 0, right = box.width, bottom = 0, top = box.height;
    for (const GlyphQuad& q : quads) {
        left = std::min(left, q.dest.origin.x);
        right = std::max(right, q.dest.origin.x + q.dest.size.width);
        bottom = std::min(bottom, q.dest.origin.y);
        top = std::max(top, q.dest.origin.y + q.dest.size.height);
    }
    Coverage c;
    c.width = int(std::ceil(right - left)) + 2 * kMargin;
    c.height = int(std::ceil(top - bottom)) + 2 * kMargin;
    c.a.assign(size_t(c.width) * c.height, 0);
    for (const GlyphQuad& q : quads) {
        int x0 = int(q.dest.origin.x - left) + kMargin;
        int y0 = int(top - (q.dest.origin.y + q.dest.size.height)) + kMargin;
        for (int y = 0; y < int(q.source.size.height); ++y) {
            for (int x = 0; x < int(q.source.size.width); ++x) {
                float s = alphaAt(font.page, int(q.source.origin.x) + x, int(q.source.origin.y) + y);
                float& d = c.a[size_t(y0 + y) * c.width + x0 + x];
                d = d + s * (1 - d);  // "over", as the glyphs blend on screen
            }
        }
    }
    return c;
}

// Dark on light, kScale times larger with bilinear filtering, as a PNG.
bool writeLarge(const Coverage& c, const std::string& path) {
    int w = c.width * kScale, h = c.height * kScale;
    std::vector<unsigned char> rgba(size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float fx = (x + 0.5f) / kScale - 0.5f, fy = (y + 0.5f) / kScale - 0.5f;
            int ix = int(std::floor(fx)), iy = int(std::floor(fy));
            float tx = fx - ix, ty = fy - iy;
            float a = (c.at(ix, iy) * (1 - tx) + c.at(ix + 1, iy) * tx) * (1 - ty) +
                      (c.at(ix, iy + 1) * (1 - tx) + c.at(ix + 1, iy + 1) * tx) * ty;
            unsigned char v = static_cast<unsigned char>(std::lround(255 * (1 - a)));
            unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = p[1] = p[2] = v;
        }
    }
    Image image;
    return image.initWithRawData(rgba.data(), w, h) && image.saveToPNG(path);
}

// One line, no dictionary: what the recogniser sees, not what it expects. One thread, as the suite
// runs in parallel.
std::string recognise(const std::string& png) {
    std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + png +
                          "' stdout --psm 7 -c load_system_dawg=0 -c load_freq_dawg=0 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

class ShownTextsTest : public ShaftTest {
protected:
    void TearDown() override {
        config->setTotalCoin(0);
        config->bestCoin[0] = config->bestCoin[1] = config->bestCoin[2] = 0;
        config->failNum = 0;
        config->showRate = true;
        config->setFakeSkin(0);
        config->gameMode = 1;
        ShaftTest::TearDown();
    }

    // The texts of every screen, taken from the labels the game builds: the loading dots, the title,
    // both ready pages, a round's distance, the coin labels of the three modes, the game-over screen
    // with the rating prompt, and the shop on each of its skins. Totals and bests hold every digit.
    std::set<Shown> shownTexts() {
        std::set<Shown> shown;
        Director::getInstance()->replaceScene(LoadLayer::createScene());
        for (int i = 0; i < 100; ++i) {  // its 2 s end in a transition to the game
            step();
            collectLabels(runningScene(), shown);
        }

        config->setTotalCoin(1234567890);
        config->bestCoin[1] = 46789;
        config->bestCoin[2] = 35;
        config->failNum = 21;
        for (int mode : {1, 2, 3}) {
            config->gameMode = mode;
            HelloWorld* scene = openReadyGameScene();
            step(60);
            collectLabels(runningScene(), shown);
            if (mode == 1) {
                tapCentre();
                step();
                scene->climbHeight = 123456;
                step();
                collectLabels(runningScene(), shown);
            }
            scene->score = 108;
            scene->roundCoins = 0;
            scene->showEnd();  // its 21st death puts the rating prompt on top
            step(30);
            collectLabels(runningScene(), shown);

            freshScene(mode);
            game->setPositionY(-500);
            BlockGold* flower = putMiddle(BlockGold::create(), Vec2(300, 1000));
            pickupPointAt(flower->getPosition());
            step();
            collectLabels(runningScene(), shown);
        }

        config->gameMode = 1;
        HelloWorld* scene = openReadyGameScene();
        step(60);
        scene->onClick(scene->rightPanel->getChildByTag(7));
        step(60);
        Node* holder = scene->overlay->getChildByName("mode4");
        ShopLayer* shop = holder ? dynamic_cast<ShopLayer*>(holder->getChildByTag(444)) : nullptr;
        CListView* list = nullptr;
        for (Node* child : shop ? shop->getChildren() : std::vector<Node*>{}) {
            if (!list) list = dynamic_cast<CListView*>(child);
        }
        EXPECT_NE(list, nullptr) << "no shop carousel";
        for (int cell = 0; list && cell < list->getItemCount(); ++cell) {
            list->setDefaultCellIndex(cell);
            collectLabels(shop, shown);
        }
        return shown;
    }
};

TEST_F(ShownTextsTest, EveryTextTheGameShowsReadsBackAsWritten) {
    ASSERT_EQ(std::system("command -v tesseract >/dev/null 2>&1"), 0)
        << "tesseract is missing (Debian's tesseract-ocr; see scripts/setup)";
    std::set<Shown> shown = shownTexts();
    std::set<std::string> texts;
    for (const Shown& s : shown) texts.insert(s.text);
    // The screens were all reached: the texts named in the reports of misreadings are among them.
    for (const char* expected : {"Loading...", "Loading", "Tap to play", "Chick", "Wizard", "Vampire", "21/21",
                                 "BEST SCORE:46789M", "BEST SCORE: 108M", "ASK ME LATER", "+3", "1234567890"}) {
        EXPECT_TRUE(texts.count(expected)) << expected << " was not shown";
    }
    EXPECT_GE(shown.size(), 45u);

    std::map<std::string, LoadedFont> fonts;
    std::filesystem::path dir = std::filesystem::path(WALLHOPPERS_BINARY_DIR) / "ocr";
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const Shown& s : shown) {
        LoadedFont& font = fonts[s.font];
        if (!font.config) {
            ASSERT_TRUE(loadFont(s.font, &font)) << s.font;
        }
        std::string png = (dir / ("text" + std::to_string(n++) + ".png")).string();
        ASSERT_TRUE(writeLarge(cover(font, s.text), png));
        std::string read = recognise(png);
        EXPECT_EQ(read, s.text) << "in " << s.font << ", drawn in " << png;
        if (read == s.text) std::filesystem::remove(png);
    }
    AutoreleasePool::getInstance().clear();
}

TEST_F(ShownTextsTest, EveryCharacterTheTextsUseHasAGlyphUnlikeTheOthers) {
    std::map<std::string, std::set<uint32_t>> used;
    for (const Shown& s : shownTexts()) {
        for (uint32_t cp : codepoints(s.text)) used[s.font].insert(cp);
    }
    ASSERT_FALSE(used.empty());
    for (const auto& [fnt, characters] : used) {
        LoadedFont font;
        ASSERT_TRUE(loadFont(fnt, &font)) << fnt;
        std::map<uint32_t, Coverage> ink;
        for (uint32_t cp : characters) {
            const BMFontConfiguration::Glyph* glyph = font.config->glyph(cp);
            if (!glyph) {
                ADD_FAILURE() << fnt << " has no glyph for U+" << std::hex << cp;
                continue;
            }
            if (cp == ' ') continue;
            EXPECT_GT(glyph->width * glyph->height, 0) << fnt << ": U+" << std::hex << cp << " draws nothing";
            // Each after the same bar: the bar fixes the line's box, so pens and baselines line up.
            std::string one = cp < 0x80 ? std::string(1, char(cp)) : std::string();
            if (one.empty()) continue;  // the game's labels are ASCII; the toast font is checked elsewhere
            ink[cp] = cover(font, "|" + one);
        }
        for (auto a = ink.begin(); a != ink.end(); ++a) {
            for (auto b = std::next(a); b != ink.end(); ++b) {
                float difference = 0;
                int w = std::max(a->second.width, b->second.width), h = std::max(a->second.height, b->second.height);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) difference += std::fabs(a->second.at(x, y) - b->second.at(x, y));
                }
                EXPECT_GE(difference, kMinInkDifference)
                    << fnt << ": '" << char(a->first) << "' and '" << char(b->first) << "' look alike";
            }
        }
    }
    AutoreleasePool::getInstance().clear();
}

}  // namespace
