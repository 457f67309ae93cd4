// The text .fnt reader and the per-file font cache.
#include "engine/res/bmfont.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/res/texture2d.h"
#include "engine/res/texture_cache.h"

namespace engine {
namespace {

// Coordinates beyond this are refused so layout sums cannot overflow.
constexpr long kMaxMetric = 1 << 20;

// Lives as long as the process (never destroyed), so fonts cached at exit stay reachable.
std::unordered_map<std::string, BMFontConfiguration*>& fontCache() {
    // Built on the first call; create() and purgeCachedData() share this one map, keyed by full
    // path.
    static auto* cache = new std::unordered_map<std::string, BMFontConfiguration*>();
    return *cache;
}

// One line of the file after splitting. The pairs keep their order and get() stops at the first
// match, so of two equal keys on a line the first counts.
struct Fields {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> pairs;

    const std::string* get(const char* key) const {
        for (const auto& pair : pairs) {
            if (pair.first == key) return &pair.second;
        }
        return nullptr;
    }
    // Writes out only on success, so a caller can preset a default and keep it when the key is
    // missing. The whole value must be a decimal number: "12px" is refused because strtol stops at
    // the p.
    bool number(const char* key, long& out) const {
        const std::string* text = get(key);
        if (!text || text->empty()) return false;
        // strtol sets errno on overflow but does not clear it, so an old value would look like a
        // failure.
        errno = 0;
        char* end = nullptr;
        long value = std::strtol(text->c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || value > kMaxMetric || value < -kMaxMetric) return false;
        out = value;
        return true;
    }
};

// '\r' counts as space because parse() cuts lines at '\n' only, which leaves it at the end of each
// line in a CRLF file.
bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// "tag key=value key="quoted value" ..."; false when a token is not key=value.
bool splitLine(const std::string& line, Fields& fields) {
    // A blank line ends up with an empty tag and no pairs and still returns true; parse() skips it
    // without counting it as bad.
    size_t i = 0, n = line.size();
    while (i < n && isSpace(line[i])) ++i;
    size_t start = i;
    while (i < n && !isSpace(line[i])) ++i;
    fields.tag = line.substr(start, i - start);
    while (i < n) {
        while (i < n && isSpace(line[i])) ++i;
        if (i >= n) break;
        size_t keyStart = i;
        while (i < n && line[i] != '=' && !isSpace(line[i])) ++i;
        // Refuses a bare word, a value with no key ("=5") and a space before the equals sign ("x
        // =5").
        if (i >= n || line[i] != '=' || i == keyStart) return false;
        std::string key = line.substr(keyStart, i - keyStart);
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            // The value runs to the next quote, spaces included; there is no escape, so it cannot
            // hold a quote itself.
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t valueStart = i;
            while (i < n && !isSpace(line[i])) ++i;
            value = line.substr(valueStart, i - valueStart);
        }
        fields.pairs.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

}  // namespace

// Defined here, where Texture2D is a complete type; the header only forward-declares it for
// texture_.
BMFontConfiguration::~BMFontConfiguration() = default;

// The returned font belongs to the cache, so a caller that needs it beyond purgeCachedData() must
// retain it. Names that resolve to the same full path share one object.
BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(fntFile);
    if (full.empty()) {
        FileUtils::reportAsset(fntFile, full);
        log("FONT: cannot find %s", fntFile.c_str());
        return nullptr;
    }
    auto& cache = fontCache();
    auto found = cache.find(full);
    if (found != cache.end()) return found->second;

    FileUtils::reportAsset(fntFile, full);
    std::vector<unsigned char> data = files->getDataFromFile(full);
    auto* font = new BMFontConfiguration();
    // An unreadable file arrives as empty text and fails here for lack of a common line. Failures
    // are not cached, so the next call reads the file again.
    if (!font->parse(std::string(data.begin(), data.end()), full)) {
        delete font;
        return nullptr;
    }
    cache[full] = font;  // the cache's reference
    return font;
}

BMFontConfiguration* BMFontConfiguration::createWithString(const std::string& text, const std::string& fntPath) {
    auto* font = new BMFontConfiguration();
    if (!font->parse(text, fntPath)) {
        delete font;
        return nullptr;
    }
    font->autorelease();
    return font;
}

void BMFontConfiguration::purgeCachedData() {
    // The map is emptied before the first release, so code run by a font's destruction never meets
    // a half-dropped cache. The clear() is needed because a moved-from map has no guaranteed
    // content.
    auto cache = std::move(fontCache());
    fontCache().clear();
    for (auto& entry : cache) entry.second->release();
}

// Lines may come in any order, and a later common, page 0, char or kerning entry replaces an
// earlier one. Bad lines are only counted; the result depends on having a common line and at least
// one glyph.
bool BMFontConfiguration::parse(const std::string& text, const std::string& fntPath) {
    fntPath_ = fntPath;
    bool haveCommon = false;
    int badLines = 0, firstBad = 0, lineNumber = 0;
    auto bad = [&]() {
        if (badLines++ == 0) firstBad = lineNumber;
    };

    size_t pos = 0;
    // The <= lets a last line without '\n' through: for "a\nb" pos goes 0, 2, 4 and stops past
    // size 3. Text ending in '\n' yields one extra empty line, which is harmless.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;

        Fields fields;
        if (!splitLine(line, fields)) {
            bad();
            continue;
        }
        // The totals on chars and kernings lines are not used; the maps simply grow with the
        // entries found.
        if (fields.tag.empty() || fields.tag == "info" || fields.tag == "chars" || fields.tag == "kernings") continue;
        if (fields.tag == "common") {
            long height = 0, baseline = 0;
            if (!fields.number("lineHeight", height) || height <= 0) {
                bad();
                continue;
            }
            // A missing or malformed base falls back to the line height and does not make the line
            // bad.
            if (!fields.number("base", baseline)) baseline = height;
            lineHeight = int(height);
            base = int(baseline);
            haveCommon = true;
        } else if (fields.tag == "page") {
            long id = 0;
            const std::string* file = fields.get("file");
            if (!fields.number("id", id) || !file || file->empty()) {
                bad();
                continue;
            }
            // Other pages are checked but not kept, since getTexture() loads a single picture.
            if (id == 0) pageFile_ = *file;
        } else if (fields.tag == "char") {
            long v[8];
            // The order of the keys fixes the meaning of v[0] to v[7] below. The loop stops at the
            // first failure, and !ok is tested first so that unset entries are not read.
            const char* keys[8] = {"id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance"};
            bool ok = true;
            for (int i = 0; i < 8 && ok; ++i) ok = fields.number(keys[i], v[i]);
            long page = 0;
            // The page may be absent and is then 0, but a malformed one spoils the line.
            if (fields.get("page") && !fields.number("page", page)) ok = false;
            // Offsets and advance may be negative; the code point, position and size may not.
            if (!ok || v[0] < 0 || v[0] > 0x10FFFF || v[1] < 0 || v[2] < 0 || v[3] < 0 || v[4] < 0) {
                bad();
                continue;
            }
            Glyph g;
            g.id = int(v[0]);
            g.x = int(v[1]);
            g.y = int(v[2]);
            g.width = int(v[3]);
            g.height = int(v[4]);
            g.xoffset = int(v[5]);
            g.yoffset = int(v[6]);
            g.xadvance = int(v[7]);
            g.page = int(page);
            glyphs_[uint32_t(g.id)] = g;
        } else if (fields.tag == "kerning") {
            long first = 0, second = 0, amount = 0;
            if (!fields.number("first", first) || !fields.number("second", second) ||
                !fields.number("amount", amount) || first < 0 || second < 0) {
                bad();
                continue;
            }
            // The first code point fills the high 32 bits and the second the low 32, so the order
            // matters: (65, 86) and (86, 65) are separate entries. kerning() must build its key
            // the same way.
            kernings_[(uint64_t(first) << 32) | uint64_t(second)] = int(amount);
        } else {
            bad();
        }
    }

    if (!haveCommon || glyphs_.empty()) {
        log("FONT: %s is not a usable font (%s)", fntPath.c_str(), !haveCommon ? "no common line" : "no char");
        return false;
    }
    if (badLines > 0) log("FONT: %s: skipped %d bad line(s), first at line %d", fntPath.c_str(), badLines, firstBad);
    return true;
}

// The pointer leads into glyphs_, so it must not outlive the font.
const BMFontConfiguration::Glyph* BMFontConfiguration::glyph(uint32_t codepoint) const {
    auto found = glyphs_.find(codepoint);
    return found == glyphs_.end() ? nullptr : &found->second;
}

int BMFontConfiguration::kerning(uint32_t first, uint32_t second) const {
    auto found = kernings_.find((uint64_t(first) << 32) | uint64_t(second));
    return found == kernings_.end() ? 0 : found->second;
}

Texture2D* BMFontConfiguration::getTexture() {
    // The flag is set before loading, so a failure is remembered too: later calls return null
    // without another search or log line.
    if (textureTried_) return texture_.get();
    textureTried_ = true;
    if (pageFile_.empty()) {
        log("FONT: %s names no page picture", fntPath_.c_str());
        return nullptr;
    }
    std::string besides = FileUtils::directoryOf(fntPath_) + pageFile_;
    // For "/data/fonts/a.fnt" with page "a.png" this tries "/data/fonts/a.png" first. An absolute
    // page name, or one not found there, goes to the texture cache unchanged.
    bool useBesides = !FileUtils::isAbsolutePath(pageFile_) && FileUtils::getInstance()->isFileExist(besides);
    texture_.reset(TextureCache::getInstance()->addImage(useBesides ? besides : pageFile_));
    return texture_.get();
}

}  // namespace engine
