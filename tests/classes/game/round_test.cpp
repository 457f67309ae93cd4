// Title and menu, the dispatcher, round starts, death and the game-over screen.
#include <string>

#include "engine/audio/recording_audio_engine.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "game/HelloWorld.h"
#include "obstacles/Shake.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

using namespace engine;

namespace {

// The tests play through real taps or direct onClick calls, then read the result from the node
// tree, the shared config, the played sounds and the recorded bridge and analytics events. Screens
// are found by name under the overlay: a ready page is "mode4" inside a holder also called
// "mode4", the game-over screen is "mode3" and the rating prompt is "rate".
class RoundTest : public harness::GameHarness {
protected:
    ConfigureReader* config = ConfigureReader::getInstance();

    // Counts the recorded bridge events that carry exactly this method name; the closing quote in
    // the pattern keeps a longer name from matching. The count is a running total, so a second
    // look includes the earlier calls.
    int bridgeCalls(const std::string& method) const {
        int n = 0;
        for (const auto& event : events("bridge")) n += event.has("\"method\":\"" + method + "\"");
        return n;
    }
    // Counts by plain substring, so a short fragment is a wide net: "common" matches the level
    // name as well as the id "commonreset". Use the quoted key and value where only one kind of
    // event may count.
    int analytics(const std::string& fragment) const {
        int n = 0;
        for (const auto& event : events("analytics")) n += event.has(fragment);
        return n;
    }
    // The world position of a screen node, for tapping it.
    static Vec2 worldOf(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }
    // Dies now and steps until the game-over screen is up.
    void dieAndWaitForTheEnd(HelloWorld* game) {
        game->onFail(nullptr, DeathCause::Chaser);
        // One step more than the 120 that the death test below counts from a death inside a step,
        // because here onFail is called between steps.
        step(121);
    }
};

TEST_F(RoundTest, MenuButtonsIgnoreClicksUntilTheirSlideInEnds) {
    HelloWorld* game = openGameScene();
    Node* rate = game->leftPanel->getChildByTag(3);
    ASSERT_NE(rate, nullptr);
    step(30);  // 0.5 s: the rate button (row 3) is sliding in
    // The position is read at the moment of the tap, since the button is still moving; the tap
    // lands on the button and must be ignored because of its state, not because it missed.
    tap(worldOf(rate));
    step();
    EXPECT_EQ(bridgeCalls("OnRateHandle"), 0);
    step(60);  // its sequence ended at 0.417 + 2/3 s
    tap(worldOf(rate));
    step();
    EXPECT_EQ(bridgeCalls("OnRateHandle"), 1);
    EXPECT_EQ(analytics("\"id\":\"ratebtn\""), 1);
    // Resting place of the left column, 95 points in from the visible edge.
    EXPECT_FLOAT_EQ(rate->getPositionX(), Director::getInstance()->getVisibleOrigin().x + 95);
}

// Back to the menu (tag 11) while the buttons are still sliding: the new entrance replaces the old
// one, and a click on a sliding button neither reaches it nor falls through to "tap to play".
TEST_F(RoundTest, AnEntranceRestartedMidSlideEndsInPlaceAndSlidingButtonsTakeNoClick) {
    HelloWorld* game = openGameScene();
    step(90);
    // The entrance is started twice, 20 steps apart, so the second call finds the buttons in the
    // middle of the first slide.
    game->aniEffect();
    step(20);
    game->aniEffect();
    step(20);
    Node* exploration = game->leftPanel->getChildByTag(1);
    tap(worldOf(exploration));
    step();
    EXPECT_FALSE(game->isStarted);
    // "common" is the level name of a classic round: none may have been started by a tap that
    // passed through the button.
    EXPECT_EQ(analytics("common"), 0);
    EXPECT_EQ(analytics("explorationbtn"), 0);
    step(90);
    const float left = Director::getInstance()->getVisibleOrigin().x + 95;
    // The mirror image of the left column: the visible right edge minus 95.
    const float right = left - 190 + Director::getInstance()->getVisibleSize().width;
    // Tags below 5 belong to the left panel and the others to the right one. A button left short
    // of its place by the replaced slide would show up here.
    for (int tag : {1, 2, 3, 5, 6, 7, 8}) {
        Node* button = (tag < 5 ? game->leftPanel : game->rightPanel)->getChildByTag(tag);
        ASSERT_NE(button, nullptr) << tag;
        EXPECT_FLOAT_EQ(button->getPositionX(), tag < 5 ? left : right) << tag;
    }
    tap(worldOf(exploration));
    step();
    EXPECT_EQ(analytics("explorationbtn"), 1);
    EXPECT_EQ(config->gameMode, 3);
}

TEST_F(RoundTest, TitleLogoDropsWithTwoBouncesAndTapToPlayFadesIn) {
    HelloWorld* game = openGameScene();
    Node* logo = game->leftPanel->getChildByName("title");
    Node* label = game->leftPanel->getChildByTag(9);
    float top = Director::getInstance()->getVisibleOrigin().y + Director::getInstance()->getVisibleSize().height;
    // The label starts fully transparent and is opaque only at the last check, 120 steps in.
    EXPECT_EQ(label->getOpacity(), 0);
    step(30);
    EXPECT_FLOAT_EQ(logo->getPositionY(), top - 118);
    step(5);
    // Samples of the bounce: at step 30 the logo is on its resting line, at step 35 it is 80
    // points above it, and at step 50 it is back. A change to the drop's timing has to move these
    // steps too.
    EXPECT_FLOAT_EQ(logo->getPositionY(), top - 38);
    step(15);
    EXPECT_FLOAT_EQ(logo->getPositionY(), top - 118);
    step(70);
    EXPECT_EQ(label->getOpacity(), 255);
}

TEST_F(RoundTest, TransitionShowKeepsExactlyOneModalScreen) {
    HelloWorld* game = openGameScene();
    Node* first = Node::create();
    Node* second = Node::create();
    game->transitionShow(Vec2(), first);
    game->transitionShow(Vec2(), second);
    int holders = 0;
    // The holders are counted one by one, because a lookup by name returns a single node and would
    // hide a leftover one.
    for (Node* child : game->overlay->getChildren()) holders += child->getName() == "mode4";
    EXPECT_EQ(holders, 1);
    Node* holder = game->overlay->getChildByName("mode4");
    EXPECT_EQ(holder->getLocalZOrder(), 1000);
    // The nodes were created without names, so transitionShow itself names the page as well as its
    // holder. Other tests rely on this double lookup.
    EXPECT_EQ(holder->getChildByName("mode4"), second);
}

TEST_F(RoundTest, SoundButtonSwitchesSoundAndItsPicture) {
    HelloWorld* game = openReadyGameScene();
    auto* button = dynamic_cast<ui::Button*>(game->rightPanel->getChildByTag(6));
    ASSERT_NE(button, nullptr);
    // The handler is called directly, so this test does not depend on touch handling.
    game->onClick(button);
    EXPECT_FALSE(config->soundOn);
    EXPECT_EQ(button->getNormalPictureName(), "button61.png");
    game->onClick(button);
    EXPECT_TRUE(config->soundOn);
    EXPECT_EQ(button->getNormalPictureName(), "button6.png");
    EXPECT_EQ(analytics("\"id\":\"musicbtn\""), 2);
    // A scene built with sound off shows the off picture from the start.
    config->soundSwitch();
    // The sound flag lives in the config and outlasts a scene, so a new scene has to pick the
    // picture from it while building.
    HelloWorld* next = openGameScene();
    EXPECT_EQ(static_cast<ui::Button*>(next->rightPanel->getChildByTag(6))->getNormalPictureName(), "button61.png");
    // Switches the sound on again, undoing the change to the shared config.
    config->soundSwitch();
}

TEST_F(RoundTest, ShareSendsTheDistanceOnlyWhileTheGameOverScreenIsUp) {
    HelloWorld* game = openReadyGameScene();
    Node* share = game->rightPanel->getChildByTag(5);
    game->onClick(share);
    tapCentre();
    step();
    // No step runs between this line and the death, and the death stops the movement function, so
    // nothing recomputes the score from the height.
    game->score = 17;
    dieAndWaitForTheEnd(game);
    ASSERT_NE(game->overlay->getChildByName("mode3"), nullptr);
    game->onClick(share);
    auto calls = events("bridge");
    std::vector<std::string> shares;
    for (const auto& e : calls) {
        if (e.has("OnShareHandle")) shares.push_back(e.body);
    }
    ASSERT_EQ(shares.size(), 2u);
    // The first share came from the title and carries a distance of 0; the second came from the
    // game-over screen and carries the 17 set above.
    EXPECT_NE(shares[0].find("\"args\":[0,0]"), std::string::npos);
    EXPECT_NE(shares[1].find("\"args\":[0,17]"), std::string::npos);
}

TEST_F(RoundTest, ClassicRoundStartLeavesTheTitleAndPlacesTheChaserAndGhost) {
    // The last death position is stored before the round begins, because the start of the round
    // reads it to place the ghost.
    config->setDeadPos(Vec2(300, 900));
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    EXPECT_EQ(analytics("\"op\":\"startLevel\",\"level\":\"common\""), 1);
    EXPECT_FALSE(game->leftPanel->getChildByTag(9)->isVisible());
    EXPECT_FALSE(game->leftPanel->getChildByName("title")->isVisible());
    Node* chaser = game->getChildByTag(123);
    ASSERT_NE(chaser, nullptr);
    // The chaser is drawn one level above the overlay in the global order, whatever its place
    // among the layer's children.
    EXPECT_FLOAT_EQ(chaser->getGlobalZOrder(), game->overlay->getGlobalZOrder() + 1);
    auto* ghost = dynamic_cast<Sprite*>(game->getChildByName("birdcopy"));
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->getPosition(), Vec2(300, 900));
    // Half of the full 255, which tells the ghost from the real bird.
    EXPECT_EQ(ghost->getOpacity(), 128);
    EXPECT_TRUE(game->leftWallLayer->isVisible());
    EXPECT_TRUE(game->isScheduled("blockLogic"));
    EXPECT_TRUE(game->isScheduled("moveLogic"));
    step(12);  // the panels leave with a 0.2 s move
    EXPECT_EQ(game->leftPanel->getPosition(), Vec2(-400, 0));
    EXPECT_EQ(game->rightPanel->getPosition(), Vec2(400, 0));
}

TEST_F(RoundTest, ExplorationRoundBuildsTheInvertedDarknessWithTheConeInFront) {
    // With the mode set before the scene is built, the exploration page opens by itself and no
    // menu click is needed.
    config->gameMode = 3;
    HelloWorld* game = openReadyGameScene();
    step(60);
    Node* page = game->overlay->getChildByName("mode4")->getChildByName("mode4");
    ASSERT_NE(page, nullptr);
    // Tag 12 is the page's play button; clicking it builds the darkness and starts the frame
    // functions at once, before any step.
    game->onClick(page->getChildByTag(12));
    EXPECT_EQ(analytics("\"level\":\"exploration\""), 1);
    ASSERT_NE(game->shadeClip, nullptr);
    // An inverted clip draws its content outside the stencil, so the colour layer darkens
    // everything except the stencil's shape.
    EXPECT_TRUE(game->shadeClip->isInverted());
    EXPECT_FLOAT_EQ(game->shadeClip->getAlphaThreshold(), 0.05f);
    EXPECT_EQ(game->overlay->getChildByName("shade"), game->shadeClip);
    EXPECT_NE(game->shadeClip->getChildByName("layerColor"), nullptr);
    // One level above the chaser's place and two above the overlay, so the bird is drawn over the
    // darkness.
    EXPECT_FLOAT_EQ(game->bird->getGlobalZOrder(), game->overlay->getGlobalZOrder() + 2);
    EXPECT_TRUE(game->isScheduled("moveLogic1"));
    EXPECT_FALSE(game->isScheduled("moveLogic"));
    EXPECT_EQ(game->leftPanel->getPositionX(), -400);
    tapCentre();
    step();
    Node* stencil = game->shadeClip->getStencil();
    Node* cone = game->overlay->getChildByName("clipShadow");
    ASSERT_NE(cone, nullptr);
    float ahead = game->speedX > 0 ? 40.0f : -40.0f;
    // Adding the layer's position turns the bird's place into screen coordinates. For a bird at
    // (320, 600) with the layer at (0, -100), moving right, the light stands at (360, 560).
    Vec2 expected = game->bird->getPosition() + game->getPosition() + Vec2(ahead, 60);
    EXPECT_NEAR(stencil->getPositionX(), expected.x, 1e-3);
    EXPECT_NEAR(stencil->getPositionY(), expected.y, 1e-3);
    // The light is mirrored when the bird moves right, so it always points the way the bird flies.
    EXPECT_EQ(stencil->getScaleX(), game->speedX > 0 ? -1 : 1);
    // The visible cone and the hole in the darkness are separate nodes and must move together, or
    // the light would be drawn beside its opening.
    EXPECT_EQ(cone->getPosition(), stencil->getPosition());
    EXPECT_EQ(game->scoreLabel->getColor(), Color3B(209, 174, 116));
}

TEST_F(RoundTest, ADoubleTapOnTheReadyPageStartsOneRound) {
    config->gameMode = 2;
    HelloWorld* game = openGameScene();
    step(20);
    tapCentre();  // the page is still settling: the play button is disabled
    step();
    // The fragment names no level, so a start in whichever mode would be caught.
    EXPECT_EQ(analytics("startLevel"), 0);
    // Waits until the page accepts input, with a limit of 80 steps so that a page that never
    // settles fails the test instead of hanging it.
    for (int i = 0; i < 80 && !game->isReady; ++i) step();
    tapCentre();
    // Both taps arrive before the next step. The first one closes the page and starts the level;
    // the second must find the page gone, or the level would be reported twice.
    tapCentre();
    step();
    EXPECT_EQ(analytics("\"op\":\"startLevel\",\"level\":\"advance\""), 1);
    EXPECT_TRUE(game->isStarted);  // the second tap was the first jump
    EXPECT_EQ(game->overlay->getChildByName("mode4"), nullptr);
}

TEST_F(RoundTest, ReturnButtonRestoresTheTitle) {
    HelloWorld* game = openReadyGameScene();
    game->onClick(game->leftPanel->getChildByTag(1));  // exploration page
    EXPECT_EQ(config->gameMode, 3);
    // This node is looked up under the background. The classic round's chaser has the same tag,
    // but its parent is the game layer.
    ASSERT_NE(game->background->getChildByTag(123), nullptr);
    step(60);
    Node* page = game->overlay->getChildByName("mode4")->getChildByName("mode4");
    // Tag 11 is the return button. The checks after it cover each thing the page had changed:
    // mode, background, overlay, title, and the bird's drawing order and picture.
    game->onClick(page->getChildByTag(11));
    EXPECT_EQ(config->gameMode, 1);
    EXPECT_EQ(game->background->getChildByTag(123), nullptr);
    EXPECT_EQ(game->overlay->getChildByName("mode4"), nullptr);
    EXPECT_TRUE(game->leftPanel->getChildByTag(9)->isVisible());
    EXPECT_EQ(static_cast<Sprite*>(game->leftPanel->getChildByName("title"))->getPictureName(), "LOGO.png");
    EXPECT_FLOAT_EQ(game->bird->getGlobalZOrder(), 0);
    // The facing picture depends on the current direction, 9 for right and 10 for left, because
    // the bird keeps running while the page is open.
    EXPECT_EQ(game->bird->getPictureName(), HelloWorld::skinPicture(1, game->speedX > 0 ? 9 : 10));
}

TEST_F(RoundTest, DeathStopsTheWorldShakesInPlaceAndShowsTheEndTwoSecondsLater) {
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    Vec2 scenePosition, deathAt;
    // The death comes from inside a step, as a collision does; the counts below start at that step.
    duringNextStep([&] {
        // Both positions are taken inside the step, directly before the death; read from outside
        // they could differ by one frame of movement.
        scenePosition = runningScene()->getPosition();
        deathAt = game->bird->getPosition();
        game->onFail(nullptr, DeathCause::Chaser);
    });
    step();
    EXPECT_TRUE(game->isOver);
    EXPECT_FALSE(game->bird->isVisible());
    EXPECT_EQ(config->failNum, 1);
    // The place of death goes into the config, where the next round's start finds it for the
    // ghost.
    EXPECT_EQ(config->getDeadPos(), deathAt);
    EXPECT_EQ(analytics("\"op\":\"failLevel\",\"level\":\"common\""), 1);
    EXPECT_FALSE(game->isScheduled("moveLogic"));
    EXPECT_FALSE(game->isScheduled("motionLogic"));
    int fails = 0;
    for (const auto& name : playedEffects()) fails += name == "fail.mp3";
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(runningScene()->getPosition(), scenePosition) << "the shake moved in the step of the death";
    Node* remains = nullptr;
    for (Node* child : game->getChildren()) {
        if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && sprite->getPictureName() == "death1.png")
            remains = sprite;
    }
    ASSERT_NE(remains, nullptr);
    // The extra reference keeps the sprite alive so that its parent can still be read after it
    // leaves the scene. The release below has to balance it.
    remains->retain();  // it removes itself when its animation ends

    // 0.5 s of shaking: 30 steps, then exactly back.
    step(29);
    // The shake is checked at step 29, the last one before it ends, and the scene must return to
    // precisely its old position or every death would leave it shifted.
    EXPECT_NE(runningScene()->getPosition(), scenePosition);
    step(1);
    EXPECT_EQ(runningScene()->getPosition(), scenePosition);
    // The death animation runs 48 steps.
    step(17);
    EXPECT_EQ(remains->getParent(), game);
    step(1);
    EXPECT_EQ(remains->getParent(), nullptr);
    remains->release();
    // The game-over screen comes 120 steps after the death.
    step(71);
    EXPECT_EQ(game->overlay->getChildByName("mode3"), nullptr);
    step(1);
    EXPECT_NE(game->overlay->getChildByName("mode3"), nullptr);
    EXPECT_FALSE(game->scoreLabel->isVisible());
}

TEST_F(RoundTest, ProtectionOrASecondDeathOnlyRemovesTheObstacle) {
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    struct Case {
        bool dash, bubble;
        bool shieldSound;
    };
    // Both powers remove the obstacle, but only the bubble answers with a sound; the dash stays
    // silent.
    for (const Case& c : {Case{true, false, false}, Case{false, true, true}}) {
        config->propAOn = c.dash;
        config->propBOn = c.bubble;
        Node* obstacle = Node::create();
        game->middleLayer->addChild(obstacle);
        // Drops the sounds played so far, so the count below belongs to this one touch.
        audio()->clearCalls();
        game->onFail(obstacle, DeathCause::Bee);
        EXPECT_EQ(obstacle->getParent() == nullptr ? 0 : 1, 0);
        EXPECT_FALSE(game->isOver);
        EXPECT_EQ(game->deathCause, DeathCause::None);
        EXPECT_EQ(playedEffects().size(), c.shieldSound ? 1u : 0u);
        game->onFail(nullptr, DeathCause::Chaser);  // the chaser or the bottom edge: nothing at all
        EXPECT_FALSE(game->isOver);
    }
    // With either power still on, the next call would not end the round.
    config->propAOn = config->propBOn = false;
    game->onFail(nullptr, DeathCause::Chaser);
    ASSERT_TRUE(game->isOver);
    Node* late = Node::create();
    game->middleLayer->addChild(late);
    // The round is already over: the obstacle still goes, but the death count and the recorded
    // cause must not change.
    game->onFail(late, DeathCause::Spike);
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_EQ(config->failNum, 1);
    EXPECT_EQ(game->deathCause, DeathCause::Chaser) << "the death that happened, not the later touch";
}

TEST_F(RoundTest, GameOverShowsTheBadgeOnlyForAStrictlyBetterDistance) {
    struct Case {
        int best, distance;
        bool badge;
    };
    // An equal distance earns no badge, and neither does a first round that ends at 0. The best
    // value becomes the larger of the two: 5 and 6 give 6, 9 and 3 stay at 9.
    for (const Case& c :
         {Case{0, 0, false}, Case{0, 1, true}, Case{5, 5, false}, Case{5, 6, true}, Case{9, 3, false}}) {
        SCOPED_TRACE(c.distance);
        config->bestCoin[0] = c.best;
        HelloWorld* game = openReadyGameScene();
        tapCentre();
        step();
        // Stops the frame functions so that they cannot overwrite the score set below. It has to
        // come before the death, because onFail starts the wait for the end screen afterwards.
        game->unscheduleAllCallbacks();
        game->score = c.distance;
        dieAndWaitForTheEnd(game);
        Node* end = game->overlay->getChildByName("mode3");
        ASSERT_NE(end, nullptr);
        bool badge = false;
        std::string bestText;
        for (Node* child : end->getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) badge |= sprite->getPictureName() == "new.png";
            if (auto* label = dynamic_cast<Label*>(child)) {
                // Matches only a label that begins with this text, since rfind is limited to
                // position 0.
                if (label->getString().rfind("BEST SCORE: ", 0) == 0) bestText = label->getString();
            }
        }
        EXPECT_EQ(badge, c.badge);
        EXPECT_EQ(config->bestCoin[0], std::max(c.best, c.distance));
        EXPECT_EQ(bestText, "BEST SCORE: " + std::to_string(std::max(c.best, c.distance)) + "M");
    }
}

TEST_F(RoundTest, CoinsAndBestReachTheStoreOnlyThroughTheBackgroundSave) {
    config->setTotalCoin(10);
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    game->roundCoins = 4;
    game->score = 8;
    dieAndWaitForTheEnd(game);
    // The 10 coins held before and the 4 of this round are added in memory only.
    EXPECT_EQ(config->getTotalCoin(), 14);
    auto* total = dynamic_cast<Label*>(game->overlay->getChildByName("mode3")->getChildByName("total"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->getString(), "14");
    EXPECT_EQ(storedValue("totalCoin"), "");
    EXPECT_EQ(storedValue("bestCoin1"), "");
    // This is the call that writes to the store. Index 0 of the best distances is saved under the
    // name "bestCoin1".
    config->pushHandle();
    EXPECT_EQ(storedValue("totalCoin"), "14");
    EXPECT_EQ(storedValue("bestCoin1"), "8");
}

TEST_F(RoundTest, RestartOpensANewSceneOfTheSameModeWithTheGhostAtTheDeath) {
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    game->bird->setPosition(Vec2(250, 195 + Director::getInstance()->getVisibleOrigin().y));
    // Taken before the death with no step in between, so it is the exact point the ghost must
    // appear at.
    Vec2 deathAt = game->bird->getPosition();
    dieAndWaitForTheEnd(game);
    Node* reset = game->overlay->getChildByName("mode3")->getChildByTag(13);
    ASSERT_NE(reset, nullptr);
    step(40);  // the pop has finished
    tap(worldOf(reset));
    step(2);
    EXPECT_EQ(analytics("\"id\":\"commonreset\""), 1);
    auto* next = dynamic_cast<HelloWorld*>(runningScene()->getChildByName("Hello"));
    ASSERT_NE(next, nullptr);
    // A different object proves that the scene was rebuilt and not just reset. The old pointer is
    // only compared here and not used again.
    ASSERT_NE(next, game);
    // The new scene has its own entrance, and a tap before it is ready would not start the round.
    for (int i = 0; i < 80 && !next->isReady; ++i) step();
    tapCentre();
    step();
    Node* ghost = next->getChildByName("birdcopy");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->getPosition(), deathAt);
}

TEST_F(RoundTest, RatingPromptFromThe21stDeathUntilAnswered) {
    // The death itself raises the count, so 19 becomes 20 and shows no prompt. The count is kept
    // in the config across scenes, and the next death makes it 21.
    config->failNum = 19;
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    dieAndWaitForTheEnd(game);  // death 20
    EXPECT_EQ(game->overlay->getChildByName("rate"), nullptr);

    game = openReadyGameScene();
    tapCentre();
    step();
    dieAndWaitForTheEnd(game);  // death 21
    Node* prompt = game->overlay->getChildByName("rate");
    ASSERT_NE(prompt, nullptr);
    // "ASK ME LATER": closed for this run only.
    game->onClick(GameHarness::findByTag(prompt, 19));
    EXPECT_EQ(game->overlay->getChildByName("rate"), nullptr);
    EXPECT_FALSE(config->showRate);
    // Putting the question off clears the flag in memory without writing it to the store.
    EXPECT_EQ(storedValue("showRate"), "");
}

}  // namespace
