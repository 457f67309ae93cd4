// The skin shop as the player meets it: opened by the menu's shop button, its screen and entrance,
// the carousel on the skin in use, the labels that follow the centred skin, confirm and return, and
// the desktop's keys and wheel.
#include <string>

#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/store/user_default.h"
#include "engine/ui/button.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"
#include "ui/CListView.h"
#include "ui/CSwallowTouchLayer.h"
#include "ui/ShopLayer.h"

using namespace engine;

namespace {

// Runs the real game scene with the shop on top of it, feeds it taps, drags, keys and wheel turns,
// and checks the node tree, the settings, the store and the recorded events. A test first calls
// openShop or clickShopButton; both set game, which the lookups below rely on. The shop is looked
// up afresh on every call, so the same expression gives the open shop before a click and null
// after it closes. Queued touches need a step before their effect can be checked, while keys and
// the wheel are dispatched directly.
class ShopTest : public harness::GameHarness {
protected:
    // The settings object is shared by the tests, so a skin chosen in one would still be in use in
    // the next; it goes back to 0 before the harness is torn down.
    void TearDown() override {
        config->setFakeSkin(0);
        GameHarness::TearDown();
    }
    // The menu is up and clickable; the shop button is tapped and the step that delivers the tap
    // has run.
    ShopLayer* openShop() {
        game = openReadyGameScene();
        step(60);
        tap(worldOf(game->rightPanel->getChildByTag(7)));
        step();
        return shop();
    }
    // The shop as its button's click leaves it, before any step.
    ShopLayer* clickShopButton() {
        game = openReadyGameScene();
        step(60);
        // Calling the handler directly needs no step to deliver a touch, so the entrance actions
        // have not moved anything yet and start positions can be checked.
        game->onClick(game->rightPanel->getChildByTag(7));
        return shop();
    }
    // The holder named mode4 can outlive the shop, so it is the missing child 444 that means
    // closed. Null also comes back before a scene is opened.
    ShopLayer* shop() const {
        Node* holder = game ? game->overlay->getChildByName("mode4") : nullptr;
        return holder ? dynamic_cast<ShopLayer*>(holder->getChildByTag(444)) : nullptr;
    }
    // The labels of the shop, by their anchor: the counter is anchored middle right.
    std::string labelText(bool counter) const {
        // Needs an open shop, as the result of shop() is used unchecked. The comparison works both
        // ways: true picks the first label with anchor x 1, false the first label with another
        // anchor.
        for (Node* child : shop()->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            if (label && (label->getAnchorPoint().x == 1) == counter) return label->getString();
        }
        return "<none>";
    }
    std::string name() const { return labelText(false); }
    std::string counter() const { return labelText(true); }
    ui::Button* button(int tag) const { return dynamic_cast<ui::Button*>(shop()->getChildByTag(tag)); }
    // Counts from the start of the record, including the menu click that opened the shop, so
    // callers compare a count taken before with one taken after.
    int clicksHeard() const {
        int clicks = 0;
        for (const std::string& effect : playedEffects()) clicks += effect == "button.mp3";
        return clicks;
    }
    // A node's position is in its parent's space, so the parent does the conversion; the node must
    // have one.
    static Vec2 worldOf(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }
    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }
    int skinSet() const {
        const std::string& picture = game->bird->getPictureName();
        // The number starts after the seven letters of "skinani" and ends at the first underscore:
        // in "skinani13_1_11.png" that underscore is at 9, so two characters are taken, giving 13.
        return std::stoi(picture.substr(7, picture.find('_') - 7));
    }

    ConfigureReader* config = ConfigureReader::getInstance();
    HelloWorld* game = nullptr;
};

TEST_F(ShopTest, TheShopButtonOpensTheShopAsTheModalScreenTagged444) {
    ASSERT_NE(openShop(), nullptr);
    EXPECT_EQ(shop()->getName(), "mode4");
    EXPECT_EQ(game->overlay->getChildByName("mode4")->getLocalZOrder(), 1000);
    // Counted rather than searched for, so that a click reported twice fails too.
    int cloth = 0;
    for (const auto& event : events("analytics")) cloth += event.has("\"id\":\"clothbtn\"");
    EXPECT_EQ(cloth, 1);
    EXPECT_EQ(playedEffects().back(), "button.mp3");
    // A tap on the menu below reaches nothing: the shop swallows it.
    tap(worldOf(game->rightPanel->getChildByTag(5)));
    step();
    for (const auto& event : events("bridge")) EXPECT_FALSE(event.has("OnShareHandle"));
}

TEST_F(ShopTest, TheScreenIsBuiltInOrderAndSettlesWhereItBelongs) {
    ASSERT_NE(clickShopButton(), nullptr);
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    Size size = director->getVisibleSize();
    // The expected places are worked out from the visible area, whose origin need not be zero.
    float cx = origin.x + size.width / 2, cy = origin.y + size.height / 2, top = origin.y + size.height;

    const auto& children = shop()->getChildren();
    ASSERT_EQ(children.size(), 7u);
    EXPECT_NE(dynamic_cast<CSwallowTouchLayer*>(children[0]), nullptr);
    auto* background = dynamic_cast<Sprite*>(children[1]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getPictureName(), "background.png");
    EXPECT_EQ(background->getPosition(), Vec2(cx, cy));
    EXPECT_EQ(children[2], button(1));
    EXPECT_EQ(button(1)->getNormalPictureName(), "return.png");
    EXPECT_EQ(children[3], button(2));
    EXPECT_EQ(button(2)->getNormalPictureName(), "confirm.png");
    EXPECT_FLOAT_EQ(button(2)->getScale(), 0);
    // The counter starts 90 points above the visible top, out of sight, and comes down 170, so it
    // rests 80 below the edge. The return button ends at the same height.
    EXPECT_EQ(children[4]->getPosition(), Vec2(origin.x + size.width - 40, top + 90));
    EXPECT_EQ(children[5]->getPosition(), Vec2(cx, cy + 100));
    for (Node* text : {children[4], children[5]}) {
        auto* label = dynamic_cast<Label*>(text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getBMFontFilePath(), "font_1_1.fnt");
        EXPECT_EQ(label->getColor(), Color3B(72, 38, 26));
    }
    EXPECT_EQ(children[5]->getOpacity(), 0);
    CListView* list = shop()->getListView();
    EXPECT_EQ(children[6], list);
    // The carousel waits one design width to the right and slides in to the centre.
    EXPECT_EQ(list->getPosition(), Vec2(cx + 640, cy));
    EXPECT_EQ(list->getContentSize(), Size(size.width, 100));
    ASSERT_EQ(list->getItemCount(), 21);
    for (int s = 0; s < 21; ++s) {
        auto* cell = dynamic_cast<Sprite*>(list->getContainer()->getChildByTag(1000 + s));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getPictureName(), "skinani" + std::to_string(s) + "_1_11.png");
    }

    // Sixty steps outlast the entrances of both buttons, which are ready after 55 and 50.
    step(60);
    EXPECT_FLOAT_EQ(list->getPositionX(), cx);
    EXPECT_FLOAT_EQ(button(1)->getPositionY(), top + 90 - 170);
    EXPECT_FLOAT_EQ(children[4]->getPositionY(), top + 90 - 170);
    EXPECT_FLOAT_EQ(button(2)->getScale(), 1);
    EXPECT_EQ(children[5]->getOpacity(), 255);
}

TEST_F(ShopTest, OpensOnTheSkinInUseWithItsNameAndCounterAtOnce) {
    // Set before the click, because the shop picks its starting cell while it opens.
    config->setFakeSkin(7);
    ASSERT_NE(clickShopButton(), nullptr);
    EXPECT_EQ(shop()->getListView()->getCurrentIndex(), 7);
    // Cell 7 has its centre at 140 * 7.5 = 1050 in the container, so the container must stand at
    // -730 to bring it to 320.
    EXPECT_FLOAT_EQ(shop()->getListView()->getContainer()->getPositionX(), 320 - 140 * 7.5f);
    EXPECT_EQ(name(), "One-Eyed");
    // The counter is one-based: index 7 shows as 8.
    EXPECT_EQ(counter(), "8/21");
    EXPECT_TRUE(logged("pageViewDidScroll 7"));
    step(60);  // the slide-in ends on the same skin, no scrolling needed
    EXPECT_EQ(name(), "One-Eyed");
    EXPECT_EQ(counter(), "8/21");
}

// A tall phone shows less than the design width (here 487 of 640 points): the shop still opens on the
// skin in use, drawn on the screen's centre line at full size.
TEST_F(ShopTest, OnATallScreenTheSkinInUseIsCentredAndStaysCurrent) {
    useFrame(450, 1050);
    ASSERT_LT(Director::getInstance()->getVisibleSize().width, 500);
    config->setFakeSkin(7);
    ASSERT_NE(clickShopButton(), nullptr);
    step(60);
    EXPECT_EQ(name(), "One-Eyed");
    EXPECT_EQ(counter(), "8/21");
    Node* cell = shop()->getListView()->getContainer()->getChildByTag(1007);
    // Compared in world space, since the narrower list's container no longer starts at the world's
    // origin.
    EXPECT_FLOAT_EQ(worldOf(cell).x, visibleCentre().x);
    EXPECT_FLOAT_EQ(cell->getScale(), 1);
}

TEST_F(ShopTest, AStoredSkinOutsideTheRangeOpensTheShopOnTheFirstSkin) {
    // Valid skins are 0 to 20: these are one below, one above and one far out.
    for (int stored : {-1, 21, 999}) {
        SCOPED_TRACE(stored);
        // Written straight to the store and then reloaded, so the bad value arrives the way a
        // saved one would.
        ConfigureReader::setIntForKey(stored, "skinIndex");
        config->reload();
        ASSERT_NE(openShop(), nullptr);
        EXPECT_EQ(shop()->getListView()->getCurrentIndex(), 0);
        EXPECT_EQ(name(), "Chick");
        EXPECT_EQ(counter(), "1/21");
    }
}

TEST_F(ShopTest, DraggingUpdatesNameAndCounterWhileTheFingerIsDown) {
    ASSERT_NE(openShop(), nullptr);
    step(60);
    Vec2 from(320, 700);
    dispatcher()->queueTouchBegan(90, from);
    step();
    for (int i = 1; i <= 10; ++i) {
        // Ten moves of 28 points make 280, two cells of 140, which takes the list from skin 0 to
        // skin 2, shown as 3/21.
        dispatcher()->queueTouchMoved(90, from - Vec2(28.0f * i, 0));  // two cells' width in all
        step();
    }
    EXPECT_EQ(name(), "Black Dragon");
    EXPECT_EQ(counter(), "3/21");
    dispatcher()->queueTouchEnded(90, from - Vec2(280, 0));
    step(10);
    EXPECT_EQ(shop()->getListView()->getCurrentIndex(), 2);
    EXPECT_EQ(config->getRealSkin(), 0) << "only confirm chooses";
}

TEST_F(ShopTest, ConfirmStoresTheSkinAtOnceAndTheBirdWearsItBeforeTheMenuIsBack) {
    ASSERT_NE(openShop(), nullptr);
    step(60);
    // Centres skin 13 at once with no glide, so confirm can be tapped straight away.
    shop()->getListView()->setDefaultCellIndex(13);
    // Events pile up over the whole test, so the flushes so far are counted first and compared
    // after the tap.
    int flushesBefore = 0;
    for (const auto& event : events("store")) flushesBefore += event.has("\"op\":\"flush\"");
    tap(worldOf(button(2)));
    step();
    EXPECT_EQ(shop(), nullptr) << "confirm closes the shop";
    EXPECT_EQ(config->getRealSkin(), 13);
    EXPECT_EQ(storedValue("skinIndex"), "13");
    int flushes = 0;
    for (const auto& event : events("store")) flushes += event.has("\"op\":\"flush\"");
    EXPECT_EQ(flushes, flushesBefore) << "written without waiting for a save";
    EXPECT_EQ(skinSet(), 13);
    // The menu slides in again, and is still on its way.
    Node* shopButton = game->rightPanel->getChildByTag(7);
    EXPECT_GT(shopButton->getPositionX(), Director::getInstance()->getVisibleOrigin().x + 640);
    step(90);
    EXPECT_EQ(skinSet(), 13);

    // The choice survives the process being killed: a fresh store reads it from the file.
    UserDefault::reset();
    config->reload();
    EXPECT_EQ(config->getRealSkin(), 13);
}

TEST_F(ShopTest, ReturnClosesTheShopAndKeepsTheSkin) {
    // This changes the setting in memory but not the store, so the empty stored value below shows
    // that return wrote nothing.
    config->setFakeSkin(4);
    ASSERT_NE(openShop(), nullptr);
    step(60);
    // The carousel is moved off skin 4 so that a return button that took the centred skin would be
    // caught.
    shop()->getListView()->setDefaultCellIndex(9);
    tap(worldOf(button(1)));
    step();
    EXPECT_EQ(shop(), nullptr);
    EXPECT_NE(game->overlay->getChildByName("mode4"), nullptr) << "the empty holder stays";
    EXPECT_EQ(config->getRealSkin(), 4);
    EXPECT_EQ(storedValue("skinIndex"), "");
    EXPECT_EQ(skinSet(), 4);
    Node* logo = game->leftPanel->getChildByName("title");
    EXPECT_GT(logo->getPositionY(),
              Director::getInstance()->getVisibleOrigin().y + Director::getInstance()->getVisibleSize().height)
        << "the logo drops again";
}

TEST_F(ShopTest, EachClickOfTheShopPlaysTheButtonSoundWhileSoundIsOn) {
    for (int tag : {1, 2}) {
        for (bool soundOn : {true, false}) {
            SCOPED_TRACE(testing::Message() << "button " << tag << ", sound " << soundOn);
            ASSERT_NE(openShop(), nullptr);
            step(60);
            // Switched after the shop is open, so the menu's own click does not depend on it. It
            // is switched back below because the next round shares the settings.
            config->soundOn = soundOn;
            int before = clicksHeard();
            tap(worldOf(button(tag)));
            step();
            config->soundOn = true;
            EXPECT_EQ(shop(), nullptr);
            EXPECT_EQ(clicksHeard(), before + (soundOn ? 1 : 0));
        }
    }
}

TEST_F(ShopTest, ClicksDuringEitherButtonsEntranceDoNothing) {
    struct Case {
        int tag;
        int stepsIn;  // return is ready after 55 steps, confirm after 50
    };
    for (Case c : {Case{1, 10}, Case{1, 50}, Case{2, 25}, Case{2, 40}}) {
        SCOPED_TRACE(testing::Message() << "button " << c.tag << " after " << c.stepsIn << " steps");
        ASSERT_NE(openShop(), nullptr);
        // The tap is delivered by one more step, so the click lands exactly stepsIn steps after
        // the opening. Return at 50 is still too early, although confirm would be ready by then.
        step(c.stepsIn - 1);
        tap(worldOf(button(c.tag)));
        step();
        EXPECT_NE(shop(), nullptr);
        EXPECT_EQ(storedValue("skinIndex"), "");
    }
    // The last round left its shop open 40 steps in; 20 more make 60, past confirm's 50, so the
    // same tap now works.
    step(20);
    tap(worldOf(button(2)));
    step();
    EXPECT_EQ(shop(), nullptr);
    EXPECT_EQ(storedValue("skinIndex"), "0");
}

// A key can come between the click that opens the shop and the first step of its entrance.
TEST_F(ShopTest, EnterAndEscapeRightAsTheShopOpensDoNothing) {
    config->setFakeSkin(5);
    ASSERT_NE(clickShopButton(), nullptr);
    // With 9 centred and 5 in use, an Enter that got through would change the skin and be noticed.
    shop()->getListView()->setDefaultCellIndex(9);
    EXPECT_TRUE(dispatcher()->dispatchKey(KeyCode::ENTER));
    EXPECT_TRUE(dispatcher()->dispatchKey(KeyCode::ESCAPE));
    EXPECT_NE(shop(), nullptr);
    EXPECT_EQ(config->getRealSkin(), 5);
    EXPECT_EQ(storedValue("skinIndex"), "");
}

TEST_F(ShopTest, ArrowsAndTheWheelStepOneSkinEnterConfirmsAndEscapeCloses) {
    ASSERT_NE(openShop(), nullptr);
    EXPECT_TRUE(dispatcher()->dispatchKey(KeyCode::ENTER)) << "taken, though the button is not ready";
    EXPECT_TRUE(dispatcher()->dispatchKey(KeyCode::ESCAPE));
    step(60);
    EXPECT_NE(shop(), nullptr);
    EXPECT_EQ(storedValue("skinIndex"), "");

    dispatcher()->dispatchKey(KeyCode::RIGHT_ARROW);
    // No step runs between the two keys, so the second must count from where the first is heading:
    // 0 to 1 to 2.
    dispatcher()->dispatchKey(KeyCode::RIGHT_ARROW);
    step(10);
    EXPECT_EQ(name(), "Black Dragon");
    dispatcher()->dispatchKey(KeyCode::LEFT_ARROW);
    step(10);
    EXPECT_EQ(name(), "Gazork");
    // The amount matters as well as the sign: -3 goes three skins on, from 1 to 4, which the
    // counter shows as 5. The +1 below goes back to 3.
    EXPECT_TRUE(dispatcher()->dispatchMouseScroll(-3));  // towards the player: on
    step(10);
    EXPECT_EQ(counter(), "5/21");
    dispatcher()->dispatchMouseScroll(1);
    step(10);
    EXPECT_EQ(name(), "Penguin");
    EXPECT_TRUE(dispatcher()->dispatchKey(KeyCode::ENTER));
    step();
    EXPECT_EQ(shop(), nullptr);
    EXPECT_EQ(storedValue("skinIndex"), "3");
    EXPECT_EQ(skinSet(), 3);
    // The return value tells whether anyone took the key; with the shop closed nobody does.
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::ESCAPE)) << "no shop: Escape is the window's again";

    ASSERT_NE(openShop(), nullptr);
    step(60);
    // Moves on to skin 4, so that Escape has an unconfirmed choice to drop and 3 must remain.
    dispatcher()->dispatchKey(KeyCode::RIGHT_ARROW);
    step(10);
    EXPECT_TRUE(dispatcher()->dispatchKey(KeyCode::ESCAPE));
    step();
    EXPECT_EQ(shop(), nullptr);
    EXPECT_EQ(config->getRealSkin(), 3);
}

}  // namespace
