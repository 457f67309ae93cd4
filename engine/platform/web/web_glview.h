// The browser display: a WebGL 1 context (GL ES 2.0, 8-bit stencil for the clipping masks) on the
// page's canvas. The game is laid out once by the desktop's rule (FrameShape) for the size the page
// gives the canvas; later resizes scale that picture to fit, with bars. Mouse and fingers on the
// canvas become engine touches in design points, Space and Up a tap at the centre, the arrows, Enter,
// Escape and the wheel go to the keyboard listeners (the shop's); hiding the page
// (another tab, a minimised window, a phone's home button) and showing it again are reported, as is
// the first gesture (browsers let a page start its sound only from one). Nothing closes the game: a
// page has no quit key.
#pragma once

#include <functional>
#include <string>

#include "engine/platform/desktop/gl_functions.h"
#include "engine/scene/glview.h"

namespace engine {
namespace web {

class WebGLView : public GLView {
public:
    // The canvas as a CSS selector ("#canvas" on the game's page).
    static constexpr const char* kCanvas = "#canvas";

    // Null with one "WINDOW: ..." line when the page gives no WebGL context with a stencil buffer.
    // Autoreleased on success.
    static WebGLView* create(const std::string& title);
    // Makes GLView::createWithRect open this view; if that fails it logs and gives a headless view,
    // which the caller can tell apart with dynamic_cast.
    static void installFactory();

    ~WebGLView() override;

    // The page decides the canvas size: the launch's request keeps the layout of the canvas.
    void setFrameSize(float width, float height) override;
    bool isOpenGLReady() override { return context_ != 0; }

    // Follows the canvas's size on the page: the drawing buffer gets its pixels (times the screen's
    // density) and the picture is shown over the whole canvas. Call once per displayed frame.
    void fitCanvas();
    void getDrawableSize(int* width, int* height) const;
    const desktop::GLFunctions& gl() const { return gl_; }

    std::function<void()> onHidden;
    std::function<void()> onShown;
    // Called once, inside the first mouse press, touch or key press on the page.
    std::function<void()> onFirstGesture;

    // Event plumbing for the browser's call-backs (canvas pixels, y down).
    void touchPhase(int phase, int id, float x, float y);
    void keyTap();  // Space or Up: a tap at the visible centre
    void visibility(bool hidden);
    void gesture();

private:
    WebGLView() = default;
    bool init(const std::string& title);
    void cssSize(double* width, double* height) const;

    int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    desktop::GLFunctions gl_;
    bool mouseDown_ = false;
    bool gestured_ = false;
    bool hidden_ = false;
    int drawableW_ = 0, drawableH_ = 0;
    double cssW_ = 0, cssH_ = 0;
};

}  // namespace web
}  // namespace engine
