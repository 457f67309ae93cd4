// Sprite: one frame drawn as a quad, trimmed, rotated in the atlas or not, flipped, tinted.
#include "engine/scene/sprite.h"

#include "engine/base/log.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/res/texture2d.h"

namespace engine {
namespace {

// Gives getPictureName something to return by reference when there is no frame; the static
// outlives each call, where a temporary would dangle.
const std::string& emptyName() {
    static const std::string empty;
    return empty;
}

// A null frame still gives a sprite, one without a frame: draw returns at once for it, so a failed
// lookup in the creators below costs the picture and not the node.
Sprite* createWithFrameOrEmpty(SpriteFrame* frame) {
    Sprite* sprite = Sprite::create();
    if (sprite && frame) sprite->setSpriteFrame(frame);
    return sprite;
}

}  // namespace

Sprite* Sprite::create() { return createWithInit<Sprite>(); }

Sprite* Sprite::create(const std::string& picture) {
    return createWithFrameOrEmpty(SpriteFrameCache::getInstance()->frameForPicture(picture));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) log("SPRITE: null sprite frame");
    return createWithFrameOrEmpty(frame);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) log("SPRITE: no sprite frame named %s", name.c_str());
    return createWithFrameOrEmpty(frame);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* sprite = create();
    if (sprite && texture) sprite->setTexture(texture);
    return sprite;
}

Sprite::~Sprite() {}

// The children list is still empty here, so the node starts out marked as a sprite leaf.
Sprite::Sprite() { markSpriteLeaf(); }

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Sprite::setTexture(const std::string& picture) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->frameForPicture(picture);
    // A missing picture keeps what was shown, after the cache's log line.
    if (frame) setSpriteFrame(frame);
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
        return;
    }
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(Vec2(), texture->getContentSize()));
    // Named after the file, as a picture looked up by name would be.
    const std::string& path = texture->getPath();
    // "ui/icons/star.png" becomes "star.png"; a path without a slash is used whole.
    size_t slash = path.find_last_of('/');
    frame->setName(slash == std::string::npos ? path : path.substr(slash + 1));
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // Setting the frame already held changes nothing, so a content size set since then stays.
    if (frame == frame_) return;
    frame_.reset(frame);
    // Needed even though setContentSize can mark the quad stale too: two frames of equal original
    // size would not trigger that, and the old corners and texture coordinates would remain.
    setQuadState(QuadState::Stale);
    setContentSize(frame ? frame->getOriginalSize() : Size());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("SPRITE: no sprite frame named %s", frameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

Texture2D* Sprite::getTexture() const { return frame_ ? frame_->getTexture() : nullptr; }

const std::string& Sprite::getPictureName() const { return frame_ ? frame_->getName() : emptyName(); }

void Sprite::setTextureRect(const Rect& rectInPixels) {
    Texture2D* texture = getTexture();
    if (!texture) return;
    SpriteFrame* frame = SpriteFrame::create(texture, rectInPixels);
    // The name has to be read before setSpriteFrame, because getPictureName takes it from the
    // frame about to be replaced.
    frame->setName(getPictureName());
    setSpriteFrame(frame);
}

void Sprite::setContentSize(const Size& size) {
    // Compared before the base class stores the new size. The quad depends on it because localQuad
    // mirrors a flipped picture within the content box.
    if (size != getContentSize()) setQuadState(QuadState::Stale);
    Node::setContentSize(size);
}

void Sprite::buildQuad(const SpriteFrame& frame, const Size& contentSize, bool flippedX, bool flippedY,
                       const AffineTransform& nodeToWorld, const Color3B& color, uint8_t opacity,
                       const render::QuadSlot& out) {
    Vec2 corners[4], uv[4];
    localQuad(frame, contentSize, flippedX, flippedY, corners, uv);
    render::writeQuad(out, nodeToWorld, corners, uv, color, opacity);
}

// Corners and texture coordinates share one order: bottom-left, bottom-right, top-left, top-right.
// The quad covers only the trimmed rectangle, in node space.
void Sprite::localQuad(const SpriteFrame& frame, const Size& contentSize, bool flippedX, bool flippedY,
                       Vec2 (&corners)[4], Vec2 (&uv)[4]) {
    frame.getUVs(uv);
    const Size& size = frame.getRect().size;
    Vec2 origin = frame.getTrimOrigin();
    // Flipping mirrors the picture inside the content box, trim included.
    if (flippedX) {
        // With a content width of 100 and a trimmed width of 60 starting at 10, the new start is
        // 100 - 10 - 60 = 30, so the gap of 10 moves to the right side.
        origin.x = contentSize.width - origin.x - size.width;
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    if (flippedY) {
        origin.y = contentSize.height - origin.y - size.height;
        std::swap(uv[0], uv[2]);
        std::swap(uv[1], uv[3]);
    }
    corners[0] = origin;
    corners[1] = {origin.x + size.width, origin.y};
    corners[2] = {origin.x, origin.y + size.height};
    corners[3] = {origin.x + size.width, origin.y + size.height};
}

// Keeps runTexture_ non-null only while the quad is ready. It copies quadTexture_, so that must be
// set before a change to Ready.
void Sprite::setQuadState(QuadState state) {
    quadState_ = state;
    runTexture_ = state == QuadState::Ready ? quadTexture_ : nullptr;
}

// Needs a non-null frame_. Resetting keptKey_ makes the next comparison in draw refill the kept
// vertices, even if mapping and look are unchanged.
void Sprite::rebuildQuad(const Texture2D* texture) {
    quadTexture_ = texture;
    seenTextureChanges_ = SpriteFrame::textureChanges();
    keptKey_ = kStale;
    const Size& size = frame_->getRect().size;
    if (!texture || size.width <= 0 || size.height <= 0) {
        // Remembered as Empty, so later draws stop early until the texture differs or something
        // marks the quad stale.
        setQuadState(QuadState::Empty);
        return;
    }
    setQuadState(QuadState::Ready);
    Vec2 corners[4];
    localQuad(*frame_, getContentSize(), flippedX_, flippedY_, corners, uv_);
    // The rectangle is axis-aligned in node space, so two opposite corners are enough; refillKept
    // derives all four from them.
    rectX0_ = corners[0].x;
    rectY0_ = corners[0].y;
    rectX1_ = corners[3].x;
    rectY1_ = corners[3].y;
}

void Sprite::refillKept(const render::QuadMapping& map, const AffineTransform& nodeToWorld) {
    const Color4B& look = drawLook();
    const float xs[4] = {rectX0_, rectX1_, rectX0_, rectX1_}, ys[4] = {rectY0_, rectY0_, rectY1_, rectY1_};
    for (int i = 0; i < 4; ++i) {
        // Vertices and corners are both stored by slot, not by corner number, so that they stay
        // matched when the mapping reorders them.
        int at = map.slotOf(i);
        render::Vertex& v = kept_[at];
        v.r = look.r;
        v.g = look.g;
        v.b = look.b;
        v.a = look.a;
        // Scales the frame's coordinate into the mapped area: with u0 = 0.5 and su = 0.25, a u of
        // 0.5 becomes 0.625.
        v.u = map.u0 + uv_[i].x * map.su;
        v.v = map.v0 + uv_[i].y * map.sv;
        keptCorners_.set(at, xs[i], ys[i]);
    }
    placed_.take(keptCorners_, nodeToWorld);
    // A mapping that nothing keeps is filled in again next time.
    keptKey_ = map.id == 0 ? kStale : keyOf(map, look.bits());
}

void Sprite::visit(DrawContext& context, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    Node::visit(context, parentToWorld, parentFlags);
}

void Sprite::draw(DrawContext& context, const AffineTransform& nodeToWorld) {
    if (!frame_) return;
    Texture2D* texture = frame_->getTexture();
    // A frame can be given another texture (of another size) while it is shown.
    if (quadState_ == QuadState::Stale || texture != quadTexture_) rebuildQuad(texture);
    if (quadState_ == QuadState::Empty) return;
    const render::QuadSlot& slot = context.addQuad(texture, blend_, getGlobalZOrder(), drawLook().bits());
    // Without vertex memory there is nothing to fill, and the kept state stays as it was.
    if (!slot.v) return;
    if (context.stream) {
        placeInStream(*context.stream, slot.v, slot.map, nodeToWorld);
        return;
    }
    // The key covers the mapping and the look but not the transform, so a sprite that only moves
    // reuses its kept colours and texture coordinates.
    if (keyOf(slot.map, drawLook().bits()) != keptKey_) refillKept(slot.map, nodeToWorld);
    for (int i = 0; i < 4; ++i) slot.v[i] = kept_[i];
    // Must follow the copy, which writes whole vertices and would overwrite the positions placed
    // here.
    render::placeCorners(slot.v, placed_, keptCorners_, nodeToWorld);
    notePlaced(nodeToWorld);
}

// Passes on the same kind of key that draw compares with keptKey_ outside a stream, made from the
// current mapping and displayed look.
void Sprite::placeInStream(const render::QuadStream& stream, render::Vertex* v, const render::QuadMapping& map,
                           const AffineTransform& nodeToWorld) {
    place(stream.keptStamp(), stream.frameStamp(), v, map, keyOf(map, drawLook().bits()), nodeToWorld);
}

}  // namespace engine
