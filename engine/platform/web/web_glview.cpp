// The canvas, its WebGL context and the page's input and visibility call-backs.
#include "engine/platform/web/web_glview.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_keyboard.h"
#include "engine/platform/headless/headless_glview.h"
#include "engine/scene/director.h"

namespace engine {
namespace web {
namespace {

// Touch ids as on the desktop: the mouse is 0, fingers from 2 on.
constexpr int kMouseId = 0;
constexpr int kKeyId = 1;
constexpr int kFirstFingerId = 2;
// The modulus for finger ids and not the highest id: fingers get 2 to 65, clear of the mouse's 0
// and the key tap's 1.
constexpr int kMaxFingerId = 64;

// Passed to touchPhase as a plain int, since the enum is local to this file.
enum Phase { kBegan, kMoved, kEnded, kCancelled };

void* glLoader(const char* name) { return emscripten_webgl_get_proc_address(name); }

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* user) {
    auto* view = static_cast<WebGLView*>(user);
    // Only the primary button acts as a touch. A move reports no button change, so its button is
    // not tested here; touchPhase drops the move unless a press is in progress.
    if (event->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    int phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN   ? kBegan
                : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? kMoved
                : type == EMSCRIPTEN_EVENT_MOUSEUP   ? kEnded
                                                     : kCancelled;
    if (phase == kBegan) view->gesture();
    view->touchPhase(phase, kMouseId, float(event->targetX), float(event->targetY));
    // Only the press is kept from the browser; moves, releases and the pointer leaving keep their
    // default handling.
    return phase == kBegan ? EM_TRUE : EM_FALSE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* user) {
    auto* view = static_cast<WebGLView*>(user);
    int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? kBegan
                : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? kMoved
                : type == EMSCRIPTEN_EVENT_TOUCHEND  ? kEnded
                                                     : kCancelled;
    if (phase == kBegan) view->gesture();
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& point = event->touches[i];
        // The list also holds fingers that are merely resting on the canvas. Without this test,
        // lifting one finger would end the touches of the others too.
        if (!point.isChanged) continue;
        // Browsers may number touches with large or negative values, so the identifier is made
        // unsigned and wrapped: 130 becomes 2 + 130 % 64 = 4.
        int id = kFirstFingerId + static_cast<int>(static_cast<unsigned>(point.identifier) % kMaxFingerId);
        view->touchPhase(phase, id, float(point.targetX), float(point.targetY));
    }
    // Taken: the page neither scrolls nor makes mouse events of the same touch.
    return EM_TRUE;
}

// Space and Up are a tap at the centre, the arrows, Enter and Escape go to the keyboard listeners,
// as on the desktop; every other key stays the browser's.
EM_BOOL onKey(int, const EmscriptenKeyboardEvent* event, void* user) {
    auto* view = static_cast<WebGLView*>(user);
    view->gesture();
    bool tapKey = std::strcmp(event->key, " ") == 0 || std::strcmp(event->key, "ArrowUp") == 0;
    if (tapKey) {
        // A held key repeats its event. The repeats make no further taps but are still taken, so
        // that holding Space does not scroll the page.
        if (!event->repeat) view->keyTap();
        return EM_TRUE;
    }
    // The keyboard listeners' keys (the shop's); an Escape that none takes does nothing here.
    struct Named {
        const char* name;
        KeyCode key;
    };
    static const Named kKeys[] = {{"ArrowLeft", KeyCode::LEFT_ARROW},
                                  {"ArrowRight", KeyCode::RIGHT_ARROW},
                                  {"Enter", KeyCode::ENTER},
                                  {"Escape", KeyCode::ESCAPE}};
    for (const Named& named : kKeys) {
        if (std::strcmp(event->key, named.name) != 0) continue;
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        if (dispatcher && !event->repeat) dispatcher->dispatchKey(named.key);
        return EM_TRUE;
    }
    return EM_FALSE;
}

// One wheel notch per event, positive away from the user, as on the desktop.
EM_BOOL onWheel(int, const EmscriptenWheelEvent* event, void*) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher || event->deltaY == 0) return EM_FALSE;
    // The browser's deltaY grows downwards, so the sign is turned round, and its size is dropped:
    // -120 gives 1 and 3 gives -1.
    dispatcher->dispatchMouseScroll(event->deltaY < 0 ? 1.0f : -1.0f);
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* user) {
    static_cast<WebGLView*>(user)->visibility(event->hidden != 0);
    return EM_FALSE;
}

}  // namespace

WebGLView* WebGLView::create(const std::string& title) {
    auto* view = new WebGLView();
    if (view->init(title)) {
        view->autorelease();
        return view;
    }
    // init can fail after the context was made; the destructor then destroys it.
    delete view;
    return nullptr;
}

void WebGLView::installFactory() {
    GLView::setFactory([](const std::string& title, const Rect& frame) -> GLView* {
        // The requested frame matters only to the headless fallback; the browser view measures the
        // canvas instead.
        if (WebGLView* view = WebGLView::create(title)) return view;
        engine::log("WINDOW: falling back to a view without a window");
        return HeadlessGLView::create(title, frame);
    });
}

bool WebGLView::init(const std::string& title) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    // Opaque, so the page behind the canvas does not show through where the game writes a low
    // alpha.
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_TRUE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attrs);
    // A valid handle is positive; zero or a negative value is a failure, and negative values are
    // error codes.
    if (context <= 0) {
        engine::log("WINDOW: the page gives no WebGL context on %s (error %d)", kCanvas, int(context));
        return false;
    }
    // Stored before the steps that can still fail, because the destructor releases only what
    // context_ names.
    context_ = int(context);
    emscripten_webgl_make_context_current(context);
    if (!gl_.load(&glLoader)) return false;
    EmscriptenWebGLContextAttributes got;
    // WebGL treats the attributes asked for as wishes, so the granted ones are read back. A
    // missing stencil is only logged and the view goes on.
    if (emscripten_webgl_get_context_attributes(context, &got) == EMSCRIPTEN_RESULT_SUCCESS && !got.stencil) {
        engine::log("WINDOW: the context has no stencil buffer; clipping may be wrong");
    }

    cssSize(&cssW_, &cssH_);
    if (!initWithRect(title, Rect(0, 0, float(cssW_), float(cssH_)))) return false;
    setFrameSize(float(cssW_), float(cssH_));
    // The drawable size starts at 0 by 0, so this first call always gives the canvas its buffer
    // size.
    fitCanvas();

    // Registered last: each call-back keeps a bare pointer to this view, and a failed init must
    // not leave one pointing at a deleted object.
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mouseleave_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
    // Keys are heard on the window because a canvas does not take keyboard focus by default.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_wheel_callback(kCanvas, this, EM_TRUE, onWheel);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
    return true;
}

WebGLView::~WebGLView() {
    // Clears the handlers holding this pointer before the object goes. It removes every listener
    // set through Emscripten's HTML5 interface, including those set elsewhere.
    emscripten_html5_remove_all_event_listeners();
    if (context_) emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

// A canvas that cannot be measured or is under one CSS pixel counts as 600 by 900, a 2:3 shape
// that FrameShape leaves unchanged, so later sizes are never zero.
void WebGLView::cssSize(double* width, double* height) const {
    if (emscripten_get_element_css_size(kCanvas, width, height) != EMSCRIPTEN_RESULT_SUCCESS || *width < 1 ||
        *height < 1) {
        *width = 600;
        *height = 900;
    }
}

// Both arguments are ignored and the canvas is measured again. A 1200 by 900 canvas is wider than
// 2:3, so the game is laid out at 600 by 900 and presented within 1200 by 900.
void WebGLView::setFrameSize(float, float) {
    double w = 0, h = 0;
    cssSize(&w, &h);
    Size layout = FrameShape::layoutFor(Size(float(w), float(h)));
    GLView::setFrameSize(layout.width, layout.height);
    setPresentationSize(float(w), float(h));
}

void WebGLView::fitCanvas() {
    double w = 0, h = 0;
    cssSize(&w, &h);
    // Only the presentation size follows a resize. The layout stays as setFrameSize chose it, so a
    // resize does not lay the game out again.
    if (w != cssW_ || h != cssH_) {
        cssW_ = w;
        cssH_ = h;
        setPresentationSize(float(w), float(h));
    }
    double density = emscripten_get_device_pixel_ratio();
    // Written as a negation so that NaN falls back to 1 as well as zero and negative values.
    if (!(density > 0)) density = 1;
    // CSS pixels times density, rounded: 333 at 1.5 is 499.5 and gives 500. The lower bound keeps
    // the buffer from having no pixels.
    int pixelsW = std::max(1, int(std::lround(w * density)));
    int pixelsH = std::max(1, int(std::lround(h * density)));
    // Setting a canvas's size clears it and replaces its buffer even when the numbers are the
    // same, so it is done only on a change.
    if (pixelsW != drawableW_ || pixelsH != drawableH_) {
        emscripten_set_canvas_element_size(kCanvas, pixelsW, pixelsH);
        drawableW_ = pixelsW;
        drawableH_ = pixelsH;
    }
}

// Gives what fitCanvas last set, so call that first in each frame.
void WebGLView::getDrawableSize(int* width, int* height) const {
    *width = drawableW_;
    *height = drawableH_;
}

// x and y are CSS pixels from the canvas's corner, the unit of the presentation size and not of
// the drawing buffer, so density must not be applied to them.
void WebGLView::touchPhase(int phase, int id, float x, float y) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher) return;
    if (id == kMouseId) {
        // Moves and the pointer leaving count only while the button is down.
        if (phase == kBegan) {
            // A second press with no release seen in between: the old touch is cancelled first, so
            // that one id never has two touches open.
            if (mouseDown_) dispatcher->queueTouchCancelled(id, frameToDesign(Vec2(x, y)));
            mouseDown_ = true;
        } else if (!mouseDown_) {
            // Also drops a release that follows the pointer leaving: press, leave, release gives
            // one began and one cancelled, and no ended.
            return;
        } else if (phase != kMoved) {
            mouseDown_ = false;
        }
    }
    Vec2 location = frameToDesign(Vec2(x, y));
    switch (phase) {
        case kBegan:
            dispatcher->queueTouchBegan(id, location);
            break;
        case kMoved:
            dispatcher->queueTouchMoved(id, location);
            break;
        case kEnded:
            dispatcher->queueTouchEnded(id, location);
            break;
        default:
            dispatcher->queueTouchCancelled(id, location);
            break;
    }
}

void WebGLView::keyTap() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher) return;
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    Vec2 centre(origin.x + size.width / 2, origin.y + size.height / 2);
    // Both halves are queued together under the key's own id, so the tap cannot disturb a mouse or
    // finger touch in progress.
    dispatcher->queueTouchBegan(kKeyId, centre);
    dispatcher->queueTouchEnded(kKeyId, centre);
}

void WebGLView::visibility(bool hidden) {
    // Only changes are reported. The state starts as shown, so a first event saying "shown" calls
    // nothing.
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden && onHidden) onHidden();
    if (!hidden && onShown) onShown();
}

void WebGLView::gesture() {
    if (gestured_) return;
    // Set before the call, so a gesture arriving from within the call-back cannot run it twice.
    gestured_ = true;
    if (onFirstGesture) onFirstGesture();
}

}  // namespace web
}  // namespace engine
