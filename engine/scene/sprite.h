// A node that draws one sprite frame: trimmed and rotated atlas entries, flips, tinted by its
// displayed colour and opacity.
#pragma once

#include "engine/base/ref_ptr.h"

#include <string>

#include "engine/render/blend_func.h"
#include "engine/res/sprite_frame.h"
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
        if (flipped != flippedX_) setQuadState(QuadState::Stale);
        flippedX_ = flipped;
    }
    void setFlippedY(bool flipped) {
        if (flipped != flippedY_) setQuadState(QuadState::Stale);
        flippedY_ = flipped;
    }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void setContentSize(const Size& size) override;
    // Final, so that the draw walk may draw any sprite without children itself (drawQuad).
    void visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags) final;
    void draw(DrawContext& context, const AffineTransform& nodeToWorld) final;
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
    friend class Node;
    // draw(), short when the quad continues the stream's run and the kept vertices still hold:
    // then only positions are written. For the draw walk's own use.
    void drawQuad(DrawContext& context, const AffineTransform& nodeToWorld) {
        render::QuadStream* stream = context.stream;
        if (stream && quadState_ == QuadState::Ready && frameTextureHolds(SpriteFrame::textureChanges())) {
            const uint32_t look = drawLook().bits();
            if (render::Vertex* v = stream->continueRun(quadTexture_, blend_, look)) {
                placeInStream(*stream, v, stream->runMapping(), nodeToWorld);
                return;
            }
        }
        Sprite::draw(context, nodeToWorld);
    }
    // For the walk's runs of sprites, which leave every other case to drawQuad: the kept quad can
    // go straight into the run under `run`, no frame having changed texture since it was taken
    // (`textureChanges` is SpriteFrame::textureChanges(), read once for the whole run)...
    bool continues(const render::QuadStream::Cursor& run, uint32_t textureChanges) const {
        return run.takes(runTexture_, blend_) && textureChanges == seenTextureChanges_;
    }
    // ... it holds for this key (the run's mapping, the displayed look; the node says whether its
    // corners hold for the world's linear part) ...
    bool keptFor(uint64_t key) const { return key == keptKey_; }
    // ... and then goes to `v` as it is, whole unless `v` holds it from the frame before.
    [[gnu::always_inline]] void placeKept(uint32_t keptStamp, uint32_t frameStamp, render::Vertex* v,
                                          const AffineTransform& t) {
        if (v != placedAt_ || placedStamp_ != keptStamp) {
            for (int i = 0; i < 4; ++i) v[i] = kept_[i];
            placedAt_ = v;
        }
        render::placeTranslated(v, placed_, t);
        placedStamp_ = frameStamp;
    }
    // Writes the kept quad at `v`, a stream's (whose stamps are given): only its positions when
    // `v` holds it already from the frame before.
    [[gnu::always_inline]] void place(uint32_t keptStamp, uint32_t frameStamp, render::Vertex* v,
                                      const render::QuadMapping& map, uint64_t key, const AffineTransform& t) {
        const bool refilled = key != keptKey_;
        if (refilled) refillKept(map, t);
        if (refilled || v != placedAt_ || placedStamp_ != keptStamp) {
            for (int i = 0; i < 4; ++i) v[i] = kept_[i];
            placedAt_ = v;
        }
        render::placeCorners(v, placed_, keptCorners_, t);
        placedStamp_ = frameStamp;
        notePlaced(t);
    }
    // place() for drawQuad and draw(), called: out of the way of the walk's copies of drawQuad
    // and of draw()'s list frames.
    [[gnu::noinline]] void placeInStream(const render::QuadStream& stream, render::Vertex* v,
                                         const render::QuadMapping& map, const AffineTransform& nodeToWorld);
    // Tells the node whether the kept corners, just placed by t, are through its world's linear
    // part (they are when t is that world, as it is for every draw the walk makes).
    void notePlaced(const AffineTransform& t) const {
        cornersPlacedBy(&t == &heldWorld() || placed_.holdsFor(heldWorld()));
    }
    // The frame still has the texture the quad was taken from. Its texture is read only after
    // some frame somewhere was given another, so a sprite that is only moved does not touch its
    // frame at all.
    bool frameTextureHolds(uint32_t changes) {
        if (changes == seenTextureChanges_) return true;
        if (frame_->getTexture() != quadTexture_) return false;
        seenTextureChanges_ = changes;
        return true;
    }
    enum class QuadState : uint8_t;
    void setQuadState(QuadState state);
    // Takes the frame's quad afresh (after a change of frame, texture, flip or content size).
    void rebuildQuad(const Texture2D* texture);
    // Fills kept_, keptCorners_ and placed_ for a target's mapping, the displayed look and a
    // transform.
    void refillKept(const render::QuadMapping& map, const AffineTransform& nodeToWorld);
    static uint64_t keyOf(const render::QuadMapping& map, uint32_t look) { return uint64_t(map.id) << 32 | look; }

    // What a frame that only moves the sprite reads, first, next to the node's own walk fields.
    const Texture2D* quadTexture_ = nullptr;
    // The four vertices as the target took them last, colour and texture coordinates filled in,
    // and the corners in its order (in node space, and through the latest linear part), so that a
    // frame that only moves the sprite writes only positions. Kept until the quad, the displayed
    // look or the target's mapping changes, which the key (mapping id, look) tells; kStale is
    // none's (no mapping id is all ones).
    static constexpr uint64_t kStale = ~uint64_t(0);
    uint64_t keptKey_ = kStale;
    BlendFunc blend_;
    uint32_t seenTextureChanges_ = 0;  // SpriteFrame::textureChanges() when quadTexture_ was taken
    // Where the kept quad went last, and in which frame of the stream (QuadStream::frameStamp).
    render::Vertex* placedAt_ = nullptr;
    uint32_t placedStamp_ = 0;
    // Empty: nothing to draw (no frame, no texture, or a frame without area).
    enum class QuadState : uint8_t { Ready, Stale, Empty };
    QuadState quadState_ = QuadState::Stale;
    // quadTexture_ while the quad is Ready, else null (which no run takes): what the walk's runs
    // compare, one test for both.
    const Texture2D* runTexture_ = nullptr;
    bool flippedX_ = false;
    bool flippedY_ = false;
    render::LinearCorners placed_;
    render::Vertex kept_[4];  // read only when the stream's vertices are not this sprite's from the frame before

    render::QuadCorners keptCorners_;  // read only when the linear part changes
    RefPtr<SpriteFrame> frame_;
    // The quad in node space, kept until the frame, its texture, a flip or the content size
    // changes: an axis-aligned rectangle, and the texture coordinates of its corners (bl, br, tl,
    // tr), flips applied.
    float rectX0_ = 0, rectY0_ = 0, rectX1_ = 0, rectY1_ = 0;
    Vec2 uv_[4];

protected:
    Sprite();
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
