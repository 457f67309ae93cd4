// The SDL window, its GL context and its event pump.
#include "engine/platform/desktop/sdl_glview.h"

#include "engine/platform/desktop/sdl_window_size.h"

#include <algorithm>

#include <SDL.h>

#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/platform/headless/headless_glview.h"
#include "engine/scene/director.h"

namespace engine {
namespace desktop {
namespace {

// Handed to `gl_.load`, which looks up the GL entry points through it, so a context has to be
// current first.
void* sdlLoader(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace

// Construction has two steps: a bare object, then `init`, which may fail partway. On failure the
// destructor releases whatever `init` had made by then, as it tests each handle before freeing it;
// on success the autorelease pool holds the view.
SdlGLView* SdlGLView::create(const std::string& title, const Rect& frame, const WindowOptions& options) {
    auto* view = new SdlGLView();
    if (view->init(title, frame, options)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

void SdlGLView::installFactory(const WindowOptions& options) {
    // The options are captured by copy, so the factory still works after the caller's
    // `WindowOptions` has gone.
    GLView::setFactory([options](const std::string& title, const Rect& frame) -> GLView* {
        if (SdlGLView* view = SdlGLView::create(title, frame, options)) return view;
        engine::log("WINDOW: falling back to a view without a window");
        return HeadlessGLView::create(title, frame);
    });
}

bool SdlGLView::init(const std::string& title, const Rect& frame, const WindowOptions& options) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            engine::log("WINDOW: no video: %s", SDL_GetError());
            return false;
        }
        ownsVideo_ = true;
    }
    // The launch's colour sizes are honoured; depth and stencil are not asked for, whatever the
    // launch requests: without them the drivers' rectangle path is open, and the renderer draws a
    // frame with clipping into a stencil of its own.
    ContextAttrs attrs = GLView::getGLContextAttrs();

    int width = options.width > 0 ? options.width : static_cast<int>(frame.size.width);
    int height = options.height > 0 ? options.height : static_cast<int>(frame.size.height);
    if (width <= 0 || height <= 0) {
        width = 600;
        height = 900;
    }
    // The first window fits the screen's usable area, keeping its shape; a size given on the
    // command line too, with a line saying so.
    int askedW = width, askedH = height;
    if (fitToDisplay(0, &width, &height) && options.width > 0 && options.height > 0) {
        engine::log("WINDOW: a %dx%d window does not fit the screen's usable area; opening it at %dx%d", askedW, askedH,
                    width, height);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = options.fullscreen;
    fixedSize_ = options.width > 0 && options.height > 0;

    // Desktop GL first where allowed, then GL ES 2.0; the window is made again for the second, as
    // some platforms choose its pixel format by the API.
    for (bool desktop : {true, false}) {
        if (desktop && !options.desktopGL) continue;
        SDL_GL_ResetAttributes();
        if (desktop) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        } else {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        }
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.r);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.g);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.b);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.a);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!window_) {
            engine::log("WINDOW: cannot open a %dx%d window: %s", width, height, SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            gl_.desktop = desktop;
            break;
        }
        engine::log("WINDOW: no %s context: %s", desktop ? "desktop GL" : "GL ES 2.0", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) return false;
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (!gl_.load(&sdlLoader)) return false;
    vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);

    if (!fullscreen_) placeOnScreen();
    int actualW = width, actualH = height;
    SDL_GetWindowSize(window_, &actualW, &actualH);
    if (!initWithRect(title, Rect(0, 0, float(actualW), float(actualH)))) return false;
    layOutFor(actualW, actualH);
    followRealSize();
    return true;
}

void SdlGLView::placeOnScreen() {
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    // Unknown (no window manager, or one that has not framed the window yet): centred, and placed
    // again when a frame shows up in the next second.
    bool known =
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0;
    if (!known) top = left = bottom = right = 0;
    placementPolls_ = known ? 0 : 60;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    int x = usable.x + std::max(0, (usable.w - (w + left + right)) / 2) + left;
    int y = usable.y + std::max(0, (usable.h - (h + top + bottom)) / 2) + top;
    SDL_SetWindowPosition(window_, x, y);
}

void SdlGLView::followRealSize() {
    int windowW = 0, windowH = 0;
    realWindowSize(window_, &drawableWidth_, &drawableHeight_, &windowW, &windowH);
    if (windowW <= 0 || windowH <= 0 || (windowW == shownWidth_ && windowH == shownHeight_)) return;
    shownWidth_ = windowW;
    shownHeight_ = windowH;
    setPresentationSize(float(windowW), float(windowH));
}

// Two sizes are set here: the one the game is laid out in, which `FrameShape` may change, and the
// window size that picture is scaled to.
void SdlGLView::layOutFor(int windowWidth, int windowHeight) {
    float w = float(windowWidth), h = float(windowHeight);
    if (w <= 0 || h <= 0) return;
    Size layout = FrameShape::layoutFor(Size(w, h));
    // The qualified call matters: a plain `setFrameSize` would reach the override below, which
    // resizes the window and calls `layOutFor` again without end.
    GLView::setFrameSize(layout.width, layout.height);
    setPresentationSize(w, h);
}

bool SdlGLView::fitToDisplay(int display, int* width, int* height) {
    SDL_Rect usable;
    if (display < 0) display = 0;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return false;
    // Room for the window's frame and title bar, which the usable area does not leave.
    int roomW = usable.w - kDecorationAllowance, roomH = usable.h - kDecorationAllowance;
    if (roomW < 16 || roomH < 16) return false;
    double scale = std::min({1.0, double(roomW) / *width, double(roomH) / *height});
    if (scale >= 1.0) return false;
    *width = std::max(16, int(*width * scale));
    *height = std::max(16, int(*height * scale));
    return true;
}

SdlGLView::~SdlGLView() {
    // The context goes before the window it was made for, and the video subsystem last, since both
    // depend on it.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlGLView::setFrameSize(float width, float height) {
    if (window_) {
        if (!fullscreen_ && !fixedSize_ && width >= 1 && height >= 1) {
            int w = static_cast<int>(width), h = static_cast<int>(height);
            fitToDisplay(SDL_GetWindowDisplayIndex(window_), &w, &h);
            SDL_SetWindowSize(window_, w, h);
            placeOnScreen();
            width = float(w);
            height = float(h);
        } else {
            // In full screen the screen decides, and a size given on the command line wins over
            // the launch's; keep the mapping on what is really shown.
            int drawableW = 0, drawableH = 0, w = 0, h = 0;
            realWindowSize(window_, &drawableW, &drawableH, &w, &h);
            width = float(w);
            height = float(h);
        }
        layOutFor(static_cast<int>(width), static_cast<int>(height));
        shownWidth_ = static_cast<int>(width);
        shownHeight_ = static_cast<int>(height);
        followRealSize();
        return;
    }
    GLView::setFrameSize(width, height);
}

void SdlGLView::setFullscreen(bool fullscreen) {
    if (!window_ || fullscreen == fullscreen_) return;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        engine::log("WINDOW: cannot switch full screen: %s", SDL_GetError());
        return;
    }
    fullscreen_ = fullscreen;
    // What SDL now reports is what it asked for; the picture follows what the window becomes.
    followRealSize();
}

void SdlGLView::getDrawableSize(int* width, int* height) const {
    *width = drawableWidth_;
    *height = drawableHeight_;
}

void SdlGLView::swapBuffers() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void SdlGLView::apply(const InputResult& result) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    for (int i = 0; i < result.touchCount && dispatcher; ++i) {
        const TouchInput& touch = result.touches[i];
        switch (touch.phase) {
            case Event::TouchPhase::BEGAN:
                dispatcher->queueTouchBegan(touch.id, touch.location);
                break;
            case Event::TouchPhase::MOVED:
                dispatcher->queueTouchMoved(touch.id, touch.location);
                break;
            case Event::TouchPhase::ENDED:
                dispatcher->queueTouchEnded(touch.id, touch.location);
                break;
            case Event::TouchPhase::CANCELLED:
                dispatcher->queueTouchCancelled(touch.id, touch.location);
                break;
        }
    }
    if (dispatcher ? deliverKeys(result, *dispatcher) : result.hasKey && result.key == KeyCode::ESCAPE) {
        closeRequested_ = true;
    }
    switch (result.request) {
        case InputResult::Request::None:
            break;
        case InputResult::Request::Quit:
            closeRequested_ = true;
            break;
        case InputResult::Request::ToggleFullscreen:
            setFullscreen(!fullscreen_);
            break;
        case InputResult::Request::FocusLost:
            if (onFocusLost) onFocusLost();
            break;
        case InputResult::Request::FocusGained:
            if (onFocusGained) onFocusGained();
            break;
        case InputResult::Request::Resized:
            followRealSize();
            break;
    }
}

void SdlGLView::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Finger positions are fractions of the window as it really is.
        apply(input_.handle(event, *this, shownWidth_, shownHeight_));
    }
    // A window manager may resize the window without an event that SDL passes on (it drops one
    // that matches the size it already assumed), and without one a switch may never happen.
    followRealSize();
    if (placementPolls_ > 0 && !fullscreen_) {
        int top = 0, left = 0, bottom = 0, right = 0;
        --placementPolls_;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0)
            placeOnScreen();
    }
}

}  // namespace desktop
}  // namespace engine
