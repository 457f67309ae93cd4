// The spawner's lanes: first blocks, groups and their gaps by height band and mode, the vine chance,
// coin runs and the middle object by its draw, the exploration mode's coins-only middle. Draws are
// predicted from a copy of the scene's generator, so every case checks the exact value.
#include <algorithm>
#include <set>
#include <string>

#include "classes/obstacles/shaft_fixture.h"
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

// The wall group sizes by their draw 0..99.
int groupSizeFor(int r) { return r < 20 ? 1 : r < 40 ? 2 : r < 63 ? 3 : r < 85 ? 4 : r < 95 ? 5 : 6; }

class SpawnTest : public ShaftTest {
public:
    // Only the left lane is due this frame, and the middle has no flower due.
    void leftLaneOnly(int nextY) {
        game->setPositionY(-static_cast<float>(nextY));
        game->leftNextY = nextY;
        game->rightNextY = nextY + 100000;
        game->middleNextY = nextY + 100000;
        game->coinsBeforeItem = 1;
    }
    Node* lastLeftBlock() const {
        const auto& blocks = game->leftWallLayer->getChildren();
        return blocks.empty() ? nullptr : blocks.back();
    }
};

TEST_F(SpawnTest, TheFirstWallBlocksAreAtOneThousandAndTwelveHundred) {
    std::set<int> leftFirsts;  // both arrangements come up
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        GameRandom::setSeedOverride(seed);
        freshScene();
        GameRandom::setSeedOverride(std::nullopt);
        std::set<int> firsts{game->leftNextY, game->rightNextY};
        EXPECT_EQ(firsts, (std::set<int>{1000, 1200})) << seed;
        leftFirsts.insert(game->leftNextY);
        game->coinsBeforeItem = 0;  // no flower this frame; the middle object is spawned instead
        game->blockLogic(0);
        ASSERT_EQ(game->leftWallLayer->getChildrenCount(), 1);
        ASSERT_EQ(game->rightWallLayer->getChildrenCount(), 1);
        Node* left = game->leftWallLayer->getChildren()[0];
        Node* right = game->rightWallLayer->getChildren()[0];
        EXPECT_EQ(std::set<int>({int(left->getPositionY()), int(right->getPositionY())}), firsts);
        EXPECT_FLOAT_EQ(left->getScaleX(), -1);
        EXPECT_FLOAT_EQ(left->getPositionX(), origin().x);
        EXPECT_FLOAT_EQ(right->getScaleX(), 1);
        EXPECT_FLOAT_EQ(right->getPositionX(), origin().x + visible().width);
        EXPECT_EQ(static_cast<BlockF*>(left)->scene, game);
    }
    EXPECT_EQ(leftFirsts, (std::set<int>{1000, 1200}));
}

// A lane gets its next block once that block is at most 5000 above the view's bottom; the middle
// gets its next flower once that flower is less than 3000 above it, and then no wall block that frame.
TEST_F(SpawnTest, LanesFillToFiveThousandAndFlowersComeWithinThreeThousandAboveTheView) {
    struct Case {
        float view;  // half a point tells a truncated view from a rounded one
        int leftAhead, rightAhead, flowerAhead;
        int left, right, flowers;  // what this frame adds
    };
    const Case cases[] = {
        {3000.5f, 5000, 5000, 100000, 1, 1, 0}, {3000.5f, 5001, 5000, 100000, 0, 1, 0},
        {3000.5f, 5000, 5001, 100000, 1, 0, 0}, {3000, 5000, 5000, 2999, 0, 0, 1},
        {3000, 5000, 5000, 3000, 1, 1, 0},      {3000, 5001, 5000, 2999, 0, 1, 0},
    };
    for (const Case& c : cases) {
        freshScene();
        game->setPositionY(-c.view);
        game->leftNextY = 3000 + c.leftAhead;
        game->rightNextY = 3000 + c.rightAhead;
        game->middleNextY = 3000 + c.flowerAhead;
        game->coinsBeforeItem = 2;
        GameRandom probe = game->random;
        int flowerX = probe.range(200, 439);
        int flowerStep = probe.range(800, 1199);
        int middleBefore = game->middleNextY;
        game->blockLogic(0);
        SCOPED_TRACE(std::to_string(c.view) + ": " + std::to_string(c.leftAhead) + "/" + std::to_string(c.rightAhead) +
                     "/" + std::to_string(c.flowerAhead));
        EXPECT_EQ(static_cast<int>(game->leftWallLayer->getChildrenCount()), c.left);
        EXPECT_EQ(static_cast<int>(game->rightWallLayer->getChildrenCount()), c.right);
        ASSERT_EQ(static_cast<int>(game->middleLayer->getChildrenCount()), c.flowers);
        if (c.flowers) {
            Node* flower = game->middleLayer->getChildren()[0];
            EXPECT_NE(dynamic_cast<BlockGold*>(flower), nullptr);
            EXPECT_EQ(flower->getPosition(), Vec2(float(flowerX), float(middleBefore)));
            EXPECT_EQ(game->middleNextY, middleBefore + flowerStep);
            EXPECT_EQ(game->coinsBeforeItem, 1);
        } else {
            EXPECT_EQ(game->middleNextY, middleBefore);
        }
    }
}

TEST_F(SpawnTest, GapsAfterAGroupShrinkWithHeightAndAreWiderInExploration) {
    struct Case {
        int nextY, mode, base, span;
    };
    const Case cases[] = {
        {2500, 1, 300, 200},  {2501, 1, 230, 120}, {8000, 1, 230, 120},  {8001, 1, 200, 100},
        {15000, 2, 200, 100}, {15001, 2, 150, 80}, {2500, 3, 400, 200},  {2501, 3, 330, 120},
        {8000, 3, 330, 120},  {8001, 3, 250, 100}, {15000, 3, 250, 100}, {15001, 3, 200, 80},
    };
    for (const Case& c : cases) {
        freshScene(c.mode);
        for (int trial = 0; trial < 20; ++trial) {
            leftLaneOnly(c.nextY);
            game->leftGroupIndex = game->leftGroupSize = 3;  // the group is complete with this block
            GameRandom probe = game->random;
            probe.next();  // the vine draw
            int expectedGap = c.base + probe.range(0, c.span - 1);
            int groupDraw = probe.range(c.mode == 3 ? 1 : 0, c.mode == 3 ? 3 : 99);
            game->blockLogic(0);
            ASSERT_EQ(game->leftNextY - c.nextY, expectedGap) << c.nextY << " mode " << c.mode;
            EXPECT_EQ(game->leftGroupIndex, 1);
            EXPECT_EQ(game->leftGroupSize, c.mode == 3 ? groupDraw : groupSizeFor(groupDraw)) << "mode " << c.mode;
        }
    }
}

TEST_F(SpawnTest, BlocksInAGroupAreFiftyToNinetyNineApart) {
    leftLaneOnly(3000);
    game->leftGroupIndex = 0;
    game->leftGroupSize = 2;
    for (int block = 0; block < 2; ++block) {
        int before = game->leftNextY;
        game->blockLogic(0);
        EXPECT_GE(game->leftNextY - before, 50);
        EXPECT_LE(game->leftNextY - before, 99);
        game->setPositionY(-static_cast<float>(game->leftNextY));
    }
}

TEST_F(SpawnTest, GroupSizesFollowTheirTable) {
    for (int i = 0; i < 200; ++i) {
        GameRandom probe = game->random;
        int r = probe.range(0, 99);
        EXPECT_EQ(game->getGroupCount(), groupSizeFor(r)) << r;
    }
}

TEST_F(SpawnTest, VinesGetLikelierAboveTwentyFiveHundredAndThirteenThousand) {
    struct Case {
        int nextY, threshold;
    };
    for (const Case& c : {Case{2500, 95}, Case{2501, 90}, Case{13000, 90}, Case{13001, 85}}) {
        int vines = 0;
        for (int trial = 0; trial < 60; ++trial) {
            leftLaneOnly(c.nextY);
            GameRandom probe = game->random;
            bool expected = probe.range(0, 99) > c.threshold;
            game->blockLogic(0);
            auto* block = static_cast<BlockF*>(lastLeftBlock());
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(block->isVine, expected) << c.nextY;
            vines += block->isVine;
        }
        EXPECT_GT(vines, 0) << c.nextY;
    }
}

TEST_F(SpawnTest, AFrameThatPlacesAFlowerPlacesNoWallBlock) {
    game->leftNextY = game->rightNextY = 1000;
    game->middleNextY = 1100;
    game->coinsBeforeItem = 3;
    game->blockLogic(0);
    ASSERT_EQ(game->middleLayer->getChildrenCount(), 1);
    EXPECT_NE(dynamic_cast<BlockGold*>(game->middleLayer->getChildren()[0]), nullptr);
    EXPECT_EQ(game->leftWallLayer->getChildrenCount() + game->rightWallLayer->getChildrenCount(), 0);
    EXPECT_EQ(game->coinsBeforeItem, 2);
    EXPECT_GE(game->middleNextY, 1100 + 800);
    EXPECT_LE(game->middleNextY, 1100 + 1199);
    game->middleNextY = 100000;
    game->blockLogic(0);  // no flower due now: the walls catch up
    EXPECT_EQ(game->leftWallLayer->getChildrenCount() + game->rightWallLayer->getChildrenCount(), 2);
}

// r in 0..99 picks the object; the pickups and obstacles sit in the lane 270..369 or at the centre.
TEST_F(SpawnTest, TheMiddleObjectAfterACoinRunFollowsItsDraw) {
    struct Row {
        int upTo;
        const char* type;
        bool centred;
    };
    const Row rows[] = {{20, "BlockA", false}, {28, "BlockB", true}, {50, "BlockE", false},
                        {60, "PropA", false},  {85, "PropB", false}, {99, "PropC", true}};
    auto typeOf = [](Node* n) -> std::string {
        if (dynamic_cast<BlockA*>(n)) return "BlockA";
        if (dynamic_cast<BlockB*>(n)) return "BlockB";
        if (dynamic_cast<BlockE*>(n)) return "BlockE";
        if (dynamic_cast<PropA*>(n)) return "PropA";
        if (dynamic_cast<PropB*>(n)) return "PropB";
        if (dynamic_cast<PropC*>(n)) return "PropC";
        return "?";
    };
    std::set<std::string> seen;
    for (int trial = 0; trial < 80; ++trial) {
        game->middleLayer->removeAllChildren();
        game->leftNextY = 0;
        game->rightNextY = 1000000;
        game->coinsBeforeItem = 0;
        int y = game->middleNextY;
        // The draws in their order: the object, its x in the lane (not for the centred ones), the step
        // to the next middle height, the next run's length; then the left block's.
        GameRandom probe = game->random;
        int r = probe.range(0, 99);
        const Row* row = rows;
        while (r > row->upTo) ++row;
        float x = row->centred ? origin().x + visible().width / 2 : float(probe.range(270, 369));
        int middleStep = probe.range(800, 1199);
        int run = probe.range(3, 5);
        game->blockLogic(0);
        ASSERT_EQ(game->middleLayer->getChildrenCount(), 1);
        Node* object = game->middleLayer->getChildren()[0];
        ASSERT_EQ(typeOf(object), row->type) << r;
        seen.insert(row->type);
        EXPECT_FLOAT_EQ(object->getPositionY(), float(y));
        EXPECT_FLOAT_EQ(object->getPositionX(), x) << row->type;
        EXPECT_EQ(game->coinsBeforeItem, run);
        EXPECT_EQ(game->middleNextY - y, middleStep);
        EXPECT_EQ(game->leftWallLayer->getChildrenCount(), static_cast<size_t>(trial + 1)) << "and a left block";
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(SpawnTest, ExplorationKeepsOneCoinBeforeAnItemThatNeverComes) {
    freshScene(3);
    for (int i = 0; i < 400; ++i) {
        game->setPositionY(-static_cast<float>(std::min(game->leftNextY, game->rightNextY)));
        game->blockLogic(0);
    }
    int flowers = 0;
    for (Node* object : game->middleLayer->getChildren()) {
        ASSERT_NE(dynamic_cast<BlockGold*>(object), nullptr);
        ++flowers;
    }
    EXPECT_GT(flowers, 3);
    EXPECT_EQ(game->coinsBeforeItem, 1);
    for (Node* block : game->leftWallLayer->getChildren()) EXPECT_FALSE(static_cast<BlockF*>(block)->isVine);
}

}  // namespace
