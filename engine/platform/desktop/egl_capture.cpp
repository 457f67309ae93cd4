// EGL surfaceless context, framebuffer and read-back.
#include "engine/platform/desktop/egl_capture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "engine/base/log.h"
#include "engine/platform/desktop/gl_readback.h"
#include "engine/scene/director.h"

namespace engine {
namespace desktop {
namespace {

// Draws scenes without a window and reads them back as pixels or a PNG. create runs init, which
// opens a surfaceless EGL display, makes a context current, loads the GL functions through
// eglLoader and sets up an offscreen framebuffer and a renderer. After that drawScene fills the
// framebuffer, and readPixels and savePNG read it at the size last set by init or resize. GL calls
// act on the context current on the calling thread, so these methods need this capture's context
// to be current there.
void* eglLoader(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Matches whole names in the space-separated list: a search for EGL_EXT_platform must not succeed
// on EGL_EXT_platform_base.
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

std::unique_ptr<EglCapture> EglCapture::create(int width, int height, Api api) {
    std::unique_ptr<EglCapture> capture(new EglCapture());
    // A failed init destroys the object here, and the destructor undoes what had been set up by
    // then.
    if (!capture->init(width, height, api)) return nullptr;
    return capture;
}

bool EglCapture::init(int width, int height, Api api) {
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
    bool made = false;
    // DesktopGL skips the first attempt and ES2 the second; any other value tries GL ES and falls
    // back to desktop GL.
    if (api != Api::DesktopGL) made = makeContext(false);
    if (!made && api != Api::ES2) made = makeContext(true);
    if (!made) return false;
    // makeContext binds the API before it creates the context, so the bound API tells which
    // attempt succeeded.
    gl_.desktop = eglQueryAPI() == EGL_OPENGL_API;
    if (!gl_.load(&eglLoader)) return false;
    target_.reset(new GLOffscreen(gl_));
    if (!target_->ensure(width, height, false)) {
        engine::log("EGL: no %dx%d framebuffer to draw into", width, height);
        return false;
    }
    width_ = width;
    height_ = height;
    renderer_ = GLRenderer::create(gl_);
    if (!renderer_) return false;
    renderer_->setTargetSize(width, height);
    return true;
}

bool EglCapture::makeContext(bool desktop) {
    auto display = static_cast<EGLDisplay>(display_);
    const char* name = desktop ? "desktop GL" : "GL ES 2.0";
    // eglCreateContext makes a context for the API bound on this thread, so this must come first.
    if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API)) {
        engine::log("EGL: no %s API", name);
        return false;
    }
    // No surface is ever made: any config that renders with the API will do.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE,
                                    desktop ? EGL_OPENGL_BIT : EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        engine::log("EGL: no %s config", name);
        return false;
    }
    // Desktop GL without attributes is a compatibility context, which has GL_QUADS.
    const EGLint esAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLint desktopAttribs[] = {EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, desktop ? desktopAttribs : esAttribs);
    if (context == EGL_NO_CONTEXT) {
        engine::log("EGL: cannot create a %s context (error 0x%x)", name, eglGetError());
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        engine::log("EGL: cannot make the %s context current without a surface (error 0x%x)", name, eglGetError());
        // context_ is not set yet, so the destructor would not free this one.
        eglDestroyContext(display, context);
        return false;
    }
    context_ = context;
    return true;
}

bool EglCapture::resize(int width, int height) {
    if (width == width_ && height == height_) return true;
    if (!target_->ensure(width, height, false)) return false;
    width_ = width;
    height_ = height;
    renderer_->setTargetSize(width, height);
    return true;
}

EglCapture::~EglCapture() {
    if (!display_) return;
    auto display = static_cast<EGLDisplay>(display_);
    if (context_) {
        // Deleting GL objects acts on the current context, so it is made current again before the
        // renderer and framebuffer go. They are reset by hand because members are destroyed after
        // this body, when the context would be gone.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
        renderer_.reset();
        target_.reset();
        // A context that is still current would only be marked for deletion.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(context_));
    }
    // The display is the process's own and stays initialised: terminating it unloads the driver,
    // which the next capture would load again (and whose caches leak checkers then lose track of).
}

void EglCapture::drawScene(Director* director) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    render::Renderer* previous = director->getRenderer();
    // The director borrows this renderer for one frame; the capture still owns it, so the previous
    // one must be put back.
    director->setRenderer(renderer_.get());
    director->drawScene();
    director->setRenderer(previous);
}

std::vector<unsigned char> EglCapture::readPixels() {
    // Bound again, since drawing may have left another framebuffer bound.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    return readFramebuffer(gl_, width_, height_);
}

bool EglCapture::savePNG(const std::string& path) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    return saveFramebufferPNG(gl_, width_, height_, path);
}

}  // namespace desktop
}  // namespace engine
