// A push button made from one picture (optional pressed and disabled pictures): it claims and
// swallows a touch that begins inside it and reports a click when that touch ends inside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace engine {

class EventListenerTouchOneByOne;
class Event;
class SpriteFrame;
class Touch;

namespace ui {

class Button : public Node {
public:
    using ClickCallback = std::function<void(Ref*)>;

    // Missing pictures give a 0 x 0 button (never null) after the picture cache's log line.
    static Button* create();
    static Button* create(const std::string& normalPicture, const std::string& selectedPicture = "",
                          const std::string& disabledPicture = "");
    ~Button() override;
    bool init() override;
    virtual bool init(const std::string& normalPicture, const std::string& selectedPicture,
                      const std::string& disabledPicture);

    // The content size follows the normal picture.
    void loadTextureNormal(const std::string& picture);
    void loadTexturePressed(const std::string& picture);
    void loadTextureDisabled(const std::string& picture);
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled);
    const std::string& getNormalPictureName() const;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setBright(bool bright) { bright_ = bright; }
    bool isBright() const { return bright_; }
    // A slight zoom while pressed (zoomScale: the extra scale, 0.1 by default).
    void setPressedActionEnabled(bool enabled) { pressedActionEnabled_ = enabled; }
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }
    bool isHighlighted() const { return pressed_; }

    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }
    // A click that comes from elsewhere than a touch (a back key): delivered as a release inside
    // delivers one, only while the button would take that touch. Whether it was delivered.
    bool performClick();

    // Whether a world point lies inside the button's content box.
    bool hitTest(const Vec2& worldPoint) const;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void draw(DrawContext& context, const AffineTransform& nodeToWorld) override;
    const char* typeName() const override { return "Button"; }

private:
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    void setPressed(bool pressed);
    bool isShownAndReachable() const;
    void registerListener();
    void unregisterListener();
    static void setFrame(SpriteFrame*& slot, SpriteFrame* frame);

    SpriteFrame* normal_ = nullptr;
    SpriteFrame* pressedFrame_ = nullptr;
    SpriteFrame* disabled_ = nullptr;
    EventListenerTouchOneByOne* listener_ = nullptr;
    ClickCallback clickCallback_;
    bool enabled_ = true;
    bool touchEnabled_ = true;
    bool bright_ = true;
    bool pressedActionEnabled_ = false;
    bool pressed_ = false;
    float zoomScale_ = 0.1f;
    float scaleBeforePressX_ = 1, scaleBeforePressY_ = 1;

protected:
    Button() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace ui
}  // namespace engine
