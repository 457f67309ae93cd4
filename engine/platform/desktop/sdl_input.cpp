// SDL event translation.
#include "engine/platform/desktop/sdl_input.h"

#include "engine/input/event_dispatcher.h"
#include "engine/scene/glview.h"

namespace engine {
namespace desktop {
namespace {

// The origin counts as well as the size: an origin of (0, 100) with a visible size of 640x960
// gives (320, 580).
Vec2 visibleCentre(const GLView& view) {
    Vec2 origin = view.getVisibleOrigin();
    Size size = view.getVisibleSize();
    return Vec2(origin.x + size.width / 2, origin.y + size.height / 2);
}

}  // namespace

void InputResult::add(Event::TouchPhase phase, int id, const Vec2& location) {
    // Touches past the limit are dropped. The largest batch comes from `cancelAll`, one mouse and
    // ten fingers, and those 11 fit in the 12 places.
    if (touchCount >= kMaxTouches) return;
    touches[touchCount++] = TouchInput{phase, id, location};
}

bool deliverKeys(const InputResult& result, EventDispatcher& dispatcher) {
    // The wheel is handled before the key check, since a wheel event produces a result without a
    // key.
    if (result.scroll != 0) dispatcher.dispatchMouseScroll(result.scroll);
    if (!result.hasKey) return false;
    bool handled = dispatcher.dispatchKey(result.key);
    return !handled && result.key == KeyCode::ESCAPE;
}

// Maps SDL's finger ids to slots 0 to 9, which give the touch ids 2 to 11. Returns -1 when the
// finger is unknown and `add` is false, or when all slots are taken.
int SdlInput::fingerSlot(SDL_FingerID finger, bool add) {
    // All slots are searched for the finger before a free one is claimed, because lifted fingers
    // leave gaps. If slot 0 is free and the finger sits in slot 1, taking the first gap would
    // track it twice.
    for (int i = 0; i < kMaxFingers; ++i) {
        if (fingers_[i].used && fingers_[i].id == finger) return i;
    }
    if (!add) return -1;
    for (int i = 0; i < kMaxFingers; ++i) {
        if (!fingers_[i].used) {
            fingers_[i].used = true;
            fingers_[i].id = finger;
            return i;
        }
    }
    return -1;
}

// Ends each press at its last known position. Clearing the flags also makes `handle` ignore a
// release that arrives later: the mouse no longer counts as down and the finger has no slot.
void SdlInput::cancelAll(InputResult& result, const GLView&) {
    if (mouseDown_) result.add(Event::TouchPhase::CANCELLED, kMouseId, mouseLast_);
    mouseDown_ = false;
    for (int i = 0; i < kMaxFingers; ++i) {
        if (fingers_[i].used) result.add(Event::TouchPhase::CANCELLED, kFirstFingerId + i, fingers_[i].last);
        fingers_[i].used = false;
    }
}

// Translates one event into one result. What lasts between calls is only which mouse button press
// and fingers are down and where they were last seen.
InputResult SdlInput::handle(const SDL_Event& event, const GLView& view, int windowWidth, int windowHeight) {
    InputResult result;
    switch (event.type) {
        case SDL_QUIT:
            result.request = InputResult::Request::Quit;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    result.request = InputResult::Request::Quit;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The release may never come to us: end what is pressed now.
                    cancelAll(result, view);
                    result.request = InputResult::Request::FocusLost;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    result.request = InputResult::Request::FocusGained;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    result.request = InputResult::Request::Resized;
                    result.width = event.window.data1;
                    result.height = event.window.data2;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            // Holding a key down sends repeats; skipping them makes a held Space one tap, and a
            // held Escape one key press.
            if (event.key.repeat) break;
            switch (event.key.keysym.sym) {
                case SDLK_SPACE:
                case SDLK_UP: {
                    Vec2 centre = visibleCentre(view);
                    // Both phases go into the same result, so the key's release needs no handling
                    // and `cancelAll` has no keyboard touch to end.
                    result.add(Event::TouchPhase::BEGAN, kKeyId, centre);
                    result.add(Event::TouchPhase::ENDED, kKeyId, centre);
                    break;
                }
                case SDLK_ESCAPE:
                    result.hasKey = true;
                    result.key = KeyCode::ESCAPE;
                    break;
                case SDLK_LEFT:
                    result.hasKey = true;
                    result.key = KeyCode::LEFT_ARROW;
                    break;
                case SDLK_RIGHT:
                    result.hasKey = true;
                    result.key = KeyCode::RIGHT_ARROW;
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    result.hasKey = true;
                    result.key = KeyCode::ENTER;
                    break;
                case SDLK_F11:
                    result.request = InputResult::Request::ToggleFullscreen;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            float notches = static_cast<float>(event.wheel.y);
            // A flipped wheel reports the opposite sign, so -1 becomes 1 and positive still means
            // away from the user. A purely sideways scroll has y 0, which reads as no wheel event.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            result.scroll = notches;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send synthetic mouse events; the finger events already count.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            // A second press before the release, for example from another mouse, must not begin
            // touch 0 twice.
            if (mouseDown_) break;
            mouseDown_ = true;
            // Kept in design points, ready for `cancelAll`, which has no event position to
            // convert.
            mouseLast_ = view.frameToDesign(Vec2(float(event.button.x), float(event.button.y)));
            result.add(Event::TouchPhase::BEGAN, kMouseId, mouseLast_);
            break;
        case SDL_MOUSEMOTION:
            // Movement counts only during a press; there is no hover touch.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            mouseLast_ = view.frameToDesign(Vec2(float(event.motion.x), float(event.motion.y)));
            result.add(Event::TouchPhase::MOVED, kMouseId, mouseLast_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            // The press may have been cancelled by a lost focus, so its touch has already ended.
            if (!mouseDown_) break;
            mouseDown_ = false;
            mouseLast_ = view.frameToDesign(Vec2(float(event.button.x), float(event.button.y)));
            result.add(Event::TouchPhase::ENDED, kMouseId, mouseLast_);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            bool down = event.type == SDL_FINGERDOWN;
            // Only a finger going down may claim a slot; motion and lifting must find the one it
            // already has.
            int slot = fingerSlot(event.tfinger.fingerId, down);
            if (slot < 0) break;  // more fingers than we track, or one we never saw go down
            // SDL gives finger positions as fractions of the window: 0.5 across a window 800 wide
            // is 400, the same units as the mouse positions `frameToDesign` receives.
            Vec2 point = view.frameToDesign(Vec2(event.tfinger.x * windowWidth, event.tfinger.y * windowHeight));
            fingers_[slot].last = point;
            Event::TouchPhase phase = down                         ? Event::TouchPhase::BEGAN
                                      : event.type == SDL_FINGERUP ? Event::TouchPhase::ENDED
                                                                   : Event::TouchPhase::MOVED;
            result.add(phase, kFirstFingerId + slot, point);
            // Frees the slot for the next finger, which may then get the same touch id: with slot
            // 0 free, it is touch 2 again.
            if (event.type == SDL_FINGERUP) fingers_[slot].used = false;
            break;
        }
        default:
            break;
    }
    return result;
}

}  // namespace desktop
}  // namespace engine
