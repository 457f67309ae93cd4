// Movement, camera and walls: the score rate, the title run, scrolling, the ceiling, the camera's
// smoothing, the wall tiles and the chaser.
#include <cmath>
#include <string>

#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

using namespace engine;

namespace {

// The tests either step the whole scene at 60 frames a second, or place the bird and the layer by
// hand and call one frame function directly. In the second kind the scheduled callbacks are
// usually dropped first, so nothing but the direct call moves the bird.
class MovementTest : public harness::GameHarness {
protected:
    ConfigureReader* config = ConfigureReader::getInstance();
    // Height of the bird when it stands on the start line. It is measured from the visible origin,
    // so it follows the frame the harness uses.
    float floorY() const { return Director::getInstance()->getVisibleOrigin().y + 195; }
};

TEST_F(MovementTest, ScoreRateRisesOnlyStrictlyAboveEachBound) {
    HelloWorld* game = openGameScene();
    struct Case {
        float height, rate;
    };
    // Each bound is tried at its exact value and one point above it: 5000 still gives 1.0 and 5001
    // gives 1.1, so a comparison with "at least" would fail here.
    for (const Case& c :
         {Case{0, 1.0f}, Case{5000, 1.0f}, Case{5001, 1.1f}, Case{10000, 1.1f}, Case{10001, 1.2f}, Case{15000, 1.2f},
          Case{15001, 1.3f}, Case{20000, 1.3f}, Case{20001, 1.4f}, Case{25000, 1.4f}, Case{25001, 1.5f}}) {
        EXPECT_FLOAT_EQ(game->getScoreRate(c.height), c.rate) << c.height;
    }
}

TEST_F(MovementTest, OnTheTitleTheBirdRunsAlongTheStartLineAndTurnsAtTheWalls) {
    HelloWorld* game = openReadyGameScene();
    bool sawLeft = false, sawRight = false;
    // 240 steps are four seconds, enough for the bird to meet both walls.
    for (int i = 0; i < 240; ++i) {
        step();
        EXPECT_FLOAT_EQ(game->bird->getPositionY(), floorY());
        if (game->speedX < 0) sawLeft = true;
        // Rightward motion counts only after leftward motion was seen, so the flag proves a turn
        // at the left wall and not just the direction of the start.
        if (sawLeft && game->speedX > 0) sawRight = true;
    }
    EXPECT_TRUE(sawLeft);
    EXPECT_TRUE(sawRight);
    EXPECT_LT(game->speedY, -1000);  // gravity keeps pulling; the floor holds the bird
    int bounces = 0;
    for (const auto& name : playedEffects()) bounces += name == "collision.mp3";
    EXPECT_GE(bounces, 2);
    // Turning while standing changes the picture instead of mirroring.
    EXPECT_GT(game->bird->getScaleX(), 0);
    std::string facing = game->speedX > 0 ? HelloWorld::skinPicture(1, 9) : HelloWorld::skinPicture(1, 10);
    EXPECT_EQ(game->bird->getPictureName(), facing);
    EXPECT_EQ(game->scoreLabel->getString(), "");
    // The view must not move on the title: the layer stays at the origin and the wall tiles keep
    // their first places, one tile height of 1136 apart.
    EXPECT_EQ(game->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(game->getChildByName("edge1")->getPositionY(), 0);
    EXPECT_FLOAT_EQ(game->getChildByName("edge11")->getPositionY(), 1136);
}

TEST_F(MovementTest, ClimbedHeightGivesTheMetresLabelAndNeverDecreases) {
    HelloWorld* game = openReadyGameScene();
    tapCentre();  // starts the round
    step();
    // Without this the scheduled movement would also run on the hand-placed bird.
    game->unscheduleAllCallbacks();
    game->bird->setPosition(Vec2(320, floorY() + 12345));
    game->speedY = 0;
    game->moveLogic(1.0f / 60);
    // One frame of gravity from rest costs 2600 / 3600, about 0.72 points, so the expected height
    // is 12344. The tolerance of 1 allows for rounding.
    int expectedHeight = static_cast<int>(12345 - 2600.0f / 3600);
    EXPECT_NEAR(game->climbHeight, expectedHeight, 1);
    // Above 10000 the rate is 1.2, so a height of 12344 gives 1234 * 1.2 / 20 = 74.04, shown as
    // 74M.
    int metres = static_cast<int>((game->climbHeight / 10) * 1.2f / 20);
    EXPECT_EQ(game->score, metres);
    EXPECT_EQ(game->scoreLabel->getString(), std::to_string(metres) + "M");
    EXPECT_EQ(game->scoreLabel->getColor(), Color3B(72, 38, 26));
    int best = game->climbHeight;
    // The bird is now far below its best, and the recorded height has to stay where it was.
    game->bird->setPosition(Vec2(320, floorY() + 100));
    game->moveLogic(1.0f / 60);
    EXPECT_EQ(game->climbHeight, best);
}

TEST_F(MovementTest, ScrollingSpeedGrowsWithTheLayerOffset) {
    config->gameMode = 2;
    HelloWorld* game = openReadyGameScene();
    game->unscheduleAllCallbacks();
    game->isStarted = true;
    struct Case {
        float layerY, speed;
    };
    // The speed changes strictly beyond a bound: an offset of -5000 still scrolls at 250, while
    // -5001 scrolls at 280 and so moves the layer 280 / 60 = 4.67 points down in one frame.
    for (const Case& c : {Case{0, 250}, Case{-5000, 250}, Case{-5001, 280}, Case{-13001, 320}, Case{-20001, 380}}) {
        game->setPositionY(c.layerY);
        // This keeps the bird 500 points up on the screen whatever the layer offset, away from the
        // bottom edge that would end the round.
        game->bird->setPosition(Vec2(320, -c.layerY + 500));
        game->speedY = 0;
        game->isOver = false;
        game->moveLogic1(1.0f / 60);
        EXPECT_NEAR(game->getPositionY(), c.layerY - c.speed / 60, 1e-2) << c.layerY;
        // The two positions add up to 568 at every offset, so the background moves against the
        // layer.
        EXPECT_FLOAT_EQ(game->background->getPositionY(), 568 - game->getPositionY());
    }
    // Waiting for the first tap: no scrolling, no vertical motion, and the label reads 0M.
    game->isStarted = false;
    game->setPositionY(0);
    game->bird->setPosition(Vec2(320, floorY()));
    // The cases above put the bird more than 20000 points up; the height is cleared so that the
    // label can read 0M.
    game->climbHeight = 0;
    game->moveLogic1(1.0f / 60);
    EXPECT_FLOAT_EQ(game->getPositionY(), 0);
    EXPECT_FLOAT_EQ(game->bird->getPositionY(), floorY());
    EXPECT_EQ(game->scoreLabel->getString(), "0M");
}

TEST_F(MovementTest, TheCeilingStopsARiseUnlessADashOrLauncherHoldsTheBird) {
    config->gameMode = 2;
    HelloWorld* game = openReadyGameScene();
    game->unscheduleAllCallbacks();
    game->isStarted = true;
    float visibleHeight = Director::getInstance()->getVisibleSize().height;
    struct Case {
        bool dash, launched;
        bool stopped;
    };
    for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        game->setPositionY(0);
        config->propAOn = c.dash;
        game->isLaunched = c.launched;
        // Five points above the ceiling line, which lies 0.88 of the bird's height below the top
        // of the screen. With a rise of 850 the bird would go on up if nothing stopped it.
        game->bird->setPosition(Vec2(320, visibleHeight - 0.88f * game->bird->getContentSize().height + 5));
        game->speedY = 850;
        game->moveLogic1(1.0f / 60);
        // A stop shows as a vertical speed of exactly zero. With a dash or a launch the speed must
        // survive the frame.
        EXPECT_EQ(game->speedY == 0, c.stopped) << c.dash << c.launched;
    }
    config->propAOn = false;
}

TEST_F(MovementTest, CameraJumpsToMinus200AtTheCentreLineAndEasesByOneFifth) {
    useFrame(640, 1136);  // visible origin y = 0
    HelloWorld* game = openReadyGameScene();
    game->unscheduleAllCallbacks();
    struct Case {
        float birdY, target;
    };
    // Below 568 the target is half the distance to the floor: 567.9 gives -186.45. At 568 it jumps
    // to -200 and stays there until 568 - birdY goes lower, as at 900, where it is -332.
    for (const Case& c :
         {Case{567.9f, (195 - 567.9f) / 2}, Case{568, -200}, Case{700, -200}, Case{900, -332}, Case{195, 0}}) {
        // The camera covers a fifth of the remaining distance, so every case must start from zero
        // for the result to be 0.2 of the target.
        game->setPosition(Vec2(0, 0));
        game->bird->setPositionY(c.birdY);
        game->cameraLogic();
        EXPECT_NEAR(game->getPositionY(), 0.2f * c.target, 1e-3) << c.birdY;
        EXPECT_FLOAT_EQ(game->background->getPositionY(), 568 - game->getPositionY());
    }
    // The chaser's limit keeps the view from going lower.
    game->cameraLimit = -300;
    game->setPosition(Vec2(0, -300));
    game->bird->setPositionY(195);
    game->cameraLogic();
    // Without the limit the target would be 0, and one step would ease the layer from -300 to
    // -240.
    EXPECT_FLOAT_EQ(game->getPositionY(), -300);
}

TEST_F(MovementTest, WallTilesSitAtMultiplesOf1136UnderTheView) {
    HelloWorld* game = openReadyGameScene();
    struct Case {
        float layerY, lower;
    };
    // The lower tile sits at the whole number of tile heights scrolled so far: 5000 / 1136 is 4.4,
    // so it lies at 4 * 1136 = 4544. The switch comes exactly at -1136, not a point earlier.
    for (const Case& c : {Case{0, 0}, Case{-1135, 0}, Case{-1136, 1136}, Case{-5000, 4544}}) {
        game->setPositionY(c.layerY);
        game->wallLogic();
        for (const char* name : {"edge1", "edge2"})
            EXPECT_FLOAT_EQ(game->getChildByName(name)->getPositionY(), c.lower);
        for (const char* name : {"edge11", "edge21"}) {
            EXPECT_FLOAT_EQ(game->getChildByName(name)->getPositionY(), c.lower + 1136);
        }
    }
}

TEST_F(MovementTest, TheChaserCatchesABirdThatFallsTwoScreensBelowItsBest) {
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    Node* chaser = game->getChildByTag(123);
    ASSERT_NE(chaser, nullptr);
    float visibleHeight = Director::getInstance()->getVisibleSize().height;
    game->climbHeight = static_cast<int>(3 * visibleHeight);
    // This is 60 points above the line two screens below the best height. The first frame,
    // starting from rest, costs less than a point, so the bird is still out of the chaser's reach.
    game->bird->setPosition(Vec2(320, game->climbHeight - 2 * visibleHeight + 60));
    game->speedY = 0;
    step();
    EXPECT_FALSE(game->isOver);
    // At this layer offset the chaser stands exactly on the bottom edge of the view.
    EXPECT_FLOAT_EQ(game->cameraLimit, Director::getInstance()->getVisibleOrigin().y - chaser->getPositionY());
    game->speedY = -1200;  // 20 points down in this frame: within 50 of the chaser
    step();
    EXPECT_TRUE(game->isOver);
    EXPECT_EQ(game->deathCause, DeathCause::Chaser);
    EXPECT_EQ(game->getChildByTag(123), nullptr);
}

// Modes 2 and 3 have no chaser: the bottom of the screen ends the round, and says so.
TEST_F(MovementTest, InTheScrollingModesTheBottomOfTheScreenIsAFall) {
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        // The mode is set before the scene is built, so the scene opens on its ready page.
        ConfigureReader::getInstance()->gameMode = mode;
        HelloWorld* game = openGameScene();
        for (int i = 0; i < 80 && !game->isReady; ++i) step();
        tapCentre();  // the page's play button
        step();
        tapCentre();  // the first jump
        step();
        ASSERT_TRUE(game->isStarted);
        game->speedY = 0;
        // The bird is put at 105 on the screen. One frame takes about 4.17 points of scrolling and
        // 0.72 of gravity, leaving it just over 100 and alive; the following frames carry it
        // below.
        game->bird->setPositionY(100 - game->getPositionY() + 5);
        step();
        EXPECT_FALSE(game->isOver);
        for (int i = 0; i < 60 && !game->isOver; ++i) step();
        EXPECT_TRUE(game->isOver);
        EXPECT_EQ(game->deathCause, DeathCause::Fall);
    }
}

}  // namespace
