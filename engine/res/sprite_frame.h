// A rectangle of a texture drawn as one picture, with the trim and rotation of an atlas entry.
#pragma once

#include "engine/base/ref_ptr.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/base/geometry.h"
#include "engine/base/ref.h"

namespace engine {

class Texture2D;

// Conventions (pixels are points):
// - getRect(): origin = top-left corner of the region in the texture, y counted down from the top row;
//   size = the picture as displayed (unrotated), trimmed.
// - isRotated(): the region in the texture is rect.size.height wide and rect.size.width high, holding
//   the picture turned 90 degrees clockwise (its top edge lies along the region's right side).
// - getOffset(): where the trimmed rect's centre sits relative to the original picture's centre,
//   y up. getOriginalSize(): the untrimmed picture, which is the sprite's content size.
class SpriteFrame : public Ref {
public:
    // originalSize {0,0} means untrimmed: the rect's size. A null texture gives an empty frame.
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated = false, Vec2 offset = {},
                               Size originalSize = {});
    ~SpriteFrame() override;

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture);
    // How many times any frame has been given another texture: sprites that saw the same count
    // when they took their quad know their frame's texture stands without reading the frame.
    static uint32_t textureChanges() { return textureChanges_.load(std::memory_order_relaxed); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }
    // The picture name it was made from ("skinani0_1_9.png"), or its atlas entry name.
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    // Bottom-left corner of the trimmed quad inside the sprite's content box (y up):
    // (originalSize - rect.size) / 2 + offset.
    Vec2 getTrimOrigin() const;
    // Normalised texture coordinates (v = 0 on the top row) of the displayed quad's corners, in the
    // order bottom-left, bottom-right, top-left, top-right. Rotation is already applied. All zero
    // without a texture.
    void getUVs(Vec2 out[4]) const;

    // An autoreleased copy sharing the texture.
    SpriteFrame* clone() const;

private:
    static std::atomic<uint32_t> textureChanges_;
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;

protected:
    SpriteFrame() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
