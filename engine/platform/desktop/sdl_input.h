// What SDL's events mean to the game: mouse and fingers become engine touches in design points
// (through the view's no-border mapping), Space and Up a tap at the visible centre, the arrows,
// Enter, Escape and the wheel keys for the game's keyboard listeners, and the window's own events
// (close, F11, focus, resize) requests for the view to carry out.
#pragma once

#include <SDL.h>

#include "engine/base/geometry.h"
#include "engine/input/event.h"
#include "engine/input/event_listener_keyboard.h"

namespace engine {

class EventDispatcher;
class GLView;

namespace desktop {

struct TouchInput {
    Event::TouchPhase phase = Event::TouchPhase::BEGAN;
    int id = 0;
    Vec2 location;  // design points, y up
};

struct InputResult {
    enum class Request { None, Quit, ToggleFullscreen, FocusLost, FocusGained, Resized };
    Request request = Request::None;
    int width = 0, height = 0;  // Resized: the new window size
    static constexpr int kMaxTouches = 12;
    TouchInput touches[kMaxTouches];
    int touchCount = 0;

    void add(Event::TouchPhase phase, int id, const Vec2& location);

    // A key for the keyboard listeners; an Escape that none of them handles closes the window.
    bool hasKey = false;
    KeyCode key = KeyCode::ESCAPE;
    // Wheel notches, positive away from the user (0: no wheel event).
    float scroll = 0;
};

// Hands the result's key and wheel notches to the keyboard listeners. True when the window should
// close: an Escape that none of them handled (a screen that takes Escape keeps the game open).
bool deliverKeys(const InputResult& result, EventDispatcher& dispatcher);

class SdlInput {
public:
    // Touch ids: the mouse is 0, the keyboard's tap 1, fingers from 2 on.
    static constexpr int kMouseId = 0;
    static constexpr int kKeyId = 1;
    static constexpr int kFirstFingerId = 2;
    static constexpr int kMaxFingers = 10;

    // `windowWidth`, `windowHeight`: the window's size in the units of mouse events; finger
    // positions are fractions of it.
    InputResult handle(const SDL_Event& event, const GLView& view, int windowWidth, int windowHeight);

private:
    int fingerSlot(SDL_FingerID finger, bool add);
    void cancelAll(InputResult& result, const GLView& view);

    bool mouseDown_ = false;
    Vec2 mouseLast_;
    struct Finger {
        bool used = false;
        SDL_FingerID id = 0;
        Vec2 last;
    };
    Finger fingers_[kMaxFingers];
};

}  // namespace desktop
}  // namespace engine
