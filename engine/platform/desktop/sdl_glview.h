// The desktop display: an SDL2 window with a desktop GL compatibility context where the driver
// has one (GL ES 2.0 otherwise), without depth or stencil buffers (the renderer clips offscreen),
// resizable, full screen on request or with F11. Its events become engine touches and
// window requests. The first window, of the launch's size or the one given, is shrunk (keeping its
// shape) to fit the screen's usable area and centred there with its frame on screen. The game is
// laid out once, for the window it opens with in the nearest shape FrameShape allows (headless runs
// use the same rule); later resizes and full screen scale that picture to fit, with bars, since
// scenes place their nodes when they are built. What is drawn follows the size the window really
// has, read every frame: without a window manager a full-screen request may change nothing.
#pragma once

#include <functional>
#include <string>

#include "engine/platform/desktop/gl_functions.h"
#include "engine/platform/desktop/sdl_input.h"
#include "engine/scene/glview.h"

struct SDL_Window;

namespace engine {
namespace desktop {

struct WindowOptions {
    bool fullscreen = false;
    bool vsync = true;
    // When set, the window opens at this size (shrunk to fit the screen) whatever the launch asks for.
    int width = 0, height = 0;
    // Try a desktop GL compatibility context first (GL_QUADS); false goes straight to GL ES 2.0.
    bool desktopGL = true;
};

class SdlGLView : public GLView {
public:
    // Null with one "WINDOW: ..." line when SDL, the window or every GL context fails.
    // Autoreleased on success.
    static SdlGLView* create(const std::string& title, const Rect& frame, const WindowOptions& options);
    // Makes GLView::createWithRect open the window; if that fails it logs and gives a headless
    // view, which the caller can tell apart with dynamic_cast.
    static void installFactory(const WindowOptions& options);

    ~SdlGLView() override;

    // Resizes the window and lays the game out for it; in full screen, or when WindowOptions fixed
    // the size, lays out for what the window really shows.
    void setFrameSize(float width, float height) override;
    bool isOpenGLReady() override { return context_ != nullptr; }
    void swapBuffers() override;
    bool windowShouldClose() override { return closeRequested_; }
    void pollEvents() override;
    void end() override { closeRequested_ = true; }

    void setFullscreen(bool fullscreen);
    bool isFullscreen() const { return fullscreen_; }
    // The GL drawable in pixels (larger than the frame on high-density screens), as the window really
    // is at the last pollEvents.
    void getDrawableSize(int* width, int* height) const;
    bool hasVsync() const { return vsync_; }
    const GLFunctions& gl() const { return gl_; }
    SDL_Window* window() const { return window_; }

    // Called from pollEvents when the window loses or regains the keyboard focus.
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;

private:
    SdlGLView() = default;
    bool init(const std::string& title, const Rect& frame, const WindowOptions& options);
    void apply(const InputResult& result);
    // Lays the game out for a window of this size (in the shape FrameShape allows) shown at this size.
    void layOutFor(int windowWidth, int windowHeight);
    // Scales a window size down, keeping its shape, to fit the usable area of a display; true when
    // it had to.
    static bool fitToDisplay(int display, int* width, int* height);
    // Centres the window in its display's usable area, its frame (the title bar) inside it as far
    // as the window manager tells how large the frame is.
    void placeOnScreen();
    // Reads the window's real size; a change lays the picture out for it.
    void followRealSize();
    // Pixels left for the window manager's frame and title bar around the usable area.
    static constexpr int kDecorationAllowance = 40;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    GLFunctions gl_;
    SdlInput input_;
    int drawableWidth_ = 0, drawableHeight_ = 0;  // what followRealSize read
    // Polls left to place the window again once its window manager tells the frame's size.
    int placementPolls_ = 0;
    int shownWidth_ = 0, shownHeight_ = 0;  // the window in mouse units, as presented
    bool fullscreen_ = false;
    bool fixedSize_ = false;  // the window size was given: the launch's request does not change it
    bool vsync_ = false;
    bool closeRequested_ = false;
    bool ownsVideo_ = false;
};

}  // namespace desktop
}  // namespace engine
