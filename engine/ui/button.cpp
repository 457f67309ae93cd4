// Button: its picture, the pressed and disabled looks, and the touch handling that turns a press
// released inside into a click.
#include "engine/ui/button.h"

#include "engine/input/event.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/input/touch.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"

namespace engine {
namespace ui {
namespace {

// An empty name gives null without asking the cache, so an optional picture that was not supplied
// simply leaves its slot empty.
SpriteFrame* pictureFrame(const std::string& picture) {
    if (picture.empty()) return nullptr;
    return SpriteFrameCache::getInstance()->frameForPicture(picture);
}

// getNormalPictureName() returns a reference, so a button without a picture needs a string that
// outlives the call.
const std::string& emptyName() {
    static const std::string empty;
    return empty;
}

}  // namespace

Button* Button::create() { return createWithInit<Button>(); }

Button* Button::create(const std::string& normalPicture, const std::string& selectedPicture,
                       const std::string& disabledPicture) {
    auto* button = new Button();
    if (button->init(normalPicture, selectedPicture, disabledPicture)) {
        // The reference from new passes to the autorelease pool, so a caller who wants to keep the
        // button must retain it or add it to a parent.
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button::~Button() {
    unregisterListener();
    setFrame(normal_, nullptr);
    setFrame(pressedFrame_, nullptr);
    setFrame(disabled_, nullptr);
}

bool Button::init() { return init("", "", ""); }

bool Button::init(const std::string& normalPicture, const std::string& selectedPicture,
                  const std::string& disabledPicture) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    loadTextures(normalPicture, selectedPicture, disabledPicture);
    return true;
}

// Each slot owns one reference to its frame, and passing nullptr gives it up, as the destructor
// does. The new frame is retained before the old one is released.
void Button::setFrame(SpriteFrame*& slot, SpriteFrame* frame) {
    if (frame == slot) return;
    if (frame) frame->retain();
    if (slot) slot->release();
    slot = frame;
}

// The size set here is the box that hitTest() checks and draw() stretches the other pictures over.
// With no frame it becomes 0 x 0.
void Button::loadTextureNormal(const std::string& picture) {
    setFrame(normal_, pictureFrame(picture));
    setContentSize(normal_ ? normal_->getOriginalSize() : Size());
}

void Button::loadTexturePressed(const std::string& picture) { setFrame(pressedFrame_, pictureFrame(picture)); }

void Button::loadTextureDisabled(const std::string& picture) { setFrame(disabled_, pictureFrame(picture)); }

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(selected);
    loadTextureDisabled(disabled);
}

const std::string& Button::getNormalPictureName() const { return normal_ ? normal_->getName() : emptyName(); }

void Button::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    // Ends a press in progress at once, restoring the scale, instead of waiting for the next touch
    // event.
    if (!enabled) setPressed(false);
}

// The point is tested in the button's own space, so its current scale counts, including the press
// zoom: 100 units wide at scale 1 becomes 110 while pressed with a zoom of 0.1.
bool Button::hitTest(const Vec2& worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    const Size& size = getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

// One hidden ancestor is enough to make the button unreachable, even if its own visible flag is
// set.
bool Button::isShownAndReachable() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

void Button::registerListener() {
    if (listener_) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->retain();
    listener_->setSwallowTouches(true);
    // The handlers capture a bare this, so the listener must be unregistered before the button is
    // gone; cleanup() and the destructor both do it.
    listener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
}

void Button::unregisterListener() {
    if (!listener_) return;
    if (listener_->isRegistered()) Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
    listener_->release();
    listener_ = nullptr;
}

void Button::onEnter() {
    Node::onEnter();
    // Registered on every entry so that a button cleaned up and added again still works.
    if (listener_ && !listener_->isRegistered()) unregisterListener();
    // Does nothing if the earlier listener is still registered, so leaving and entering again
    // without cleanup() adds no second one.
    registerListener();
}

void Button::onExit() {
    setPressed(false);
    Node::onExit();
}

void Button::cleanup() {
    Node::cleanup();
    unregisterListener();
}

bool Button::onTouchBegan(Touch* touch, Event*) {
    if (!enabled_ || !touchEnabled_ || !isShownAndReachable()) return false;
    if (!hitTest(touch->getLocation())) return false;
    setPressed(true);
    return true;
}

void Button::onTouchMoved(Touch* touch, Event*) {
    setPressed(enabled_ && touchEnabled_ && hitTest(touch->getLocation()));
}

void Button::onTouchEnded(Touch* touch, Event*) {
    // Tested before setPressed(false) shrinks a zoomed button: 52 units from the centre of a
    // 100-wide one is inside the zoomed half-width of 55 but outside the plain 50.
    bool inside = hitTest(touch->getLocation());
    setPressed(false);
    if (!inside || !enabled_ || !touchEnabled_ || !clickCallback_) return;
    // The click handler may remove this button (and release it) or replace the callback.
    retain();
    // Runs a copy, since a handler that replaces clickCallback_ would otherwise destroy the
    // function while it is executing.
    ClickCallback callback = clickCallback_;
    callback(this);
    release();
}

void Button::onTouchCancelled(Touch*, Event*) { setPressed(false); }

// Applies the conditions of a touch except the hit test, and also requires a running node. The
// pressed look is not shown.
bool Button::performClick() {
    if (!enabled_ || !touchEnabled_ || !isRunning() || !isShownAndReachable() || !clickCallback_) return false;
    retain();
    ClickCallback callback = clickCallback_;
    callback(this);
    release();
    return true;
}

void Button::setPressed(bool pressed) {
    // Every move inside the button asks for pressed again. Without this return the zoomed scale
    // would be saved as the original and zoomed once more, 1 to 1.1 to 1.21.
    if (pressed == pressed_) return;
    pressed_ = pressed;
    if (!pressedActionEnabled_) return;
    if (pressed) {
        scaleBeforePressX_ = getScaleX();
        scaleBeforePressY_ = getScaleY();
        setScale(scaleBeforePressX_ * (1 + zoomScale_), scaleBeforePressY_ * (1 + zoomScale_));
    } else {
        setScale(scaleBeforePressX_, scaleBeforePressY_);
    }
}

// Disabled takes precedence over pressed, and either falls back to the normal picture when its own
// is missing.
void Button::draw(DrawContext& context, const AffineTransform& nodeToWorld) {
    SpriteFrame* frame = normal_;
    if (!enabled_ && disabled_)
        frame = disabled_;
    else if (pressed_ && pressedFrame_)
        frame = pressedFrame_;
    if (!frame || !frame->getTexture()) return;
    render::QuadSlot quad = context.addQuad(frame->getTexture(), BlendFunc(), getGlobalZOrder());
    if (!quad.v) return;
    // Pressed and disabled pictures are stretched over the normal picture's box.
    Size box = getContentSize();
    Size own = frame->getOriginalSize();
    AffineTransform fit = nodeToWorld;
    // The zero checks guard the divisions below. A 100 x 50 picture in a 120 x 50 box gets a = 1.2
    // and d = 1.
    if (own.width > 0 && own.height > 0 && (own.width != box.width || own.height != box.height)) {
        AffineTransform stretch;
        stretch.a = box.width / own.width;
        stretch.d = box.height / own.height;
        fit = nodeToWorld.after(stretch);
    }
    // The quad is built at the picture's own size, because fit already carries the stretch to the
    // box.
    Sprite::buildQuad(*frame, own, false, false, fit, drawColor(), drawOpacity(), quad);
}

}  // namespace ui
}  // namespace engine
