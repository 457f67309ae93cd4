// The headless display and the desktop's layout rule.
#include "engine/platform/headless/headless_glview.h"

#include <algorithm>
#include <cmath>

namespace engine {

Size FrameShape::layoutFor(const Size& frame) {
    if (frame.width <= 0 || frame.height <= 0) return frame;
    float aspect = frame.width / frame.height;
    // Whole pixels: the picture is drawn into a pixel rectangle (a ratio's rounding error must not
    // cost a pixel).
    auto whole = [](float v) { return std::floor(v + 0.001f); };
    if (aspect > kWidest) return Size(std::min(frame.width, whole(frame.height * kWidest)), frame.height);
    if (aspect < kNarrowest) return Size(frame.width, std::min(frame.height, whole(frame.width / kNarrowest)));
    return frame;
}

HeadlessGLView* HeadlessGLView::create(const std::string& title, const Rect& frame) {
    auto* view = new HeadlessGLView();
    if (view->initWithRect(title, frame)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

void HeadlessGLView::setFrameSize(float width, float height) {
    if (!desktopShape_) {
        GLView::setFrameSize(width, height);
        return;
    }
    Size layout = FrameShape::layoutFor(Size(width, height));
    GLView::setFrameSize(layout.width, layout.height);
    setPresentationSize(width, height);
}

}  // namespace engine
