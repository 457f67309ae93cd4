// EGL surfaceless context, framebuffer and read-back.
#include "engine/platform/desktop/egl_capture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "engine/base/log.h"
#include "engine/platform/desktop/gl_readback.h"
#include "engine/scene/director.h"

namespace engine {
namespace desktop {
namespace {

void* eglLoader(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

bool hasClientExtension(const char* name) {
    const char* all = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!all) return false;
    size_t length = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name)) {
        if ((p == all || p[-1] == ' ') && (p[length] == '\0' || p[length] == ' ')) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<EglCapture> EglCapture::create(int width, int height) {
    std::unique_ptr<EglCapture> capture(new EglCapture());
    if (!capture->init(width, height)) return nullptr;
    return capture;
}

bool EglCapture::init(int width, int height) {
    if (!hasClientExtension("EGL_MESA_platform_surfaceless") || !hasClientExtension("EGL_EXT_platform_base")) {
        engine::log("EGL: no surfaceless platform (EGL_MESA_platform_surfaceless; install libegl-mesa0)");
        return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        engine::log("EGL: eglGetPlatformDisplayEXT is missing");
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        engine::log("EGL: cannot initialise the surfaceless display (error 0x%x)", eglGetError());
        return false;
    }
    display_ = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        engine::log("EGL: no OpenGL ES API");
        return false;
    }
    // No surface is ever made: any config that renders ES2 will do.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        engine::log("EGL: no GL ES 2.0 config");
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        engine::log("EGL: cannot create a GL ES 2.0 context (error 0x%x)", eglGetError());
        return false;
    }
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        engine::log("EGL: cannot make the context current without a surface (error 0x%x)", eglGetError());
        return false;
    }
    if (!gl_.load(&eglLoader)) return false;
    if (!makeFramebuffer(width, height)) return false;
    renderer_ = GLRenderer::create(gl_);
    if (!renderer_) return false;
    renderer_->setTargetSize(width, height);
    return true;
}

bool EglCapture::makeFramebuffer(int width, int height) {
    GLint maxSize = 0;
    gl_.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        engine::log("EGL: a %dx%d framebuffer is beyond the driver's %d", width, height, static_cast<int>(maxSize));
        return false;
    }
    gl_.GenFramebuffers(1, &framebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);

    gl_.GenTextures(1, &colorTexture_);
    gl_.BindTexture(GL_TEXTURE_2D, colorTexture_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);

    if (gl_.hasExtension("GL_OES_packed_depth_stencil")) {
        gl_.GenRenderbuffers(1, &depthStencil_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    } else {
        // Without the packed format only the stencil matters to us: the renderer never depth-tests.
        gl_.GenRenderbuffers(1, &stencilOnly_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, stencilOnly_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilOnly_);
    }
    GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        engine::log("EGL: the %dx%d framebuffer is incomplete (0x%x)", width, height, status);
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void EglCapture::destroyFramebuffer() {
    if (framebuffer_) gl_.DeleteFramebuffers(1, &framebuffer_);
    if (colorTexture_) gl_.DeleteTextures(1, &colorTexture_);
    if (depthStencil_) gl_.DeleteRenderbuffers(1, &depthStencil_);
    if (stencilOnly_) gl_.DeleteRenderbuffers(1, &stencilOnly_);
    framebuffer_ = colorTexture_ = depthStencil_ = stencilOnly_ = 0;
}

bool EglCapture::resize(int width, int height) {
    if (width == width_ && height == height_) return true;
    destroyFramebuffer();
    if (!makeFramebuffer(width, height)) return false;
    renderer_->setTargetSize(width, height);
    return true;
}

EglCapture::~EglCapture() {
    if (!display_) return;
    auto display = static_cast<EGLDisplay>(display_);
    if (context_) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
        renderer_.reset();
        if (gl_.DeleteFramebuffers) destroyFramebuffer();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(context_));
    }
    // The display is the process's own and stays initialised: terminating it unloads the driver,
    // which the next capture would load again (and whose caches leak checkers then lose track of).
}

void EglCapture::drawScene(Director* director) {
    render::Renderer* previous = director->getRenderer();
    director->setRenderer(renderer_.get());
    director->drawScene();
    director->setRenderer(previous);
}

std::vector<unsigned char> EglCapture::readPixels() {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return readFramebuffer(gl_, width_, height_);
}

bool EglCapture::savePNG(const std::string& path) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return saveFramebufferPNG(gl_, width_, height_, path);
}

}  // namespace desktop
}  // namespace engine
