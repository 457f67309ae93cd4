// GLView: the resolution policies, the frame-to-design mapping and the backend factory.
#include "engine/scene/glview.h"

#include <algorithm>

#include "engine/platform/headless/headless_glview.h"

namespace engine {
namespace {

// Maps game coordinates, the design area, onto a frame of pixels, and that frame onto a window
// that may have another size. Changes to the frame or design size end in updateScale, which turns
// the two sizes and the policy into one scale per axis. The visible area, the viewport and
// frameToDesign are worked out from those scales on each call, so they can't go stale. The context
// attributes and the backend factory are shared by the whole process.
GLView::ContextAttrs& contextAttrs() {
    static GLView::ContextAttrs attrs;
    return attrs;
}
GLView::Factory& factory() {
    static GLView::Factory installed;
    return installed;
}

}  // namespace

void GLView::setGLContextAttrs(ContextAttrs attrs) { contextAttrs() = attrs; }

GLView::ContextAttrs GLView::getGLContextAttrs() { return contextAttrs(); }

void GLView::setFactory(Factory make) { factory() = std::move(make); }

GLView* GLView::createWithRect(const std::string& title, const Rect& frame) {
    if (factory()) return factory()(title, frame);
    return HeadlessGLView::create(title, frame);
}

GLView::~GLView() = default;

// setFrameSize is virtual, so a backend's override runs during init too.
bool GLView::initWithRect(const std::string& title, const Rect& frame) {
    title_ = title;
    setFrameSize(frame.size.width, frame.size.height);
    return true;
}

void GLView::setFrameSize(float width, float height) {
    frameSize_ = Size(width, height);
    updateScale();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A size that is zero or negative is ignored, and the earlier mapping stays in force.
    if (width <= 0 || height <= 0) return;
    designSize_ = Size(width, height);
    policy_ = policy;
    designSet_ = true;
    updateScale();
}

void GLView::updateScale() {
    // Until a design size is set, the design area follows the frame and both scales come out as 1.
    if (!designSet_) designSize_ = frameSize_;
    if (designSize_.width <= 0 || designSize_.height <= 0 || frameSize_.width <= 0 || frameSize_.height <= 0) {
        // frameToDesign divides by the scales, so they must not become zero while a size is still
        // empty.
        scaleX_ = scaleY_ = 1;
        return;
    }
    float sx = frameSize_.width / designSize_.width;
    float sy = frameSize_.height / designSize_.height;
    // With an 800x600 frame and a 400x400 design, sx is 2 and sy is 1.5: NO_BORDER takes 2,
    // SHOW_ALL takes 1.5, EXACT_FIT keeps both.
    switch (policy_) {
        case ResolutionPolicy::NO_BORDER:
            scaleX_ = scaleY_ = std::max(sx, sy);
            break;
        case ResolutionPolicy::SHOW_ALL:
            scaleX_ = scaleY_ = std::min(sx, sy);
            break;
        case ResolutionPolicy::EXACT_FIT:
            scaleX_ = sx;
            scaleY_ = sy;
            break;
    }
}

Size GLView::getVisibleSize() const {
    // Only the cropping policy hides part of the design area.
    if (policy_ == ResolutionPolicy::NO_BORDER && designSet_ && scaleX_ > 0 && scaleY_ > 0) {
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    }
    return designSize_;
}

Vec2 GLView::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NO_BORDER && designSet_) {
        Size visible = getVisibleSize();
        // In that NO_BORDER case 400x300 is visible, so the origin is (0, 50): the crop is split
        // evenly between both ends.
        return Vec2((designSize_.width - visible.width) / 2, (designSize_.height - visible.height) / 2);
    }
    return Vec2();
}

Rect GLView::getViewportRect() const {
    float w = designSize_.width * scaleX_, h = designSize_.height * scaleY_;
    // The origin is negative on an axis that NO_BORDER crops.
    return Rect((frameSize_.width - w) / 2, (frameSize_.height - h) / 2, w, h);
}

void GLView::setPresentationSize(float width, float height) {
    // One bad side clears both, which is why getPresentationSize can test the width alone.
    presentationSize_ = width > 0 && height > 0 ? Size(width, height) : Size();
}

Size GLView::getPresentationSize() const { return presentationSize_.width > 0 ? presentationSize_ : frameSize_; }

Rect GLView::getPresentRect(const Size& target) const {
    if (frameSize_.width <= 0 || frameSize_.height <= 0) return Rect(0, 0, target.width, target.height);
    float scale = std::min(target.width / frameSize_.width, target.height / frameSize_.height);
    float w = frameSize_.width * scale, h = frameSize_.height * scale;
    return Rect((target.width - w) / 2, (target.height - h) / 2, w, h);
}

Vec2 GLView::frameToDesign(const Vec2& windowPixel) const {
    // Window pixel -> frame pixel through the presentation, then frame -> design.
    Size window = getPresentationSize();
    Rect shown = getPresentRect(window);
    // One factor serves both axes, because getPresentRect scales uniformly. An 800x600 frame in a
    // 1600x900 window is shown 1200x900 from x = 200, so window x = 800 gives frame x = 400.
    float toFrame = shown.size.width > 0 ? frameSize_.width / shown.size.width : 1;
    float yUpInWindow = window.height - windowPixel.y;
    Vec2 framePixel((windowPixel.x - shown.origin.x) * toFrame, (yUpInWindow - shown.origin.y) * toFrame);
    Rect viewport = getViewportRect();
    return Vec2((framePixel.x - viewport.origin.x) / scaleX_, (framePixel.y - viewport.origin.y) / scaleY_);
}

}  // namespace engine
