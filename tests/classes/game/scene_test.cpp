// The game scene as built, its opening delay, taps on the title and in a round, the trail and skins.
#include <string>

#include "engine/notify/notification_center.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/store/user_default.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

using namespace engine;

namespace {

// Fixture for tests of the scene as it is built and of how it takes taps. Some tests play through
// the real opening and menu; others set the round's fields by hand to isolate one rule. Sounds,
// analytics and store events are read back from the harness's records, and one step stands for a
// sixtieth of a second.
class GameSceneTest : public harness::GameHarness {
protected:
    int countPlayed(const std::string& effect) const {
        int n = 0;
        for (const auto& name : playedEffects()) n += name == effect;
        return n;
    }
    // Trail particles have no name or tag, so they are recognised among the layer's children by
    // their picture, frame 7 of the current skin. The bird itself uses frames 9 and 10 and is not
    // counted. A child that is not a sprite gives a null cast and adds 0.
    int trailParticles(HelloWorld* game) const {
        int n = 0;
        std::string picture = HelloWorld::skinPicture(1, 7);
        for (Node* child : game->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            n += sprite && sprite->getPictureName() == picture;
        }
        return n;
    }
    ConfigureReader* config = ConfigureReader::getInstance();
};

TEST_F(GameSceneTest, SceneHoldsTheLayerTheScreenNodesAndTheWalls) {
    HelloWorld* game = openGameScene();
    ASSERT_NE(game, nullptr);
    Scene* scene = runningScene();
    EXPECT_EQ(scene->getChildByName("Hello"), game);
    EXPECT_EQ(game->getLocalZOrder(), 0);
    EXPECT_EQ(game->overlay->getLocalZOrder(), 1);
    // The overlay is a sibling of the game layer, not its child, so it stays put on the screen
    // when the layer moves.
    EXPECT_EQ(game->overlay->getParent(), scene);
    Node* label = scene->getChildByName("coinl");
    ASSERT_EQ(label, game->scoreLabel);
    EXPECT_EQ(label->getLocalZOrder(), 1);
    EXPECT_FLOAT_EQ(label->getScale(), 1.2f);
    EXPECT_EQ(game->scoreLabel->getString(), "");
    Vec2 origin = Director::getInstance()->getVisibleOrigin();
    Size visible = Director::getInstance()->getVisibleSize();
    EXPECT_EQ(label->getPosition(), Vec2(origin.x + visible.width / 2, origin.y + visible.height - 120));

    ASSERT_NE(game->leftPanel->getChildByName("title"), nullptr);
    ASSERT_NE(game->leftPanel->getChildByTag(9), nullptr);

    struct Wall {
        const char* name;
        Vec2 position;
        float scaleX;
    };
    // The tiles are anchored at their lower right corner. On the right edge they reach inwards as
    // they are; on the left edge the scale of -1 flips them around the anchor so that they reach
    // inwards too. The second tile of a side starts 1136 higher, exactly one tile height, which
    // leaves no gap.
    for (const Wall& wall :
         {Wall{"edge1", origin, -1}, Wall{"edge11", origin + Vec2(0, 1136), -1},
          Wall{"edge2", origin + Vec2(visible.width, 0), 1}, Wall{"edge21", origin + Vec2(visible.width, 1136), 1}}) {
        SCOPED_TRACE(wall.name);
        auto* tile = dynamic_cast<Sprite*>(game->getChildByName(wall.name));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getPictureName(), "edge1.png");
        EXPECT_EQ(tile->getAnchorPoint(), Vec2(1, 0));
        EXPECT_EQ(tile->getPosition(), wall.position);
        EXPECT_EQ(tile->getScaleX(), wall.scaleX);
        EXPECT_FLOAT_EQ(tile->getContentSize().height, 1136);
    }

    EXPECT_EQ(game->bird->getPictureName(), "skinani0_1_9.png");
    EXPECT_EQ(game->bird->getAnchorPoint(), Vec2(0.5f, 0.12f));
    EXPECT_EQ(game->bird->getPosition(), Vec2(origin.x + visible.width / 2, origin.y + 195));
    EXPECT_FLOAT_EQ(game->bird->getScaleX(), 0.8f);
    EXPECT_FALSE(game->bird->isVisible());
    EXPECT_FLOAT_EQ(game->cameraLine, origin.y + visible.height / 2);
    EXPECT_FALSE(game->leftWallLayer->isVisible());
    EXPECT_FALSE(game->middleLayer->isVisible());
    // One wall gets its first obstacle at 1000 and the other at 1200. Which side comes first
    // varies, so both orders are accepted.
    EXPECT_TRUE((game->leftNextY == 1000 && game->rightNextY == 1200) ||
                (game->leftNextY == 1200 && game->rightNextY == 1000));
    EXPECT_GE(game->middleNextY, 1000);
    EXPECT_LE(game->middleNextY, 1199);
    EXPECT_GE(game->coinsBeforeItem, 3);
    EXPECT_LE(game->coinsBeforeItem, 5);
}

TEST_F(GameSceneTest, TapsDuringTheOpeningDelayAreNotTaken) {
    HelloWorld* game = openGameScene();
    step(30);
    tapCentre();
    step();
    EXPECT_FALSE(game->isStarted);
    EXPECT_EQ(countPlayed("button.mp3"), 0);
    // 30 + 1 + 50 = 81 steps are enough for the opening delay to end and the bird to appear.
    step(50);
    EXPECT_TRUE(game->isReady);
    EXPECT_TRUE(game->bird->isVisible());
}

TEST_F(GameSceneTest, AReadyPageOpenedByATapIgnoresTapsForItsFirstFortyFiveSteps) {
    HelloWorld* game = openReadyGameScene();
    step(90);  // the menu buttons have slid in
    Node* advance = game->leftPanel->getChildByTag(2);
    ASSERT_NE(advance, nullptr);
    tap(advance->getParent()->convertToWorldSpace(advance->getPosition()));
    step();  // the page opens in this step
    ASSERT_NE(game->overlay->getChildByName("mode4"), nullptr);
    // Counts afresh at each call, so the same check works before and after the tap that starts the
    // round.
    auto starts = [this] {
        int n = 0;
        for (const auto& event : events("analytics")) n += event.has("startLevel");
        return n;
    };
    // 44 steps plus the one after the tap make 45, the last step in which the page ignores taps.
    // The tap that follows is handled in the 46th.
    step(44);
    tapCentre();
    step();  // the 45th step after the page opened
    EXPECT_EQ(starts(), 0);
    EXPECT_FALSE(game->waitFirstTap);
    tapCentre();
    step();
    EXPECT_EQ(starts(), 1);
    // The play button has reported the start, but the round now waits for a tap of its own before
    // the bird moves.
    EXPECT_TRUE(game->waitFirstTap);
}

TEST_F(GameSceneTest, FirstTitleTapInModeOneStartsWithoutAJumpAndTheNextJumps) {
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    EXPECT_TRUE(game->isStarted);
    EXPECT_EQ(countPlayed("button.mp3"), 1);
    EXPECT_EQ(countPlayed("jump.mp3"), 0);
    // The starting tap gives no upward speed; at most gravity has begun to pull.
    EXPECT_LE(game->speedY, 0);

    tapCentre();
    step();
    // 850 - 2600 / 60 is about 806.67: one frame of gravity is already taken off the jump speed.
    EXPECT_EQ(countPlayed("jump.mp3"), 1);
    // The tap set the speed before this frame's gravity.
    EXPECT_FLOAT_EQ(game->speedY, 850 - 2600.0f / 60);
}

TEST_F(GameSceneTest, InModesTwoAndThreeTheFirstTapStartsAndJumps) {
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        config->gameMode = mode;
        HelloWorld* game = openReadyGameScene();
        step(60);  // the ready page has settled
        Node* page = game->overlay->getChildByName("mode4")->getChildByName("mode4");
        ASSERT_NE(page, nullptr);
        // Modes 2 and 3 have different play buttons, tag 15 and tag 12. Pressing one arms
        // waitFirstTap without starting the round.
        game->onClick(page->getChildByTag(mode == 2 ? 15 : 12));
        EXPECT_TRUE(game->waitFirstTap);
        EXPECT_FALSE(game->isStarted);
        tapCentre();
        step();
        EXPECT_TRUE(game->isStarted);
        EXPECT_FALSE(game->waitFirstTap);
        // Unlike mode 1, the tap that starts the round is also a jump, so the speed is upward
        // straight away.
        EXPECT_GT(game->speedY, 0);
    }
}

TEST_F(GameSceneTest, TapsInARoundFollowTheHoldingRules) {
    // The first fields describe the state before the tap, and jumps and speedXAfter what the tap
    // should make of it. A launcher rise holds speedX at 0. In mode 2 a tap does not break it; in
    // modes 1 and 3 it ends the rise and brings back 440 in the direction the bird faces, so a
    // scaleX of -0.8 gives -440.
    struct Case {
        const char* what;
        int mode;
        bool over, dash, launched;
        float speedX, scaleX;
        bool jumps;
        float speedXAfter;
    };
    const Case cases[] = {
        {"plain jump", 1, false, false, false, 440, 0.8f, true, 440},
        {"after death", 1, true, false, false, 440, 0.8f, false, 440},
        {"during a dash", 1, false, true, false, 0, 0.8f, false, 0},
        {"mode 2 launcher rise", 2, false, false, true, 0, 0.8f, false, 0},
        {"mode 1 launcher rise ends", 1, false, false, true, 0, 0.8f, true, 440},
        {"mode 3 launcher rise ends, mirrored", 3, false, false, true, 0, -0.8f, true, -440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelloWorld* game = openReadyGameScene();
        // Set after the scene has opened in mode 1, so no ready page stands in the way of the tap.
        config->gameMode = c.mode;
        game->isStarted = true;
        game->isOver = c.over;
        config->propAOn = c.dash;
        game->isLaunched = c.launched;
        game->speedX = c.speedX;
        game->bird->setScaleX(c.scaleX);
        // A falling speed that differs from the jump speed, so a tap that is ignored cannot pass
        // for a jump.
        game->speedY = -100;
        game->unscheduleAllCallbacks();  // judge the tap alone, without this frame's movement
        tapCentre();
        step();
        // Exactly 850 here, since the callbacks that would apply gravity have been removed.
        EXPECT_EQ(game->speedY == 850, c.jumps);
        EXPECT_EQ(game->speedX, c.speedXAfter);
        if (c.jumps) {
            EXPECT_FALSE(game->isLaunched);
        }
        config->propAOn = false;
        // The next case opens its scene with this mode, so it has to be 1 again.
        config->gameMode = 1;
    }
}

TEST_F(GameSceneTest, TrailDropsAParticleEvery013SecondsThatLivesFor08) {
    HelloWorld* game = openReadyGameScene();
    step(1);
    int before = trailParticles(game);
    step(78);  // 1.3 s: ten emissions, those older than 0.8 s gone
    // A particle every 0.13 s means emissions at 0.13, 0.26 and so on up to 1.30. Those younger
    // than 0.8 s at that point are the ones from 0.52 on, seven in number. Rounding to whole
    // frames may cost one, hence 6 or 7.
    int alive = trailParticles(game);
    EXPECT_GE(alive, 6);
    EXPECT_LE(alive, 7);
    (void)before;

    config->propAOn = true;
    // 60 steps are 1 s, longer than a particle's 0.8 s, so those dropped before the dash have run
    // out.
    step(60);
    EXPECT_EQ(trailParticles(game), 0);  // no new particles during a dash, the old ones gone
    config->propAOn = false;
}

TEST_F(GameSceneTest, SkinChangeRetexturesTheBirdByItsDirection) {
    HelloWorld* game = openReadyGameScene();
    config->setFakeSkin(5);
    game->speedX = 440;
    // Changing the skin number does not touch the bird; the notification makes the scene choose
    // the picture again from the skin and the sign of speedX.
    NotificationCenter::getInstance()->postNotification("SkinChange");
    EXPECT_EQ(game->bird->getPictureName(), "skinani5_1_9.png");
    game->speedX = -440;
    NotificationCenter::getInstance()->postNotification("SkinChange");
    EXPECT_EQ(game->bird->getPictureName(), "skinani5_1_10.png");
    config->setFakeSkin(0);
}

TEST_F(GameSceneTest, ADestroyedSceneNoLongerObservesSkinChanges) {
    // Taken before the scene opens and compared as a difference, so other observers do not disturb
    // the check.
    size_t before = NotificationCenter::getInstance()->observerCount();
    openReadyGameScene();
    EXPECT_EQ(NotificationCenter::getInstance()->observerCount(), before + 1);
    Director::getInstance()->replaceScene(Scene::create());
    // The switch to the empty scene and the release of the old one happen in the frame loop, so a
    // few steps must pass before the count drops.
    step(3);
    EXPECT_EQ(NotificationCenter::getInstance()->observerCount(), before);
    NotificationCenter::getInstance()->postNotification("SkinChange");  // must not reach the freed layer
}

TEST_F(GameSceneTest, SaveRequestsFromJavaRunInTheFrameLoopEachTime) {
    openReadyGameScene();
    config->bestCoin[0] = 3;
    // A flush closes a save, so the number of flush events tells how many saves have really run.
    auto flushes = [&] {
        int n = 0;
        for (const auto& event : events("store")) n += event.has("\"op\":\"flush\"");
        return n;
    };
    int before = flushes();
    config->pushBegin();
    config->pushBegin();
    EXPECT_EQ(flushes(), before);  // nothing happens on the calling thread
    step(3);
    // Two requests before the same step give two saves; they are not merged into one.
    EXPECT_EQ(flushes(), before + 2);
    EXPECT_EQ(storedValue("bestCoin1"), "3");
}

}  // namespace
