// Making and dropping the offscreen framebuffer.
#include "engine/platform/desktop/gl_offscreen.h"

#include "engine/base/log.h"

namespace engine {
namespace desktop {
namespace {

// Builds a framebuffer from a colour texture and an optional stencil renderbuffer, and keeps it
// for as long as ensure() is asked for the same size and stencil. Any change drops everything and
// starts again, so texture and framebuffer names held from before are then stale.
constexpr GLenum kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8(_OES): the same value in both APIs

}  // namespace

bool GLOffscreen::ensure(int width, int height, bool withStencil) {
    // A match costs one bind, so this can be called every frame; the old pixels are still there.
    if (framebuffer_ && width == width_ && height == height_ && withStencil == withStencil_) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        return true;
    }
    // Deleting the bound framebuffer puts the binding back to 0, so after a failure the caller
    // must bind its own target again.
    destroy();
    GLint maxSize = 0;
    gl_.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        engine::log("GL: a %dx%d framebuffer is beyond the driver's %d", width, height, static_cast<int>(maxSize));
        return false;
    }
    gl_.GenFramebuffers(1, &framebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);

    gl_.GenTextures(1, &color_);
    gl_.BindTexture(GL_TEXTURE_2D, color_);
    // Nearest: copying it to the screen pixel for pixel must not blend neighbours.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // ES 2.0 samples a texture whose sides are not powers of two only with clamped wrapping and no
    // mipmap filter.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null allocates without filling: the contents are undefined until the first clear.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    gl_.BindTexture(GL_TEXTURE_2D, 0);

    if (withStencil) {
        gl_.GenRenderbuffers(1, &stencil_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, stencil_);
        // Many drivers take stencil only packed with depth; the renderer never depth-tests.
        bool packed = gl_.desktop || gl_.hasExtension("GL_OES_packed_depth_stencil");
        gl_.RenderbufferStorage(GL_RENDERBUFFER, packed ? kDepth24Stencil8 : GL_STENCIL_INDEX8, width, height);
        // One packed renderbuffer serves both attachment points.
        if (packed) gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stencil_);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil_);
    }
    GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        engine::log("GL: the %dx%d framebuffer%s is incomplete (0x%x)", width, height,
                    withStencil ? " with a stencil" : "", status);
        destroy();
        return false;
    }
    // Recorded only once complete; a failed attempt leaves 0x0.
    width_ = width;
    height_ = height;
    withStencil_ = withStencil;
    return true;
}

void GLOffscreen::destroy() {
    if (framebuffer_) gl_.DeleteFramebuffers(1, &framebuffer_);
    if (color_) gl_.DeleteTextures(1, &color_);
    if (stencil_) gl_.DeleteRenderbuffers(1, &stencil_);
    framebuffer_ = color_ = stencil_ = 0;
    width_ = height_ = 0;
}

}  // namespace desktop
}  // namespace engine
