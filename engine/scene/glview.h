// The display: the frame (window or offscreen target) in pixels and the design resolution mapped
// onto it. Backends subclass it; the default factory makes a headless view.
#pragma once

#include <functional>
#include <string>

#include "engine/base/geometry.h"
#include "engine/base/ref.h"

namespace engine {

enum class ResolutionPolicy {
    // Uniform scale that covers the frame; the overflowing axis is cropped (visible rect shrinks).
    NO_BORDER,
    // Uniform scale that fits the frame; the design area is fully visible, letterboxed.
    SHOW_ALL,
    // Each axis scaled on its own; the design area fills the frame, distorted.
    EXACT_FIT,
};

class GLView : public Ref {
public:
    GLView() = default;
    struct ContextAttrs {
        int r = 8, g = 8, b = 8, a = 8, depth = 24, stencil = 8;
    };
    // Asked for before the display is created; backends read them.
    static void setGLContextAttrs(ContextAttrs attrs);
    static ContextAttrs getGLContextAttrs();

    using Factory = std::function<GLView*(const std::string& title, const Rect& frame)>;
    // Installs the backend factory (null restores the headless default).
    static void setFactory(Factory factory);
    // Through the installed factory; autoreleased.
    static GLView* createWithRect(const std::string& title, const Rect& frame);

    ~GLView() override;

    virtual void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    Vec2 getVisibleOrigin() const;
    Size getVisibleSize() const;
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The frame rectangle (pixels, y up from the frame's bottom-left) the design area maps to.
    Rect getViewportRect() const;

    // Where the frame is shown: a window can be resized without laying the game out again; the
    // frame is then drawn scaled to fit the window, centred, with bars. Zero (the default) means
    // the window is the frame.
    void setPresentationSize(float width, float height);
    Size getPresentationSize() const;
    // The rectangle (pixels, y up) that the frame takes in a target of `target` pixels with the
    // presentation's shape (a drawable can have more pixels than the window).
    Rect getPresentRect(const Size& target) const;
    // A window pixel (y down from the top-left of the presentation) to design points (y up).
    Vec2 frameToDesign(const Vec2& windowPixel) const;

    const std::string& getTitle() const { return title_; }
    virtual bool isOpenGLReady() { return true; }
    virtual void swapBuffers() {}
    virtual bool windowShouldClose() { return false; }
    virtual void pollEvents() {}
    virtual void end() {}

protected:
    bool initWithRect(const std::string& title, const Rect& frame);

private:
    void updateScale();

    std::string title_;
    Size frameSize_;
    Size presentationSize_;
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::NO_BORDER;
    bool designSet_ = false;
    float scaleX_ = 1, scaleY_ = 1;
};

}  // namespace engine
