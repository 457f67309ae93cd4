// Button: claims touches that begin inside it while shown and enabled, swallows them, and clicks
// on a release inside.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/event.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene_test_env.h"
#include "engine/ui/button.h"

namespace {

using engine::Vec2;
using engine::ui::Button;

// Sends touches to a Button through the event dispatcher and reads the outcome from one string.
// The click handler appends "click ", and a listener on a layer behind the button appends "below "
// for touches it is offered, so the string separates a click, a touch let through, and neither.
// press() queues a touch's beginning and end and then steps the engine once, so a test must
// arrange the button's state before calling it.
class ButtonTest : public scene_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Must be cached before Button::create below asks for it by name. The 100 x 40 frame gives
        // the button its size.
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::create(scene_test::makeTexture(100, 40), engine::Rect(0, 0, 100, 40)), "btn.png");
        scene = runScene();
        // Something below the button that takes every touch it is offered.
        engine::Layer* below = engine::Layer::create();
        // Order 0 against the holder's 1 puts this layer behind, so in scene graph priority the
        // button is offered a touch first.
        scene->addChild(below, 0);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            log += "below ";
            return true;
        };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);

        holder = engine::Node::create();
        scene->addChild(holder, 1);
        button = Button::create("btn.png");
        button->setPosition(320, 568);  // box 270..370 x 548..588
        button->addClickEventListener([this](engine::Ref* sender) {
            log += "click ";
            EXPECT_EQ(sender, button);
        });
        holder->addChild(button);
    }
    void TearDown() override {
        // The cache is a shared singleton, so the frame is taken out again for the tests that
        // follow.
        engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName("btn.png");
        EngineTest::TearDown();
    }
    // Both events carry touch id 0 and are handled in the same step, as one complete tap.
    void press(Vec2 began, Vec2 ended) {
        director()->getEventDispatcher()->queueTouchBegan(0, began);
        director()->getEventDispatcher()->queueTouchEnded(0, ended);
        step();
    }

    engine::Scene* scene = nullptr;
    engine::Node* holder = nullptr;
    Button* button = nullptr;
    std::string log;
};

TEST_F(ButtonTest, ClicksOnAReleaseInsideAndSwallowsTheTouch) {
    EXPECT_EQ(button->getContentSize(), engine::Size(100, 40));
    // The release is 45 right and 17 up from the start, yet inside 370 and 588: a finger may drift
    // within the button and still click.
    press(Vec2(320, 568), Vec2(365, 585));
    EXPECT_EQ(log, "click ");
}

TEST_F(ButtonTest, AReleaseOutsideIsNoClick) {
    press(Vec2(320, 568), Vec2(380, 568));
    // 380 lies beyond the right edge at 370. The empty log also shows that the touch stayed
    // claimed and did not reach the layer.
    EXPECT_EQ(log, "");
}

TEST_F(ButtonTest, ATouchBeginningOutsideGoesBelow) {
    press(Vec2(265, 568), Vec2(320, 568));
    // 265 is left of the edge at 270. Releasing inside does not count, because the button did not
    // claim the beginning.
    EXPECT_EQ(log, "below ");
}

// One way to make the button unpressable. apply is a plain function pointer, so the lambdas given
// for it cannot capture and receive both nodes as arguments.
struct Blocker {
    const char* what;
    void (*apply)(Button* button, engine::Node* holder);
};

class ButtonThatCannotBePressed : public ButtonTest, public ::testing::WithParamInterface<Blocker> {};

TEST_P(ButtonThatCannotBePressed, LetsTheTouchThrough) {
    GetParam().apply(button, holder);
    press(Vec2(320, 568), Vec2(320, 568));
    EXPECT_EQ(log, "below ");
}

// "what" becomes part of each test's name, so it must be unique and free of spaces. In the last
// case the box is centred on (0, 0), far from the press at (320, 568).
INSTANTIATE_TEST_SUITE_P(
    States, ButtonThatCannotBePressed,
    ::testing::Values(Blocker{"disabled", [](Button* b, engine::Node*) { b->setEnabled(false); }},
                      Blocker{"touchDisabled", [](Button* b, engine::Node*) { b->setTouchEnabled(false); }},
                      Blocker{"invisible", [](Button* b, engine::Node*) { b->setVisible(false); }},
                      Blocker{"invisibleAncestor", [](Button*, engine::Node* h) { h->setVisible(false); }},
                      Blocker{"movedAway", [](Button* b, engine::Node*) { b->setPosition(0, 0); }}),
    [](const ::testing::TestParamInfo<Blocker>& info) { return std::string(info.param.what); });

TEST_F(ButtonTest, ReEnabledTouchClicksAgain) {
    button->setTouchEnabled(false);
    press(Vec2(320, 568), Vec2(320, 568));
    button->setTouchEnabled(true);
    press(Vec2(320, 568), Vec2(320, 568));
    EXPECT_EQ(log, "below click ");
}

TEST_F(ButtonTest, TheHitAreaFollowsTheButtonsTransform) {
    holder->setPosition(100, 0);
    button->setScale(0.5f);  // box 395..445 x 558..578 in the scene
    // The holder shifts the centre to x 420 and the scale halves the width to 50. 400 would miss
    // without the shift, and 390 would hit without the scale (370..470), so the two presses check
    // both parts.
    press(Vec2(400, 560), Vec2(400, 560));
    press(Vec2(390, 560), Vec2(390, 560));
    EXPECT_EQ(log, "click below ");
}

TEST_F(ButtonTest, PressedZoomLastsUntilTheRelease) {
    button->setPressedActionEnabled(true);
    // Queued without press(), since the zoom can only be seen in a step between beginning and
    // release.
    director()->getEventDispatcher()->queueTouchBegan(0, Vec2(320, 568));
    step();
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    director()->getEventDispatcher()->queueTouchEnded(0, Vec2(320, 568));
    step();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(log, "click ");
}

TEST_F(ButtonTest, AClickHandlerMayRemoveItsButton) {
    bool destroyed = false;
    scene_test::ProbeNode* probe = scene_test::ProbeNode::create(&destroyed);
    button->addChild(probe);
    // Takes the place of the handler from SetUp; if both ran, the log would show two clicks.
    button->addClickEventListener([this](engine::Ref*) {
        log += "click ";
        button->removeFromParentAndCleanup(true);
    });
    press(Vec2(320, 568), Vec2(320, 568));
    // The probe is a child of the button, so its destruction shows that nothing kept the button
    // alive after the step.
    EXPECT_TRUE(destroyed);
    // The same spot now reaches the layer, so the removed button no longer claims touches. The
    // button pointer must not be used from here on.
    press(Vec2(320, 568), Vec2(320, 568));
    EXPECT_EQ(log, "click below ");
}

}  // namespace
