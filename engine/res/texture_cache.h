// Textures by full path, so the same picture found under two names is decoded once.
#pragma once

#include <string>
#include <unordered_map>

namespace engine {

class Image;
class Texture2D;

class TextureCache {
public:
    static TextureCache* getInstance();

    // Resolves `name` through FileUtils. Null and one log line "TEXTURE: cannot load <name> (...)" when
    // the file is missing or does not decode. The cache keeps a reference.
    Texture2D* addImage(const std::string& name);
    // A texture made from pixels in memory, cached under `key` (replacing any texture of that key).
    Texture2D* addImage(Image* image, const std::string& key);
    // By name (resolved like addImage) or by the exact key; null when not cached. Never loads.
    Texture2D* getTextureForKey(const std::string& name) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& name);
    // Textures still used by sprites stay alive through the sprites' references.
    void removeAllTextures();
    // Drops the textures only the cache holds (frames in SpriteFrameCache count as users).
    void removeUnusedTextures();
    size_t size() const { return textures_.size(); }

    ~TextureCache();

private:
    TextureCache() = default;
    std::unordered_map<std::string, Texture2D*> textures_;
};

}  // namespace engine
