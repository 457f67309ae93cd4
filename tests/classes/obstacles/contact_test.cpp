// What touches what: the bee's disc, the leaf's edges in their order, the spikes' and vines' outlines
// on both walls, the pen's box, and the removal limit every object but the pen obeys.
#include <cmath>
#include <functional>
#include <string>

#include "classes/obstacles/shaft_fixture.h"
#include "engine/scene/sprite.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockB.h"
#include "obstacles/BlockE.h"
#include "obstacles/BlockF.h"
#include "obstacles/BlockGold.h"
#include "obstacles/PropA.h"
#include "obstacles/PropB.h"
#include "obstacles/PropC.h"

using namespace engine;

namespace {

class ContactTest : public ShaftTest {};

TEST_F(ContactTest, TheBeeKillsStrictlyInsideEightyOfWhereItWasPutWhateverItsBob) {
    struct Case {
        Vec2 offset;
        bool dies;
    };
    const Case cases[] = {{{79.9f, 0}, true}, {{80.0f, 0}, false}, {{0, -79.9f}, true}, {{0, 80.0f}, false}};
    for (const Case& c : cases) {
        freshScene();
        BlockA* bee = putMiddle(BlockA::create(), Vec2(320, 1000));
        birdAway();
        step(18);  // the sprite is near the top of its bob; the disc stays at the node
        EXPECT_GT(bee->getChildByName("block")->getPositionY(), 15);
        deadlyPointAt(bee->getPosition() + c.offset);
        step();
        EXPECT_EQ(game->isOver, c.dies) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(game->deathCause, c.dies ? DeathCause::Bee : DeathCause::None);
        EXPECT_EQ(bee->blockRect.size.height, 120.0f);
    }
}

TEST_F(ContactTest, TheLeafPushesDownFromBelowUpFromAboveAndSendsBackFromItsSides) {
    BlockB* leaf = putMiddle(BlockB::create(), Vec2(320, 1000));
    // From below, centred: the bottom edge answers before the foot's side segments near it.
    game->speedY = 850;
    deadlyPointAt(leaf->getPosition() + Vec2(0, -148.5f - 20));
    step();
    EXPECT_FLOAT_EQ(game->speedY, -600);
    EXPECT_FLOAT_EQ(game->speedX, 440);  // no side bounce
    Node* picture = leaf->getChildByName("block");
    EXPECT_EQ(picture->getNumberOfRunningActions(), 1) << "the leaf waves at a bottom hit";
    // No pause after a top or bottom hit: it answers again the next frame.
    game->speedY = 0;
    step();
    EXPECT_FLOAT_EQ(game->speedY, -600);

    deadlyPointAt(leaf->getPosition() + Vec2(0, 153.5f + 20));
    game->speedY = -300;
    step();
    EXPECT_FLOAT_EQ(game->speedY, 850);
    EXPECT_EQ(played("collision.mp3"), 3);
    EXPECT_EQ(picture->getNumberOfRunningActions(), 3) << "one wave for each of the three hits";
}

TEST_F(ContactTest, AfterASideHitTheLeafIgnoresTheBirdForHalfASecond) {
    BlockB* leaf = putMiddle(BlockB::create(), Vec2(320, 1000));
    Vec2 side = leaf->getPosition() + Vec2(-15 - 30, -39.5f);  // left of the left bulge
    deadlyPointAt(side);
    step();
    EXPECT_FLOAT_EQ(game->speedX, -440);
    game->speedY = 0;
    auto* picture = static_cast<Sprite*>(leaf->getChildByName("block"));
    for (int i = 0; i < 29; ++i) {
        step();
        ASSERT_FLOAT_EQ(game->speedX, -440) << "frame " << i;
        // The wave: leaf2 from 0.1 s to 0.2 s after the hit.
        if (i == 8) {
            EXPECT_EQ(picture->getPictureName(), "leaf2.png");
        }
    }
    step(3);  // 0.5 s after the hit the leaf listens again and bounces the bird once more
    EXPECT_FLOAT_EQ(game->speedX, 440);
}

TEST_F(ContactTest, ALeafHitWhileTheRoundIsOverDoesNothing) {
    BlockB* leaf = putMiddle(BlockB::create(), Vec2(320, 1000));
    game->isOver = true;
    game->speedY = 100;
    deadlyPointAt(leaf->getPosition() + Vec2(0, -160));
    step();
    EXPECT_FLOAT_EQ(game->speedY, 100);
    EXPECT_EQ(played("collision.mp3"), 0);
}

// Spikes: only the two free edges from the wall-side corners to the tip, mirrored on the left wall.
TEST_F(ContactTest, SpikesKillAlongTheirFreeEdgesOnBothWalls) {
    struct Case {
        const char* what;
        bool left;
        Vec2 fromTip;  // deadly point relative to the tip, right-wall orientation (x mirrored on the left)
        bool dies;
    };
    const Case cases[] = {
        {"right, just inside 32 beyond the tip", false, {-31.9f, 0}, true},
        {"right, 32.1 beyond the tip", false, {-32.1f, 0}, false},
        {"left, just inside 32 beyond the tip", true, {-31.9f, 0}, true},
        {"left, 32.1 beyond the tip", true, {-32.1f, 0}, false},
        {"left, on the shaft side of the mirrored tip", true, {31.9f, 0}, true},
    };
    for (const Case& c : cases) {
        freshScene();
        Node* layer = c.left ? game->leftWallLayer : game->rightWallLayer;
        float x = origin().x + (c.left ? 0 : visible().width);
        BlockF* spike = BlockF::create(false);
        if (c.left) spike->setScaleX(-1);
        put(spike, layer, Vec2(x, 1000));
        float s = c.left ? -1 : 1;
        Vec2 tip = layer->getPosition() + spike->getPosition() + Vec2(s * -32, 4);
        deadlyPointAt(tip + Vec2(s * c.fromTip.x, c.fromTip.y));
        step();
        EXPECT_EQ(game->isOver, c.dies) << c.what;
        EXPECT_EQ(game->deathCause, c.dies ? DeathCause::Spike : DeathCause::None) << c.what;
    }
}

TEST_F(ContactTest, VineOutlinesFollowTheFrameShownAndMirrorWithTheWall) {
    // The 60-high frame's end (-72, 8): 72 points towards the shaft from the frame's centre on the
    // right wall, the other way on the left.
    const BlockF::VineOutline* outline = BlockF::outlineForHeight(60);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->segments[0].from, Vec2(-72, 8));
    EXPECT_EQ(BlockF::outlineForHeight(61), nullptr);
    for (bool left : {false, true}) {
        freshScene();
        Node* layer = left ? game->leftWallLayer : game->rightWallLayer;
        BlockF* vine = BlockF::create(true);
        if (left) vine->setScaleX(-1);
        put(vine, layer, Vec2(origin().x + (left ? 0 : visible().width), 1000));
        birdAway();
        // tengman_2 (60 high) is on from 0.1 s to 0.2 s of each loop.
        auto* picture = static_cast<Sprite*>(vine->getChildByName("block"));
        for (int i = 0; i < 30 && picture->getContentSize().height != 60; ++i) step();
        ASSERT_FLOAT_EQ(picture->getContentSize().height, 60);
        float s = left ? -1 : 1;
        Vec2 centre = layer->getPosition() + vine->getPosition() + Vec2(s * 36.25f, 0);
        Vec2 end = centre + Vec2(s * -72, 8);
        EXPECT_FLOAT_EQ(end.x, left ? 40 - 36.25f + 72 : 600 + 36.25f - 72);
        deadlyPointAt(end + Vec2(0, 31.5f));  // above the outline's end, inside 32
        step();
        EXPECT_TRUE(game->isOver) << (left ? "left" : "right");
        EXPECT_EQ(game->deathCause, DeathCause::Vine);
        // A deadly hit ends the step: no reach-out in that frame.
        EXPECT_EQ(played("dynamic.mp3"), 0);
    }
}

TEST_F(ContactTest, VinesReachOutWhenTheBirdComesNearAndPullBackWhenItHasGone) {
    for (bool left : {true, false}) {
        freshScene();
        Node* layer = left ? game->leftWallLayer : game->rightWallLayer;
        float wallX = origin().x + (left ? 0 : visible().width);
        float s = left ? 1 : -1;  // towards the shaft
        BlockF* vine = BlockF::create(true);
        if (left) vine->setScaleX(-1);
        put(vine, layer, Vec2(wallX, 1000));
        // 150 from the vine's own position (in its layer), well clear of its outline.
        deadlyPointAt(Vec2(wallX + s * 90, 1120));
        step();
        EXPECT_EQ(played("dynamic.mp3"), 1);
        step(19);
        // Exactly one move: the frame after it starts the vine is still at the wall but busy.
        EXPECT_FLOAT_EQ(vine->getPositionX(), wallX + s * 80) << (left ? "left" : "right");
        step(30);  // still within 300: it stays out, with no second sound
        EXPECT_FLOAT_EQ(vine->getPositionX(), wallX + s * 80);
        EXPECT_EQ(played("dynamic.mp3"), 1);
        deadlyPointAt(Vec2(wallX + s * 80, 1350));  // 350 away
        step(20);
        EXPECT_FLOAT_EQ(vine->getPositionX(), wallX);
        EXPECT_EQ(played("dynamic.mp3"), 1);  // pulling back is silent
        EXPECT_FALSE(game->isOver);
    }
}

// A vine measures the bird from its own place in its layer, not from where the layer's offset puts it:
// 190 from that place reaches out even when 230 from the world point, and 210 does not even when 170.
TEST_F(ContactTest, VinesMeasureTheBirdFromTheirPlaceInTheirLayer) {
    struct Case {
        bool left;
        float towardsShaft;  // the deadly point's x offset from the vine's place, towards the shaft
        bool reaches;
    };
    const Case cases[] = {{true, -190, true}, {true, 210, false}, {false, -190, true}, {false, 210, false}};
    for (const Case& c : cases) {
        freshScene();
        Node* layer = c.left ? game->leftWallLayer : game->rightWallLayer;
        float wallX = origin().x + (c.left ? 0 : visible().width);
        float s = c.left ? 1 : -1;  // towards the shaft
        ASSERT_FLOAT_EQ(layer->getPositionX(), origin().x + s * 40);
        BlockF* vine = BlockF::create(true);
        if (c.left) vine->setScaleX(-1);
        put(vine, layer, Vec2(wallX, 1000));
        deadlyPointAt(Vec2(wallX + s * c.towardsShaft, 1000));
        step(25);
        const char* what = c.left ? "left" : "right";
        EXPECT_FALSE(game->isOver) << what;
        EXPECT_EQ(played("dynamic.mp3"), c.reaches ? 1 : 0) << what << " " << c.towardsShaft;
        EXPECT_FLOAT_EQ(vine->getPositionX(), wallX + (c.reaches ? s * 80 : 0)) << what << " " << c.towardsShaft;
    }
}

TEST_F(ContactTest, WithTheSoundOffTheShaftReactsInSilence) {
    config->soundOn = false;
    BlockB* leaf = putMiddle(BlockB::create(), Vec2(320, 1000));
    deadlyPointAt(leaf->getPosition() + Vec2(0, -148.5f - 20));
    step();
    EXPECT_FLOAT_EQ(game->speedY, -600);
    EXPECT_EQ(played("collision.mp3"), 0);

    freshScene();
    BlockF* vine = put(BlockF::create(true), game->rightWallLayer, Vec2(origin().x + visible().width, 1000));
    deadlyPointAt(vine->getPosition() + Vec2(-150, 120));
    step(2);
    EXPECT_EQ(vine->getNumberOfRunningActions(), 1) << "the vine reaches out";
    EXPECT_EQ(played("dynamic.mp3"), 0);

    freshScene();
    BlockGold* flower = putMiddle(BlockGold::create(), Vec2(320, 1000));
    pickupPointAt(flower->getPosition());
    step();
    EXPECT_EQ(game->roundCoins, 1);
    EXPECT_EQ(played("coin.mp3"), 0);
}

TEST_F(ContactTest, InExplorationAVineFlagMakesASpike) {
    freshScene(3);
    BlockF* piece = BlockF::create(true);
    EXPECT_FALSE(piece->isVine);
    EXPECT_EQ(static_cast<Sprite*>(piece->getChildByName("block"))->getPictureName(), "block.png");
    EXPECT_EQ(piece->getChildByName("block")->getNumberOfRunningActions(), 0);
}

TEST_F(ContactTest, ThePenThrowsTheBirdFromAboveItsFootAfterThreeTenthsOfASecond) {
    BlockE* pen = putMiddle(BlockE::create(), Vec2(320, 1000));
    birdAway();
    step();
    game->bird->setPosition(Vec2(320, 1010));
    step();
    EXPECT_TRUE(game->isLaunched);
    EXPECT_FALSE(game->bird->isVisible());
    EXPECT_FALSE(game->isScheduled("blockLogic"));
    // The throw comes 0.35 s (21 frames) after the catch.
    int frames = 0;
    while (!game->bird->isVisible() && frames < 30) {
        step();
        ++frames;
    }
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(game->bird->getPosition(), Vec2(324, 1080));
    // Half of the pen's 0.7 s animation has run.
    EXPECT_EQ(static_cast<Sprite*>(pen->getChildByName("block"))->getPictureName(), "pen4.png");
    EXPECT_FLOAT_EQ(game->speedY, 2400);
    EXPECT_FLOAT_EQ(game->speedX, 0);
    EXPECT_TRUE(game->isScheduled("moveLogic"));
    EXPECT_TRUE(game->isScheduled("blockLogic"));
    EXPECT_EQ(played("push.mp3"), 1);
    EXPECT_EQ(pen->getChildByName("copy"), nullptr);

    // Deaf for a second after the catch, then it catches again.
    game->unscheduleAllCallbacks();
    game->bird->setPosition(Vec2(320, 1010));
    step(30);
    EXPECT_TRUE(game->bird->isVisible());
    step(12);
    EXPECT_FALSE(game->bird->isVisible());
}

TEST_F(ContactTest, APenTouchedUnderTheDashIsSmashedAndLeavesTheBirdAlone) {
    putMiddle(BlockE::create(), Vec2(320, 1000));
    config->propAOn = true;
    game->speedY = 5600;
    game->bird->setPosition(Vec2(320, 1010));
    step(2);
    EXPECT_EQ(game->middleLayer->getChildrenCount(), 0);
    EXPECT_FALSE(game->isLaunched);
    EXPECT_TRUE(game->bird->isVisible());
    EXPECT_FLOAT_EQ(game->speedY, 5600);
    // The layer refuses a catch during a dash too.
    game->handlePush(true);
    EXPECT_FALSE(game->isLaunched);
}

TEST_F(ContactTest, BeesAndPensLeaveHalfASecondAfterTheRoundEndsAndWallPiecesSlideOut) {
    putMiddle(BlockA::create(), Vec2(320, 1500));
    putMiddle(BlockE::create(), Vec2(320, 2000));
    putMiddle(BlockB::create(), Vec2(320, 2500));
    BlockF* left = BlockF::create(true);
    left->setScaleX(-1);
    put(left, game->leftWallLayer, Vec2(origin().x, 1200));
    BlockF* right = put(BlockF::create(false), game->rightWallLayer, Vec2(origin().x + visible().width, 1300));
    birdAway();
    step();
    game->isOver = true;
    step(29);
    EXPECT_EQ(game->middleLayer->getChildrenCount(), 3);
    // The wall pieces wait half a second before they slide.
    EXPECT_FLOAT_EQ(left->getPositionX(), origin().x);
    EXPECT_FLOAT_EQ(right->getPositionX(), origin().x + visible().width);
    step(3);
    EXPECT_EQ(game->middleLayer->getChildrenCount(), 0);
    step(30);
    EXPECT_FLOAT_EQ(left->getPositionX(), origin().x - 280);
    EXPECT_FLOAT_EQ(right->getPositionX(), origin().x + visible().width + 280);
    EXPECT_EQ(left->getParent(), game->leftWallLayer);
}

// Everything but the pen leaves once it is more than two visible heights below the best height.
TEST_F(ContactTest, ObjectsLeaveBelowTheRemovalLimitButNotAtIt) {
    struct Kind {
        const char* name;
        std::function<Node*(ShaftTest&, float y)> make;
        bool removed;
    };
    auto middle = [](auto create) {
        return [create](ShaftTest& t, float y) -> Node* {
            auto* object = create();
            object->scene = t.game;
            object->setPosition(Vec2(320, y));
            t.game->middleLayer->addChild(object);
            return object;
        };
    };
    const Kind kinds[] = {
        {"bee", middle([] { return BlockA::create(); }), true},
        {"leaf", middle([] { return BlockB::create(); }), true},
        {"flower", middle([] { return BlockGold::create(); }), true},
        {"dash", middle([] { return PropA::create(); }), true},
        {"bubble", middle([] { return PropB::create(); }), true},
        {"retraction", middle([] { return PropC::create(); }), true},
        {"pen", middle([] { return BlockE::create(); }), false},
        {"spike",
         [](ShaftTest& t, float y) -> Node* {
             BlockF* spike = BlockF::create(false);
             spike->scene = t.game;
             spike->setPosition(Vec2(ShaftTest::origin().x + ShaftTest::visible().width, y));
             t.game->rightWallLayer->addChild(spike);
             return spike;
         },
         true},
    };
    for (const Kind& kind : kinds) {
        freshScene();
        game->climbHeight = 5000;
        float limit = 5000 - 2 * visible().height;
        birdAway();
        Node* at = kind.make(*this, limit);
        Node* below = kind.make(*this, std::nextafter(limit, -1e9f));
        at->retain();
        below->retain();
        step();
        EXPECT_NE(at->getParent(), nullptr) << kind.name << " at the limit";
        EXPECT_EQ(below->getParent() == nullptr, kind.removed) << kind.name << " a hair below";
        at->release();
        below->release();
    }
}

}  // namespace
