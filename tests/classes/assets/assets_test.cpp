// Checks the generated Resources/ against tools/assets/manifest.txt: every asset the game can ask for
// is found through the search folders, pictures have the sizes the game logic relies on, sounds are
// MP3 streams, the bitmap font covers printable ASCII and the head atlas frames fit their texture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Folder and file names are appended to this with "/", and loadManifest climbs out of it with
// "/../tools", so it must name a directory one level below the one that holds tools.
const std::string kResources = WALLHOPPERS_RESOURCES_DIR;
// The order is the lookup order: a name present in two of these folders resolves to the earlier
// one in findAsset.
const char* const kSearchFolders[] = {"res", "fonts", "music", "roles"};

struct ManifestEntry {
    std::string name;
    int width = 0;  // 0: the game logic fixes no size
    int height = 0;
};

bool fileExists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// A file that cannot be opened gives an empty string, not an error, so the tests assert that
// findAsset succeeded before calling this.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The slash is kept so that a file name can be appended directly: "fonts/font_1_1.fnt" gives
// "fonts/". Without a slash the result is empty, which leaves the appended name relative.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The first search folder holding the name, as the game's lookup would find it.
std::optional<std::string> findAsset(const std::string& name) {
    for (const char* folder : kSearchFolders) {
        std::string path = kResources + "/" + folder + "/" + name;
        if (fileExists(path)) return path;
    }
    return std::nullopt;
}

struct PngSize {
    // Stays false in the {} that readPngSize returns on failure, so the sizes mean something only
    // once this has been checked.
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The bytes are widened to uint32_t before shifting, since a byte of 0x80 or more moved up 24 bits
// would not fit a signed int. Bytes 00 00 02 80 give 2 * 256 + 128 = 640.
uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Signature, then the IHDR chunk, which PNG requires first: length, type, width, height.
PngSize readPngSize(const std::string& path) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 8 signature bytes, 4 of chunk length, 4 of chunk type, 4 of width and 4 of height, hence the
    // offsets 12, 16 and 20 below. A file shorter than these 24 bytes fails the read and counts as
    // invalid.
    unsigned char head[24] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return {};
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return {};
    return {true, bigEndian32(head + 16), bigEndian32(head + 20)};
}

// An ID3v2 tag, or an MPEG audio frame header: 11 sync bits, a defined version and layer, and a
// bitrate and sample rate index that are not the reserved ones.
bool startsLikeMp3(const std::string& path) {
    unsigned char h[4] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    if (h[0] == 'I' && h[1] == 'D' && h[2] == '3') return true;
    // The sync bits are the whole first byte and the top three bits of the second. For example FF
    // FB 90 passes: version bits 3, layer bits 1, bitrate index 9, sample rate index 0.
    bool sync = h[0] == 0xff && (h[1] & 0xe0) == 0xe0;
    bool version = ((h[1] >> 3) & 3) != 1;
    bool layer = ((h[1] >> 1) & 3) != 0;
    int bitrate = h[2] >> 4;
    int rate = (h[2] >> 2) & 3;
    return sync && version && layer && bitrate != 0 && bitrate != 15 && rate != 3;
}

// A missing manifest yields an empty list without an error. Loops over it would then pass without
// checking anything, which is why several tests also assert a count.
std::vector<ManifestEntry> loadManifest() {
    std::vector<ManifestEntry> entries;
    std::ifstream in(kResources + "/../tools/assets/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestEntry e;
        // Skips blank lines. There is no comment syntax: the first word of any other line becomes
        // an asset name.
        if (!(fields >> e.name)) continue;
        // On a line with the name alone this extraction fails and both sizes stay 0, the value for
        // "not fixed".
        fields >> e.width >> e.height;
        entries.push_back(e);
    }
    return entries;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    // The length is compared first because the unsigned subtraction would wrap around for a name
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// key=value fields of one line of an AngelCode text font; quoted values lose their quotes.
std::map<std::string, std::string> fntFields(const std::string& line) {
    // Group 2 is the whole value and group 3 the text inside quotes. The quoted form is tried
    // first so that a value with spaces stays whole. The custom raw string delimiter is needed
    // because the pattern itself contains )". From "char id=65 x=3" come id and x; the leading
    // word has no "=" and is dropped.
    static const std::regex field(R"re((\w+)=("([^"]*)"|\S+))re");
    std::map<std::string, std::string> out;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), field); it != std::sregex_iterator(); ++it) {
        // Testing for a match, not for emptiness, lets a quoted empty value come out as empty
        // instead of as its two quotes.
        out[(*it)[1]] = (*it)[3].matched ? (*it)[3].str() : (*it)[2].str();
    }
    return out;
}

class AssetsTest : public ::testing::Test {
protected:
    // The manifest is read once for the whole suite and shared read-only by its tests. manifest()
    // dereferences the pointer, so it may be called only between this and TearDownTestSuite.
    static void SetUpTestSuite() { manifest_ = new std::vector<ManifestEntry>(loadManifest()); }
    static void TearDownTestSuite() {
        delete manifest_;
        manifest_ = nullptr;
    }
    static const std::vector<ManifestEntry>& manifest() { return *manifest_; }
    static std::set<std::string> names() {
        std::set<std::string> out;
        for (const auto& e : manifest()) out.insert(e.name);
        return out;
    }

private:
    static std::vector<ManifestEntry>* manifest_;
};

std::vector<ManifestEntry>* AssetsTest::manifest_ = nullptr;

TEST_F(AssetsTest, ManifestListsEverySoundAndSkinPictureTheGameRequests) {
    // Stops here so that an absent manifest is one failure and not hundreds. The names collected
    // below number 15 + 21 * (8 + 6) = 309, so a complete manifest exceeds this bound.
    ASSERT_GT(manifest().size(), 300u) << "manifest missing or truncated";
    std::set<std::string> listed = names();
    std::vector<std::string> wanted = {"button.mp3",    "fail.mp3",          "jump.mp3",
                                       "push.mp3",      "chongci.mp3",       "coin.mp3",
                                       "collision.mp3", "shenchujianci.mp3", "shouhuijianci.mp3",
                                       "wudi.mp3",      "wudizhuangbi.mp3",  "dynamic.mp3",
                                       "bj.mp3",        "font_1_1.fnt",      "ui_facebook/snsHeads.plist"};
    char name[64];
    for (int skin = 0; skin <= 20; ++skin) {
        for (int number : {1, 2, 3, 4, 7, 9, 10, 11}) {
            std::snprintf(name, sizeof name, "skinani%d_1_%d.png", skin, number);
            wanted.push_back(name);
        }
        for (int number : {1, 2, 3, 4, 9, 10}) {
            std::snprintf(name, sizeof name, "skinani%d_3_%d.png", skin, number);
            wanted.push_back(name);
        }
    }
    for (const auto& w : wanted) {
        EXPECT_TRUE(listed.count(w)) << w << " is not in the manifest";
    }
}

TEST_F(AssetsTest, EveryManifestEntryIsFoundInASearchFolder) {
    for (const auto& e : manifest()) {
        EXPECT_TRUE(findAsset(e.name).has_value()) << e.name << " is in no search folder";
    }
}

TEST_F(AssetsTest, EveryPictureIsAPngOfTheSizeTheGameReliesOn) {
    int pictures = 0;
    for (const auto& e : manifest()) {
        if (!endsWith(e.name, ".png")) continue;
        auto path = findAsset(e.name);
        if (!path) continue;  // reported by the lookup test
        ++pictures;
        PngSize size = readPngSize(*path);
        ASSERT_TRUE(size.valid) << e.name << " does not start with a PNG signature and IHDR";
        EXPECT_GT(size.width, 0u) << e.name;
        EXPECT_GT(size.height, 0u) << e.name;
        // A positive width marks an entry with a fixed size; the height is compared under the same
        // condition.
        if (e.width > 0) {
            EXPECT_EQ(size.width, uint32_t(e.width)) << e.name;
            EXPECT_EQ(size.height, uint32_t(e.height)) << e.name;
        }
    }
    // Without this the test would pass when no picture was found at all.
    EXPECT_GT(pictures, 0);
}

// Geometry the obstacle and camera code hard-codes; the manifest must keep carrying these sizes.
TEST_F(AssetsTest, ManifestFixesTheSizesTheCollisionCodeAssumes) {
    struct Fixed {
        const char* name;
        int width;  // 0: any width
        int height;
    };
    const Fixed fixed[] = {
        {"background.png", 640, 1136}, {"edge1.png", 0, 1136},   {"tengman_1.png", 0, 72}, {"tengman_2.png", 0, 60},
        {"tengman_3.png", 0, 64},      {"tengman_4.png", 0, 66}, {"tengman_5.png", 0, 63}, {"tengman_6.png", 0, 67},
    };
    // This test compares manifest numbers, not files; the picture test ties the files to the
    // manifest. If a name is listed twice, the later entry wins here.
    std::map<std::string, ManifestEntry> byName;
    for (const auto& e : manifest()) byName[e.name] = e;
    for (const auto& f : fixed) {
        auto it = byName.find(f.name);
        // Must be an ASSERT: the iterator is dereferenced just below.
        ASSERT_NE(it, byName.end()) << f.name;
        if (f.width) {
            EXPECT_EQ(it->second.width, f.width) << f.name;
        }
        EXPECT_EQ(it->second.height, f.height) << f.name;
    }
}

TEST_F(AssetsTest, EverySoundStartsWithAnMp3FrameOrId3Header) {
    int sounds = 0;
    for (const auto& e : manifest()) {
        if (!endsWith(e.name, ".mp3")) continue;
        auto path = findAsset(e.name);
        if (!path) continue;
        ++sounds;
        EXPECT_TRUE(startsLikeMp3(*path)) << e.name;
    }
    // The same thirteen sounds that the first test asks for by name. A new sound in the manifest,
    // or one that is not found in the folders, changes this count.
    EXPECT_EQ(sounds, 13);
}

TEST_F(AssetsTest, BitmapFontHasItsPageAndEveryPrintableAsciiGlyph) {
    auto fnt = findAsset("font_1_1.fnt");
    ASSERT_TRUE(fnt.has_value());
    std::istringstream lines(readFile(*fnt));
    std::string line, page;
    int lineHeight = 0;
    std::map<int, std::map<std::string, std::string>> chars;
    while (std::getline(lines, line)) {
        // Not const, because operator[] inserts an empty string for a missing key. std::stoi then
        // throws on it, which fails the test.
        auto f = fntFields(line);
        if (line.rfind("common ", 0) == 0) lineHeight = std::stoi(f["lineHeight"]);
        if (line.rfind("page ", 0) == 0 && f["id"] == "0") page = f["file"];
        // The space after "char" keeps the "chars count=" line out, which has no id to convert.
        if (line.rfind("char ", 0) == 0) chars[std::stoi(f["id"])] = f;
    }
    EXPECT_GT(lineHeight, 0);
    ASSERT_FALSE(page.empty()) << "no page 0";
    PngSize pageSize = readPngSize(directoryOf(*fnt) + page);
    ASSERT_TRUE(pageSize.valid) << page << " is not a PNG beside the font";
    for (int code = 32; code <= 126; ++code) {
        auto it = chars.find(code);
        if (it == chars.end()) {
            ADD_FAILURE() << "no char line for " << code;
            continue;
        }
        auto& c = it->second;
        int x = std::stoi(c["x"]), y = std::stoi(c["y"]), w = std::stoi(c["width"]), h = std::stoi(c["height"]);
        EXPECT_GT(std::stoi(c["xadvance"]), 0) << "char " << code;
        // The signs of x and y are tested before the cast, which would turn a negative sum into a
        // huge unsigned one. A glyph may end exactly at the page's edge, as x + w is one past its
        // last column.
        EXPECT_TRUE(x >= 0 && y >= 0 && uint32_t(x + w) <= pageSize.width && uint32_t(y + h) <= pageSize.height)
            << "char " << code << " lies outside its page";
        // A space may have an empty box, but it still needs the positive advance checked above.
        if (code != ' ') {
            EXPECT_GT(w * h, 0) << "char " << code << " has no glyph";
        }
    }
}

TEST_F(AssetsTest, HeadAtlasHoldsTwelveFramesInsideItsTexture) {
    auto plist = findAsset("ui_facebook/snsHeads.plist");
    ASSERT_TRUE(plist.has_value());
    std::string text = readFile(*plist);
    std::smatch m;
    // The match refers into text, so text must stay alive and unchanged while m is used.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(<key>textureFileName</key>\s*<string>([^<]+)</string>)")));
    PngSize tex = readPngSize(directoryOf(*plist) + m[1].str());
    ASSERT_TRUE(tex.valid) << m[1].str() << " is not a PNG beside the plist";
    // In this format a frame is a string of the form {{x,y},{w,h}}, which the pattern below
    // depends on.
    ASSERT_TRUE(std::regex_search(text, std::regex(R"(<key>format</key>\s*<integer>2</integer>)")));

    // Takes unsigned digits without spaces. A frame written in another way is not matched and
    // shows up as a total other than 12.
    static const std::regex frame(R"(<key>frame</key>\s*<string>\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}</string>)");
    int frames = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), frame); it != std::sregex_iterator(); ++it) {
        ++frames;
        uint32_t x = std::stoul((*it)[1]), y = std::stoul((*it)[2]), w = std::stoul((*it)[3]), h = std::stoul((*it)[4]);
        EXPECT_TRUE(w > 0 && h > 0 && x + w <= tex.width && y + h <= tex.height) << "frame " << frames;
    }
    EXPECT_EQ(frames, 12);
}

}  // namespace
