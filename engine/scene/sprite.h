// A node that draws one sprite frame: trimmed and rotated atlas entries, flips, tinted by its
// displayed colour and opacity.
#pragma once

#include "engine/base/ref_ptr.h"

#include <string>

#include "engine/render/blend_func.h"
#include "engine/scene/node.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    // An empty sprite: no texture, size 0 x 0.
    static Sprite* create();
    // Through SpriteFrameCache::frameForPicture. A missing picture gives an empty sprite (never
    // null) after the cache's one log line.
    static Sprite* create(const std::string& picture);
    // A null frame gives an empty sprite.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A cached frame by name; an empty sprite and a log line when there is none.
    static Sprite* createWithSpriteFrameName(const std::string& name);
    // The whole texture as the frame; a null texture gives an empty sprite.
    static Sprite* createWithTexture(Texture2D* texture);

    ~Sprite() override;
    bool init() override;

    // Shows a whole picture (or the cached frame of that name); the content size follows it.
    void setTexture(const std::string& picture);
    // Shows the whole texture.
    void setTexture(Texture2D* texture);
    // Keeps the node's content size in step with the frame's original size. Null clears it.
    virtual void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture2D* getTexture() const;
    // The picture or frame name shown ("" when empty).
    const std::string& getPictureName() const;
    // Shows only part of the current texture (pixels, y down from the top row), untrimmed.
    void setTextureRect(const Rect& rectInPixels);

    void setFlippedX(bool flipped) {
        if (flipped != flippedX_) quadStale_ = true;
        flippedX_ = flipped;
    }
    void setFlippedY(bool flipped) {
        if (flipped != flippedY_) quadStale_ = true;
        flippedY_ = flipped;
    }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void setContentSize(const Size& size) override;
    void draw(DrawContext& context, const AffineTransform& nodeToWorld) override;
    const char* typeName() const override { return "Sprite"; }

    // The quad of `frame` laid over a content box of `contentSize`, in world space. Shared with
    // other nodes that show a frame (buttons).
    static void buildQuad(const SpriteFrame& frame, const Size& contentSize, bool flippedX, bool flippedY,
                          const AffineTransform& nodeToWorld, const Color3B& color, uint8_t opacity,
                          const render::QuadSlot& out);
    // The quad of `frame` in node space: corners (bl, br, tl, tr) and their texture coordinates.
    static void localQuad(const SpriteFrame& frame, const Size& contentSize, bool flippedX, bool flippedY,
                          Vec2 (&corners)[4], Vec2 (&uv)[4]);

private:
    RefPtr<SpriteFrame> frame_;
    // The local quad, kept until the frame, its texture, a flip or the content size changes.
    Vec2 corners_[4];
    Vec2 uv_[4];
    const Texture2D* quadTexture_ = nullptr;
    bool quadStale_ = true;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendFunc blend_;

protected:
    Sprite() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
