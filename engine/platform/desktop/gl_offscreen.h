// A framebuffer of our own: a colour texture, with a stencil buffer when asked. The capture draws
// into one, and the renderer draws a frame with clipping into one when its target has no stencil.
#pragma once

#include "engine/platform/desktop/gl_functions.h"

namespace engine {
namespace desktop {

class GLOffscreen {
public:
    explicit GLOffscreen(const GLFunctions& gl) : gl_(gl) {}
    ~GLOffscreen() { destroy(); }
    GLOffscreen(const GLOffscreen&) = delete;
    GLOffscreen& operator=(const GLOffscreen&) = delete;

    // Makes (or remakes, when the size or the stencil differs) the framebuffer and leaves it
    // bound; false with one "GL: ..." line when the driver refuses. The context must be current.
    bool ensure(int width, int height, bool withStencil);
    void destroy();

    GLuint framebuffer() const { return framebuffer_; }
    GLuint colorTexture() const { return color_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    const GLFunctions& gl_;
    GLuint framebuffer_ = 0, color_ = 0, stencil_ = 0;
    int width_ = 0, height_ = 0;
    bool withStencil_ = false;
};

}  // namespace desktop
}  // namespace engine
