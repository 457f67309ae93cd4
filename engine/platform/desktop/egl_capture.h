// Offscreen drawing without any window system: an EGL surfaceless display, a GL context and a
// colour-only framebuffer, like the window's, read back top row first for screenshots and tests.
// Screenshots use GL ES 2.0, the phone's API: desktop GL's quads give the same picture but for the
// rounding of a rare pixel (one in half a million, by one level, on the game's frames), and a
// screenshot must not change with the machine's drivers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/desktop/gl_functions.h"
#include "engine/platform/desktop/gl_offscreen.h"
#include "engine/platform/desktop/gl_renderer.h"

namespace engine {

class Director;

namespace desktop {

class EglCapture {
public:
    enum class Api { Any, DesktopGL, ES2 };
    // Null and one "EGL: ..." line when the platform, context or framebuffer cannot be had. Any
    // tries GL ES 2.0 first, then desktop GL.
    static std::unique_ptr<EglCapture> create(int width, int height, Api api = Api::Any);
    ~EglCapture();
    EglCapture(const EglCapture&) = delete;
    EglCapture& operator=(const EglCapture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Reallocates the framebuffer; false with a log line on failure.
    bool resize(int width, int height);
    GLRenderer& renderer() { return *renderer_; }
    const GLFunctions& gl() const { return gl_; }

    // Draws the running scene once through this renderer (the director's own renderer is put
    // back afterwards).
    void drawScene(Director* director);
    // The framebuffer as RGBA8, row 0 at the top, alpha forced opaque as a screen shows it.
    std::vector<unsigned char> readPixels();
    // readPixels written as a PNG; false with a log line on failure.
    bool savePNG(const std::string& path);

private:
    EglCapture() = default;
    bool init(int width, int height, Api api);
    bool makeContext(bool desktop);

    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    GLFunctions gl_;
    std::unique_ptr<GLRenderer> renderer_;
    std::unique_ptr<GLOffscreen> target_;
    int width_ = 0, height_ = 0;
};

}  // namespace desktop
}  // namespace engine
