// Sprite frames by name, from plist atlases (formats 0 to 3) and from whole pictures.
#include "engine/res/sprite_frame_cache.h"

#include <cmath>
#include <vector>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/res/plist.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/texture2d.h"
#include "engine/res/texture_cache.h"

namespace engine {
namespace {

// Builds sprite frames from atlas plists or whole pictures and keeps them by name. Atlas text is
// parsed, its texture is loaded through TextureCache, and then each entry is read into a
// FrameEntry, checked against the texture's size and registered under its name and aliases.
// frameForPicture fills the same map when a name is missing. frames_ owns one reference per name,
// not per frame, and the removal methods rely on that count.
struct FrameEntry {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    std::vector<std::string> aliases;
};

// Demands exactly two numbers: "{3,-4}" gives a = 3 and b = -4, while a missing value or a lone
// number fails and leaves both outputs untouched.
bool readPair(const plist::Value* value, float& a, float& b) {
    if (!value) return false;
    std::vector<float> n = plist::numbersIn(value->asString());
    if (n.size() != 2) return false;
    a = n[0];
    b = n[1];
    return true;
}

bool readRect(const plist::Value* value, Rect& rect) {
    if (!value) return false;
    std::vector<float> n = plist::numbersIn(value->asString());
    if (n.size() != 4) return false;
    rect = Rect(n[0], n[1], n[2], n[3]);
    return true;
}

bool readNumber(const plist::Value& dict, const char* key, float& out) {
    const plist::Value* value = dict.find(key);
    if (!value) return false;
    // NAN as the fallback tells "no number here" apart from a genuine 0, which is a valid
    // coordinate or offset.
    double number = value->asNumber(NAN);
    if (std::isnan(number)) return false;
    out = float(number);
    return true;
}

// Reads one entry in whichever format its keys show; false when a needed key is missing or malformed.
bool readEntry(const plist::Value& dict, FrameEntry& entry) {
    if (!dict.isDict()) return false;
    // The presence of one key picks the format for good: an entry with "frame" but no "offset" is
    // rejected, not retried as another format.
    if (dict.find("frame")) {  // formats 1 and 2
        if (!readRect(dict.find("frame"), entry.rect)) return false;
        if (!readPair(dict.find("offset"), entry.offset.x, entry.offset.y)) return false;
        if (!readPair(dict.find("sourceSize"), entry.original.width, entry.original.height)) return false;
        const plist::Value* rotated = dict.find("rotated");
        // An absent key means not rotated, so entries without one still load.
        entry.rotated = rotated && rotated->asBool();
        return true;
    }
    if (dict.find("textureRect")) {  // format 3
        if (!readRect(dict.find("textureRect"), entry.rect)) return false;
        if (!readPair(dict.find("spriteOffset"), entry.offset.x, entry.offset.y)) return false;
        if (!readPair(dict.find("spriteSourceSize"), entry.original.width, entry.original.height)) return false;
        const plist::Value* rotated = dict.find("textureRotated");
        entry.rotated = rotated && rotated->asBool();
        if (const plist::Value* aliases = dict.find("aliases")) {
            for (const auto& alias : aliases->array) {
                // An unusable alias is dropped on its own; the frame and its other aliases stay.
                bool usable = alias.type == plist::Value::Type::String && !alias.text.empty();
                if (usable) entry.aliases.push_back(alias.text);
            }
        }
        return true;
    }
    // Format 0.
    float x, y, w, h, ox, oy, ow, oh;
    // All eight numbers are required, and the first one missing rejects the entry.
    if (!readNumber(dict, "x", x) || !readNumber(dict, "y", y) || !readNumber(dict, "width", w) ||
        !readNumber(dict, "height", h) || !readNumber(dict, "offsetX", ox) || !readNumber(dict, "offsetY", oy) ||
        !readNumber(dict, "originalWidth", ow) || !readNumber(dict, "originalHeight", oh))
        return false;
    entry.rect = Rect(x, y, w, h);
    entry.offset = Vec2(ox, oy);
    // The sign of the original size is discarded: -64 becomes 64.
    entry.original = Size(std::fabs(ow), std::fabs(oh));
    return true;
}

// The region must lie inside the texture; an atlas pointing outside it is broken.
bool fitsTexture(const FrameEntry& entry, const Texture2D* texture) {
    const Rect& r = entry.rect;
    // The rect stores the size as displayed, so a rotated region swaps the two. A rotated 40x20
    // picture at x = 100 covers 20 columns and ends at 120, inside a texture 128 wide; unswapped
    // it would seem to end at 140 and be refused.
    float regionW = entry.rotated ? r.size.height : r.size.width;
    float regionH = entry.rotated ? r.size.width : r.size.height;
    // This has to precede the range tests: comparisons with NaN are false, so a NaN would pass
    // them all.
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(regionW) ||
        !std::isfinite(regionH) || !std::isfinite(entry.offset.x) || !std::isfinite(entry.offset.y))
        return false;
    if (r.size.width <= 0 || r.size.height <= 0 || r.origin.x < 0 || r.origin.y < 0) return false;
    float textureW = float(texture->getPixelsWide()), textureH = float(texture->getPixelsHigh());
    // Touching the texture's edge is allowed; only going beyond it fails.
    if (r.origin.x + regionW > textureW || r.origin.y + regionH > textureH) return false;
    return std::isfinite(entry.original.width) && std::isfinite(entry.original.height);
}

std::string textureNameFor(const plist::Value& root, const std::string& plistPath) {
    if (const plist::Value* metadata = root.find("metadata")) {
        // The order of this list is the order of preference; an empty name counts as absent.
        for (const char* key : {"textureFileName", "realTextureFileName"}) {
            const plist::Value* name = metadata->find(key);
            if (name && !name->asString().empty()) return name->asString();
        }
    }
    std::string base = plistPath;
    size_t dot = base.rfind('.');
    size_t slash = base.rfind('/');
    // A dot counts as an extension only after the last slash: "ui/v1.2/hero" keeps its whole name
    // and gives "hero.png", as "ui/hero.plist" does. The directory is dropped because the caller
    // tries the plist's own directory itself.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return base.substr(slash == std::string::npos ? 0 : slash + 1) + ".png";
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return &cache;
}

SpriteFrameCache::~SpriteFrameCache() { removeAll(); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistName) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(plistName);
    // Reported before the check for a miss, so that names not found are listed too.
    FileUtils::reportAsset(plistName, full);
    if (full.empty()) {
        log("SPRITEFRAME: cannot find %s", plistName.c_str());
        return false;
    }
    std::vector<unsigned char> data = files->getDataFromFile(full);
    // Passing the resolved path, not the name asked for, lets the texture be found beside the
    // actual file.
    return addSpriteFramesWithString(std::string(data.begin(), data.end()), full);
}

bool SpriteFrameCache::addSpriteFramesWithString(const std::string& text, const std::string& plistPath) {
    plist::Value root;
    std::string error;
    if (!plist::parse(text, root, error)) {
        log("SPRITEFRAME: %s is not a plist (%s)", plistPath.c_str(), error.c_str());
        return false;
    }
    const plist::Value* frames = root.find("frames");
    if (!frames || !frames->isDict()) {
        log("SPRITEFRAME: %s has no frames dict", plistPath.c_str());
        return false;
    }

    // Beside the plist first, then through the search paths.
    std::string textureName = textureNameFor(root, plistPath);
    FileUtils* files = FileUtils::getInstance();
    std::string besides = FileUtils::directoryOf(plistPath) + textureName;
    std::string textureFile =
        !FileUtils::isAbsolutePath(textureName) && files->isFileExist(besides) ? besides : textureName;
    // Loaded before the entries are read, since fitsTexture needs its pixel size.
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile);
    if (!texture) return false;  // TextureCache has logged

    int skipped = 0;
    std::string firstSkipped;
    for (const auto& item : frames->dict) {
        FrameEntry entry;
        if (item.first.empty() || !readEntry(item.second, entry) || !fitsTexture(entry, texture)) {
            // The dict is a sorted map, so the "first" bad frame is first by name, not by position
            // in the plist.
            if (skipped++ == 0) firstSkipped = item.first;
            continue;
        }
        SpriteFrame* frame = SpriteFrame::create(texture, entry.rect, entry.rotated, entry.offset, entry.original);
        frame->setName(item.first);
        // create returns an autoreleased frame; the reference taken here is what keeps it. A name
        // already cached is replaced.
        addSpriteFrame(frame, item.first);
        for (const auto& alias : entry.aliases) addSpriteFrame(frame, alias);
    }
    if (skipped > 0) {
        log("SPRITEFRAME: %s: skipped %d bad frame(s), first \"%s\"", plistPath.c_str(), skipped, firstSkipped.c_str());
    }
    // One good entry is enough: 2 bad of 3 gives true, 3 of 3 false. An empty dict counts as
    // success.
    return skipped < int(frames->dict.size()) || frames->dict.empty();
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto found = frames_.find(name);
    // The pointer is borrowed: a caller that keeps it past a removal must retain it.
    return found == frames_.end() ? nullptr : found->second;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retaining before releasing matters when the same frame is added again under its name: its
    // count goes 1, 2, 1 instead of dropping to 0 and destroying it.
    frame->retain();
    auto found = frames_.find(name);
    if (found != frames_.end()) {
        found->second->release();
        found->second = frame;
    } else {
        frames_.emplace(name, frame);
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto found = frames_.find(name);
    if (found == frames_.end()) return;
    SpriteFrame* frame = found->second;
    // Erased before the release, so the map never holds a pointer to a destroyed frame.
    frames_.erase(found);
    frame->release();
}

void SpriteFrameCache::removeAll() {
    // The map is emptied first and the references are given back from the local copy, so frames_
    // is already consistent while frames are being destroyed.
    auto frames = std::move(frames_);
    frames_.clear();
    for (auto& entry : frames) entry.second->release();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // A frame cached under several names (aliases) is held once per name.
    std::unordered_map<SpriteFrame*, unsigned> names;
    for (auto& entry : frames_) ++names[entry.second];
    for (auto it = frames_.begin(); it != frames_.end();) {
        SpriteFrame* frame = it->second;
        // Equal counts mean nobody else holds the frame. With one alias and no other user, 2
        // equals 2, then 1 equals 1, and both names go; with a sprite holding it, 3 differs from 2
        // and both stay.
        if (frame->getReferenceCount() == names[frame]) {
            --names[frame];  // so its other names still match
            frame->release();
            it = frames_.erase(it);
        } else {
            ++it;
        }
    }
}

SpriteFrame* SpriteFrameCache::frameForPicture(const std::string& name) {
    // The cache comes first, so an atlas entry wins over a picture file of the same name.
    if (SpriteFrame* frame = getSpriteFrameByName(name)) return frame;
    Texture2D* texture = TextureCache::getInstance()->addImage(name);
    if (!texture) return nullptr;
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(Vec2(), texture->getContentSize()));
    frame->setName(name);
    // Caching makes later calls return this same frame; a missing picture is not remembered and is
    // looked up again next time.
    addSpriteFrame(frame, name);
    return frame;
}

}  // namespace engine
