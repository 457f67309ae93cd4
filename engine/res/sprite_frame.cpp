// Sprite frames: a texture region plus the trim and rotation needed to draw it as the original picture.
#include "engine/res/sprite_frame.h"

#include "engine/res/texture2d.h"

namespace engine {

std::atomic<uint32_t> SpriteFrame::textureChanges_{0};

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated, Vec2 offset,
                                 Size originalSize) {
    auto* frame = new SpriteFrame();
    frame->texture_.reset(texture);  // no sprite shows it yet: not a change
    frame->rect_ = rectInPixels;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = (originalSize.width <= 0 && originalSize.height <= 0) ? rectInPixels.size : originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == texture_) return;
    texture_.reset(texture);
    textureChanges_.fetch_add(1, std::memory_order_relaxed);
}

Vec2 SpriteFrame::getTrimOrigin() const {
    return {(originalSize_.width - rect_.size.width) / 2 + offset_.x,
            (originalSize_.height - rect_.size.height) / 2 + offset_.y};
}

void SpriteFrame::getUVs(Vec2 out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = Vec2();
    if (!texture_ || texture_->getPixelsWide() <= 0 || texture_->getPixelsHigh() <= 0) return;
    float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
    float left = rect_.origin.x / tw, top = rect_.origin.y / th;
    if (!rotated_) {
        float right = (rect_.origin.x + rect_.size.width) / tw;
        float bottom = (rect_.origin.y + rect_.size.height) / th;
        out[0] = {left, bottom};
        out[1] = {right, bottom};
        out[2] = {left, top};
        out[3] = {right, top};
        return;
    }
    // Stored turned clockwise: the picture's left edge runs along the region's top, its bottom-left
    // corner is the region's top-left.
    float right = (rect_.origin.x + rect_.size.height) / tw;
    float bottom = (rect_.origin.y + rect_.size.width) / th;
    out[0] = {left, top};
    out[1] = {left, bottom};
    out[2] = {right, top};
    out[3] = {right, bottom};
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = create(texture_.get(), rect_, rotated_, offset_, originalSize_);
    copy->name_ = name_;
    return copy;
}

}  // namespace engine
