// Named sprite frames: atlas entries from XML plists, and whole pictures used as frames.
#pragma once

#include <string>
#include <unordered_map>

namespace engine {

class SpriteFrame;

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // The common XML plist atlas: dict "frames" (formats 0 to 3; 2 uses frame/offset/rotated/
    // sourceSize, 3 uses textureRect/spriteOffset/textureRotated/spriteSourceSize/aliases) and
    // "metadata" with "textureFileName" (looked up beside the plist first, then through the search
    // paths; without it, the plist's name with ".png"). False and one log line when the file, its
    // frames or its texture are missing; entries with missing keys are skipped with one line per file.
    bool addSpriteFramesWithFile(const std::string& plist);
    // The same from plist text already in memory; `plistPath` names it in logs and locates the texture.
    bool addSpriteFramesWithString(const std::string& text, const std::string& plistPath);

    // Null when no frame of that name is cached; never logs.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);
    void removeAll();
    // Drops the frames only the cache holds.
    void removeUnusedSpriteFrames();
    size_t size() const { return frames_.size(); }

    // Picture lookup for sprites and animations: the cached frame of that name, else the whole file as
    // a frame (then cached under the name). Null on a missing picture, after exactly one log line
    // (from TextureCache), so callers need not log again.
    SpriteFrame* frameForPicture(const std::string& name);

    ~SpriteFrameCache();

private:
    SpriteFrameCache() = default;
    std::unordered_map<std::string, SpriteFrame*> frames_;
};

}  // namespace engine
