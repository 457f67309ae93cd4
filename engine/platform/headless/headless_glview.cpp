// The headless display.
#include "engine/platform/headless/headless_glview.h"

namespace engine {

HeadlessGLView* HeadlessGLView::create(const std::string& title, const Rect& frame) {
    auto* view = new HeadlessGLView();
    if (view->initWithRect(title, frame)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

}  // namespace engine
