// SDL events as the game sees them: touches in design points through the no-border mapping, the
// keyboard's tap at the visible centre, the keys and the wheel for the screens, and the window
// requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_keyboard.h"
#include "engine/platform/desktop/sdl_input.h"
#include "engine/platform/headless/headless_glview.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace display_test {
namespace {

using engine::desktop::InputResult;
using engine::desktop::SdlInput;
using Phase = engine::Event::TouchPhase;

// Feeds hand-built SDL events to SdlInput::handle, with no SDL window or event queue, and checks
// the InputResult each one gives: touches, a key, a scroll amount or a window request. SdlInput
// remembers which button and fingers are held, so the order of events within a test matters: a
// move or release counts only after its press. Keys and the wheel need a second step, deliverKeys,
// which offers them to the dispatcher's listeners and tells whether the window should close.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.x = x;
    event.button.y = y;
    event.button.button = button;
    event.button.which = which;
    return event;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.which = which;
    return event;
}

// SDL gives finger positions as fractions of the window, 0 to 1 with y growing downwards, whereas
// mouse events carry pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

SDL_Event key(SDL_Keycode code, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// For a size change, data1 is the new width and data2 the new height; the other window events used
// here leave them 0.
SDL_Event windowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// The game's design on the default window: scale 0.9375, visible 640 x 960 from (0, 88).
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = engine::HeadlessGLView::create("test", engine::Rect(0, 0, 600, 900));
        // Must come before the pool is cleared: the pool's reference is the only other one, and
        // dropping it first would destroy the view.
        view->retain();
        engine::AutoreleasePool::getInstance().clear();  // ours is now the only reference
        // No-border takes the larger of 600 / 640 = 0.9375 and 900 / 1136 = 0.79, so the width
        // fits exactly and the height overflows. 900 / 0.9375 = 960 of the 1136 points are seen,
        // with (1136 - 960) / 2 = 88 cut off at the bottom and as much at the top.
        view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::NO_BORDER);
    }
    void TearDown() override { view->release(); }

    // Fixed to the 600 x 900 window of SetUp; a test that resizes the view has to call
    // input.handle itself with the new size.
    InputResult feed(const SDL_Event& event) { return input.handle(event, *view, 600, 900); }
    // Returns void because ASSERT_GT needs it. A failed assertion leaves only this helper, before
    // the touch is read, and the calling test goes on.
    static void expectTouch(const InputResult& result, int index, Phase phase, int id, float x, float y) {
        ASSERT_GT(result.touchCount, index);
        const engine::desktop::TouchInput& touch = result.touches[index];
        EXPECT_EQ(touch.phase, phase);
        EXPECT_EQ(touch.id, id);
        EXPECT_NEAR(touch.location.x, x, 0.01f);
        EXPECT_NEAR(touch.location.y, y, 0.01f);
    }

    engine::HeadlessGLView* view = nullptr;
    // GoogleTest builds a new fixture for each test, so no press held in one test is still held in
    // the next.
    SdlInput input;
};

TEST_F(SdlInputTest, MouseCornersMapToTheVisibleRectangleInDesignPoints) {
    struct Case {
        int x, y;
        float designX, designY;
    };
    // Pixels count down from the top, design points up from the bottom. Pixel (0, 0) is the top
    // left, 88 + 960 = 1048; (600, 900) is the bottom right, 600 / 0.9375 = 640 and 88; the middle
    // is 88 + 480 = 568.
    for (Case c : {Case{0, 0, 0, 1048}, Case{600, 900, 640, 88}, Case{300, 450, 320, 568}}) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
        expectTouch(feed(mouseButton(SDL_MOUSEBUTTONDOWN, c.x, c.y)), 0, Phase::BEGAN, SdlInput::kMouseId, c.designX,
                    c.designY);
        // The release also clears the held state; without it the next round's press would be
        // ignored as a second one.
        expectTouch(feed(mouseButton(SDL_MOUSEBUTTONUP, c.x, c.y)), 0, Phase::ENDED, SdlInput::kMouseId, c.designX,
                    c.designY);
    }
}

TEST_F(SdlInputTest, AMouseDragIsOneTouchAndStrayEventsAreNone) {
    EXPECT_EQ(feed(mouseMotion(10, 10)).touchCount, 0) << "moving without a press";
    EXPECT_EQ(feed(mouseButton(SDL_MOUSEBUTTONUP, 10, 10)).touchCount, 0) << "a release without a press";
    EXPECT_EQ(feed(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)).touchCount, 0) << "right button";
    // SDL can send a mouse event for a finger as well, marked with this device id. Taking both
    // would turn one tap into two touches.
    EXPECT_EQ(feed(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).touchCount, 0)
        << "the mouse copy of a finger";

    feed(mouseButton(SDL_MOUSEBUTTONDOWN, 300, 450));
    // 330 / 0.9375 = 352, and the height has not changed.
    expectTouch(feed(mouseMotion(330, 450)), 0, Phase::MOVED, SdlInput::kMouseId, 352, 568);
    EXPECT_EQ(feed(mouseButton(SDL_MOUSEBUTTONDOWN, 300, 450)).touchCount, 0) << "a second press while held";
    // The ignored second press has not disturbed the first: the touch still ends, once, at the
    // place of the release.
    expectTouch(feed(mouseButton(SDL_MOUSEBUTTONUP, 330, 450)), 0, Phase::ENDED, SdlInput::kMouseId, 352, 568);
    EXPECT_EQ(feed(mouseMotion(20, 20)).touchCount, 0) << "after the release";
}

TEST_F(SdlInputTest, FingersAreTouchesOfTheirOwnFromFractionsOfTheWindow) {
    // SDL's finger ids, here 77 and 12, are arbitrary numbers. The game sees small ids counted
    // from kFirstFingerId instead, and a finger keeps its id until it lifts.
    expectTouch(feed(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f)), 0, Phase::BEGAN, SdlInput::kFirstFingerId, 320, 568);
    expectTouch(feed(finger(SDL_FINGERDOWN, 12, 0.0f, 1.0f)), 0, Phase::BEGAN, SdlInput::kFirstFingerId + 1, 0, 88);
    expectTouch(feed(finger(SDL_FINGERMOTION, 77, 1.0f, 0.0f)), 0, Phase::MOVED, SdlInput::kFirstFingerId, 640, 1048);
    expectTouch(feed(finger(SDL_FINGERUP, 77, 1.0f, 0.0f)), 0, Phase::ENDED, SdlInput::kFirstFingerId, 640, 1048);
    EXPECT_EQ(feed(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f)).touchCount, 0) << "a finger already lifted";
    // The freed id is given to the next finger; the one still down keeps its own.
    expectTouch(feed(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f)), 0, Phase::BEGAN, SdlInput::kFirstFingerId, 320, 568);
    expectTouch(feed(finger(SDL_FINGERUP, 12, 0.0f, 1.0f)), 0, Phase::ENDED, SdlInput::kFirstFingerId + 1, 0, 88);
}

TEST_F(SdlInputTest, SpaceAndUpTapTheVisibleCentreOncePerPress) {
    // A landscape window crops the design's top and bottom: the centre is that of what is seen.
    view->setFrameSize(900, 600);
    // The scale is now 900 / 640 = 1.40625, so 600 / 1.40625 = 426.67 points are visible, starting
    // at 354.67; adding half of them, 213.33, gives 568. The crop is the same above and below, so
    // the centre stays at half the design height.
    float centreY = 568;  // (1136 - 640 * 600 / 900) / 2 + visible height / 2
    for (SDL_Keycode code : {SDLK_SPACE, SDLK_UP}) {
        InputResult result = input.handle(key(code), *view, 900, 600);
        // Press and release come out of the one key-down event, so the tap is complete without
        // waiting for a key-up.
        ASSERT_EQ(result.touchCount, 2);
        expectTouch(result, 0, Phase::BEGAN, SdlInput::kKeyId, 320, centreY);
        expectTouch(result, 1, Phase::ENDED, SdlInput::kKeyId, 320, centreY);
        EXPECT_EQ(input.handle(key(code, true), *view, 900, 600).touchCount, 0) << "key repeat";
    }
    EXPECT_EQ(feed(key(SDLK_a)).touchCount, 0);
}

TEST_F(SdlInputTest, WindowEventsBecomeRequests) {
    struct Case {
        const char* what;
        SDL_Event event;
        InputResult::Request request;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    for (const Case& c :
         {Case{"quit", quit, InputResult::Request::Quit},
          Case{"close", windowEvent(SDL_WINDOWEVENT_CLOSE), InputResult::Request::Quit},
          Case{"F11", key(SDLK_F11), InputResult::Request::ToggleFullscreen},
          Case{"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), InputResult::Request::FocusLost},
          Case{"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), InputResult::Request::FocusGained},
          Case{"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED), InputResult::Request::None}}) {
        SCOPED_TRACE(c.what);
        InputResult result = feed(c.event);
        EXPECT_EQ(result.request, c.request);
        // Focus lost brings no touches here because nothing is held; with something held it also
        // carries cancellations.
        EXPECT_EQ(result.touchCount, 0);
    }
    InputResult resized = feed(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 450));
    EXPECT_EQ(resized.request, InputResult::Request::Resized);
    // The size comes from the event itself, not from the 600 x 900 that feed passes in.
    EXPECT_EQ(resized.width, 800);
    EXPECT_EQ(resized.height, 450);
}

TEST_F(SdlInputTest, ArrowsEnterEscapeAndTheWheelGoToTheKeyboardListeners) {
    using engine::KeyCode;
    struct Case {
        SDL_Keycode code;
        KeyCode key;
    };
    for (Case c :
         {Case{SDLK_LEFT, KeyCode::LEFT_ARROW}, Case{SDLK_RIGHT, KeyCode::RIGHT_ARROW},
          Case{SDLK_RETURN, KeyCode::ENTER}, Case{SDLK_KP_ENTER, KeyCode::ENTER}, Case{SDLK_ESCAPE, KeyCode::ESCAPE}}) {
        SCOPED_TRACE(SDL_GetKeyName(c.code));
        InputResult result = feed(key(c.code));
        EXPECT_TRUE(result.hasKey);
        EXPECT_EQ(result.key, c.key);
        EXPECT_EQ(result.request, InputResult::Request::None) << "Escape is the screens' first";
        EXPECT_EQ(result.touchCount, 0);
        // Holding a key down must not step through a menu or close several screens, so only the
        // first press is reported.
        EXPECT_FALSE(feed(key(c.code, true)).hasKey) << "key repeat";
    }
    EXPECT_FALSE(feed(key(SDLK_a)).hasKey);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    EXPECT_FLOAT_EQ(feed(wheel).scroll, -2);
    // The same event again, with y still -2: the flipped flag says SDL's sign is reversed, so it
    // is turned back to 2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_FLOAT_EQ(feed(wheel).scroll, 2) << "natural scrolling still means the same way";
}

// Escape closes the window unless a screen's listener takes it.
TEST_F(SdlInputTest, OnlyAnEscapeNoListenerHandlesClosesTheWindow) {
    using engine::KeyCode;
    // The director is shared by the whole process; resetting it here and at the end keeps scenes
    // and listeners from passing between tests.
    engine::Director::reset();
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::HeadlessGLView::create("keys", engine::Rect(0, 0, 600, 900)));
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(1.0f / 60);
    engine::EventDispatcher& dispatcher = *director->getEventDispatcher();

    // Handling an event only describes it; nothing reaches a listener before deliverKeys. That is
    // why this one result can be delivered twice, first without a listener and then with one.
    InputResult escape = feed(key(SDLK_ESCAPE));
    InputResult right = feed(key(SDLK_RIGHT));
    // True means the window should close. Without listeners that holds for Escape, but not for the
    // right arrow.
    EXPECT_TRUE(engine::desktop::deliverKeys(escape, dispatcher));
    EXPECT_FALSE(engine::desktop::deliverKeys(right, dispatcher));

    // The listener's lambdas keep a reference to this local, so they must not be called once the
    // test has returned.
    std::vector<std::string> heard;
    auto* shop = engine::EventListenerKeyboard::create();
    shop->onKeyPressed = [&](KeyCode code) {
        heard.push_back(code == KeyCode::ESCAPE ? "escape" : "other");
        // Returning true marks the key as handled, which is what keeps Escape from closing the
        // window below.
        return true;
    };
    shop->onMouseScroll = [&](float notches) {
        heard.push_back("wheel " + std::to_string(static_cast<int>(notches)));
        return true;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(shop, scene);
    EXPECT_FALSE(engine::desktop::deliverKeys(escape, dispatcher));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    EXPECT_FALSE(engine::desktop::deliverKeys(feed(wheel), dispatcher));
    // The right arrow is missing because it was delivered before the listener was added.
    EXPECT_EQ(heard, (std::vector<std::string>{"escape", "wheel 1"}));
    engine::Director::reset();
}

TEST_F(SdlInputTest, LosingFocusCancelsWhatIsHeld) {
    feed(mouseButton(SDL_MOUSEBUTTONDOWN, 300, 450));
    feed(finger(SDL_FINGERDOWN, 9, 0.0f, 1.0f));
    InputResult result = feed(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(result.request, InputResult::Request::FocusLost);
    // One event can end several touches, hence the list in the result. The mouse comes first, then
    // the finger, each at its last known place: pixel (300, 450) is (320, 568), and the fractions
    // (0, 1) are (0, 88).
    ASSERT_EQ(result.touchCount, 2);
    expectTouch(result, 0, Phase::CANCELLED, SdlInput::kMouseId, 320, 568);
    expectTouch(result, 1, Phase::CANCELLED, SdlInput::kFirstFingerId, 0, 88);
    // Nothing is held any more: the release that may still come is not a touch.
    EXPECT_EQ(feed(mouseButton(SDL_MOUSEBUTTONUP, 300, 450)).touchCount, 0);
    EXPECT_EQ(feed(finger(SDL_FINGERUP, 9, 0.0f, 1.0f)).touchCount, 0);
}

}  // namespace
}  // namespace display_test
