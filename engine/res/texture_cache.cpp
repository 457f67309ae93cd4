// The process-wide texture cache: one decode per file, keyed by full path.
#include "engine/res/texture_cache.h"

#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/res/image.h"
#include "engine/res/texture2d.h"

namespace engine {

// Turns a picture name into a shared texture held in one map, which owns a single reference per
// entry. Loading resolves the name, returns a hit at once, and otherwise decodes and stores;
// failures store nothing, so a later call tries again. Callers get borrowed pointers and must
// retain what they keep past a removal.
TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

TextureCache::~TextureCache() { removeAllTextures(); }

Texture2D* TextureCache::addImage(const std::string& name) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) {
        FileUtils::reportAsset(name, full);
        log("TEXTURE: cannot load %s (not found)", name.c_str());
        return nullptr;
    }
    auto found = textures_.find(full);
    if (found != textures_.end()) return found->second;

    FileUtils::reportAsset(name, full);
    Image image;
    std::string error;
    if (!image.load(full, error)) {
        log("TEXTURE: cannot load %s (%s)", name.c_str(), error.c_str());
        return nullptr;
    }
    auto* texture = new Texture2D();
    // Read before the pixels are taken: call arguments have no fixed evaluation order.
    int width = image.getWidth(), height = image.getHeight();
    if (!texture->initWithRGBA(image.takePixels(), width, height)) {
        delete texture;
        return nullptr;
    }
    texture->setPath(full);
    textures_[full] = texture;  // the cache's reference
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        delete texture;
        return nullptr;
    }
    texture->setPath(key);
    auto found = textures_.find(key);
    // Drops only the cache's reference; holders of the old texture keep it alive.
    if (found != textures_.end()) found->second->release();
    textures_[key] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& name) const {
    auto found = textures_.find(name);
    // The exact key wins, since keys of in-memory textures need not name a file.
    if (found != textures_.end()) return found->second;
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) return nullptr;
    found = textures_.find(full);
    return found == textures_.end() ? nullptr : found->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    // Searches by pointer; a texture that is not cached is left untouched.
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second == texture) {
            textures_.erase(it);
            texture->release();
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) {
    if (Texture2D* texture = getTextureForKey(name)) removeTexture(texture);
}

void TextureCache::removeAllTextures() {
    // Releases run from a local map, so the member is already empty if one reaches back here.
    auto textures = std::move(textures_);
    textures_.clear();
    for (auto& entry : textures) entry.second->release();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the cache's own reference; one sprite retaining it makes 2, and it
        // stays.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
