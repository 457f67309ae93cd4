// The dash, the bubble and the wall retraction: what each does to the bird, the view and the walls,
// for how long, and how protection turns a deadly touch into the obstacle's removal.
#include <string>

#include "classes/obstacles/shaft_fixture.h"
#include "engine/scene/sprite.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockF.h"

using namespace engine;

namespace {

class PowerUpTest : public ShaftTest {};

TEST_F(PowerUpTest, TheDashShootsTheBirdUpForTwoSecondsWithItsTrailPicture) {
    game->setPropA();
    EXPECT_TRUE(config->propAOn);
    EXPECT_FLOAT_EQ(game->speedX, 0);
    EXPECT_FLOAT_EQ(game->speedY, 5600);
    Node* trail = game->bird->getChildByName("speed");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->getLocalZOrder(), -1);
    EXPECT_EQ(trail->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(trail->getPosition(),
              Vec2(game->bird->getContentSize().width / 2, game->bird->getContentSize().height / 2));
    EXPECT_EQ(played("chongci.mp3"), 1);
    step(119);
    EXPECT_TRUE(config->propAOn);
    step(2);
    EXPECT_FALSE(config->propAOn);
    EXPECT_EQ(game->bird->getChildByName("speed"), nullptr);
}

// In the advance mode the view follows the dashing bird, then scrolls on at its height's pace.
TEST_F(PowerUpTest, ADashInTheAdvanceModeCarriesTheView) {
    config->gameMode = 2;
    game = openReadyGameScene();
    step(60);
    game->onClick(game->overlay->getChildByName("mode4")->getChildByName("mode4")->getChildByTag(15));
    tapCentre();
    step();
    ASSERT_TRUE(game->isStarted);
    config->propBOn = true;  // no spike ends the round on the way up
    game->setPropA();
    step();
    float onScreen = game->bird->getPositionY() + game->getPositionY();
    for (int i = 0; i < 100; ++i) {
        config->propBOn = true;
        step();
        ASSERT_NEAR(game->bird->getPositionY() + game->getPositionY(), onScreen, 0.05f) << i;
    }
    step(25);
    ASSERT_FALSE(config->propAOn);
    EXPECT_LT(game->getPositionY(), -5000);
    float before = game->getPositionY();
    step();
    EXPECT_NEAR(game->getPositionY() - before, -280.0f / 60, 0.01f);
}

TEST_F(PowerUpTest, TheBubbleProtectsForTwoSecondsPlusItsBurst) {
    game->setPropB();
    Node* bubble = game->bird->getChildByName("bubble");
    ASSERT_NE(bubble, nullptr);
    EXPECT_FLOAT_EQ(bubble->getScale(), 1.25f);
    EXPECT_EQ(bubble->getLocalZOrder(), -1);
    EXPECT_EQ(bubble->getPosition(),
              Vec2(game->bird->getContentSize().width / 2 - 10, game->bird->getContentSize().height / 2));
    EXPECT_EQ(played("wudi.mp3"), 1);
    step(184);  // 2.0 s and most of the 1.1 s burst
    EXPECT_TRUE(config->propBOn);
    EXPECT_NE(game->bird->getChildByName("bubble"), nullptr);
    step(5);
    EXPECT_FALSE(config->propBOn);
    EXPECT_EQ(game->bird->getChildByName("bubble"), nullptr);
}

// onFail with protection removes what was touched, and nothing else happens; two bees touched in
// the same frame both go while the list of the middle's objects is being updated.
TEST_F(PowerUpTest, UnderProtectionTouchedObstaclesAreRemovedAndTheRoundGoesOn) {
    struct Case {
        char power;
        int crashSounds;
    };
    for (const Case& c : {Case{'A', 0}, Case{'B', 2}}) {
        freshScene();
        if (c.power == 'A') config->propAOn = true;
        if (c.power == 'B') config->propBOn = true;
        putMiddle(BlockA::create(), Vec2(300, 1000));
        putMiddle(BlockA::create(), Vec2(340, 1000));
        put(BlockF::create(false), game->rightWallLayer, Vec2(origin().x + visible().width, 3000));
        deadlyPointAt(Vec2(320, 1000));
        step();
        EXPECT_EQ(game->middleLayer->getChildrenCount(), 0) << c.power;
        EXPECT_FALSE(game->isOver);
        EXPECT_EQ(played("wudizhuangbi.mp3"), c.crashSounds);
        EXPECT_EQ(played("fail.mp3"), 0);
        deadlyPointAt(Vec2(568, 3004 - 20));  // just under the spike's tip
        step();
        EXPECT_EQ(game->rightWallLayer->getChildrenCount(), 0);
        EXPECT_FALSE(game->isOver);
        // The chaser or the bottom of the screen calls with nothing: nothing happens at all.
        game->onFail(nullptr, DeathCause::Chaser);
        EXPECT_FALSE(game->isOver);
    }
}

TEST_F(PowerUpTest, RetractionDelayIsFiniteWhenTheBirdStandsStillSideways) {
    struct Case {
        float height, speedX;
        double seconds;
    };
    const Case cases[] = {{1136, 440, 1036 * 1.7 / 440},
                          {1136, -440, 1036 * 1.7 / 440},
                          {1136, 0, 1036 * 1.7 / 440},
                          {960, 440, 860 * 1.7 / 440}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(HelloWorld::retractionDelay(c.height, c.speedX), c.seconds) << c.height << "," << c.speedX;
    }
}

TEST_F(PowerUpTest, WallsRetractAndComeBackWithPiecesMadeMeanwhile) {
    float ox = origin().x;
    game->speedX = 0;  // as after a dash: the walls must come back all the same
    game->setPropC();
    EXPECT_TRUE(config->propCOn);
    EXPECT_EQ(played("shouhuijianci.mp3"), 1);
    ASSERT_NE(game->getChildByName("action"), nullptr);
    game->setPropC();  // a second one while on does nothing
    EXPECT_EQ(played("shouhuijianci.mp3"), 1);
    step(9);  // half of the 0.3 s slide, give or take a frame
    EXPECT_NEAR(game->leftWallLayer->getPositionX(), ox + 40 - 80, 10);
    EXPECT_NEAR(game->rightWallLayer->getPositionX(), ox - 40 + 80, 10);
    step(11);
    EXPECT_EQ(game->leftWallLayer->getPosition(), Vec2(ox - 120, 0));
    EXPECT_EQ(game->rightWallLayer->getPosition(), Vec2(ox + 120, 0));

    // A piece the spawner makes now sits in the retracted wall, inside it.
    game->leftNextY = 1000;
    game->rightNextY = 1000000;
    game->coinsBeforeItem = 1;
    game->middleNextY = 1000000;
    game->blockLogic(0);
    ASSERT_EQ(game->leftWallLayer->getChildrenCount(), 1);
    Node* piece = game->leftWallLayer->getChildren()[0];
    EXPECT_FLOAT_EQ(game->leftWallLayer->getPositionX() + piece->getPositionX(), 2 * ox - 120);

    int delayFrames = static_cast<int>(HelloWorld::retractionDelay(visible().height, 440) * 60);
    step(delayFrames - 20 - 2);
    EXPECT_TRUE(config->propCOn);
    step(10);
    EXPECT_FALSE(config->propCOn);
    EXPECT_EQ(played("shenchujianci.mp3"), 1);
    EXPECT_EQ(game->getChildByName("action"), nullptr);
    EXPECT_EQ(game->leftWallLayer->getPosition(), Vec2(ox + 40, 0));
    EXPECT_EQ(game->rightWallLayer->getPosition(), Vec2(ox - 40, 0));
}

TEST_F(PowerUpTest, AfterADeathDuringTheRetractionTheWallsStillComeBack) {
    game->speedX = 440;
    game->setPropC();
    step(30);
    game->onFail(nullptr, DeathCause::Chaser);
    EXPECT_FALSE(config->propCOn);
    step(static_cast<int>(HelloWorld::retractionDelay(visible().height, 440) * 60));
    EXPECT_EQ(played("shenchujianci.mp3"), 1);
    EXPECT_EQ(game->leftWallLayer->getPosition(), Vec2(origin().x + 40, 0));
}

TEST_F(PowerUpTest, TheLaunchResumesTheModesOwnFrameFunctionsUnlessTheRoundIsOver) {
    struct Case {
        int mode;
        const char* movement;
    };
    for (const Case& c : {Case{1, "moveLogic"}, Case{2, "moveLogic1"}, Case{3, "moveLogic1"}}) {
        freshScene(c.mode);
        game->backPush(true, false);  // the round's frame functions run
        game->handlePush(true);
        EXPECT_TRUE(game->isLaunched);
        EXPECT_FALSE(game->bird->isVisible());
        for (const char* held : {"moveLogic", "moveLogic1", "motionLogic", "blockLogic"}) {
            EXPECT_FALSE(game->isScheduled(held)) << held << " runs while the pen holds the bird";
        }
        game->speedX = 440;
        game->backPush(true, false);
        EXPECT_FLOAT_EQ(game->speedX, 0);
        EXPECT_TRUE(game->isScheduled(c.movement)) << c.mode;
        EXPECT_TRUE(game->isScheduled("motionLogic"));
        EXPECT_TRUE(game->isScheduled("blockLogic"));
        EXPECT_TRUE(game->bird->isVisible());
        EXPECT_FLOAT_EQ(game->speedY, 2400);
    }
    freshScene();
    game->handlePush(true);
    game->isOver = true;
    game->backPush(true, false);
    EXPECT_FALSE(game->isScheduled("blockLogic"));
    EXPECT_FALSE(game->bird->isVisible());
}

}  // namespace
