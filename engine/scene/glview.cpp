// GLView: the resolution policies, the frame-to-design mapping and the backend factory.
#include "engine/scene/glview.h"

#include <algorithm>

#include "engine/platform/headless/headless_glview.h"

namespace engine {
namespace {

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
    if (width <= 0 || height <= 0) return;
    designSize_ = Size(width, height);
    policy_ = policy;
    designSet_ = true;
    updateScale();
}

void GLView::updateScale() {
    if (!designSet_) designSize_ = frameSize_;
    if (designSize_.width <= 0 || designSize_.height <= 0 || frameSize_.width <= 0 || frameSize_.height <= 0) {
        scaleX_ = scaleY_ = 1;
        return;
    }
    float sx = frameSize_.width / designSize_.width;
    float sy = frameSize_.height / designSize_.height;
    switch (policy_) {
        case ResolutionPolicy::NO_BORDER: scaleX_ = scaleY_ = std::max(sx, sy); break;
        case ResolutionPolicy::SHOW_ALL: scaleX_ = scaleY_ = std::min(sx, sy); break;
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
        return Vec2((designSize_.width - visible.width) / 2, (designSize_.height - visible.height) / 2);
    }
    return Vec2();
}

Rect GLView::getViewportRect() const {
    float w = designSize_.width * scaleX_, h = designSize_.height * scaleY_;
    return Rect((frameSize_.width - w) / 2, (frameSize_.height - h) / 2, w, h);
}

Vec2 GLView::frameToDesign(const Vec2& framePixel) const {
    Rect viewport = getViewportRect();
    float yUp = frameSize_.height - framePixel.y;
    return Vec2((framePixel.x - viewport.origin.x) / scaleX_, (yUp - viewport.origin.y) / scaleY_);
}

}  // namespace engine
