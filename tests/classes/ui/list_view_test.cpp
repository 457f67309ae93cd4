// The snapping carousel on its own: cells and tags, the drag clamps, the glide on release, the scale
// by distance from the centre line, the current cell while the finger is down, key steps, and the
// two assertion messages.
#include <string>
#include <vector>

#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/GameTags.h"
#include "support/game_harness.h"
#include "ui/CListView.h"

using namespace engine;

namespace {

struct RecordingDelegate : CListViewDelegate {
    Size sizeForCell() override { return Size(140, 100); }
    void listDidScrollFinish(CListView* list) override { told.push_back(list->getCurrentIndex()); }
    std::vector<int> told;  // the current cell at each call
};

class ListViewTest : public harness::GameHarness {
protected:
    // A list of `cells` cells centred on x = 320; at the default width its container space is world
    // space (its corner at the origin).
    CListView* makeList(int cells, CListViewDelegate* with, float width = 640) {
        scene = Scene::create();
        Director* director = Director::getInstance();
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        step();
        CListView* list = CListView::create(Size(width, 100), with);
        list->setPosition(Vec2(320, 50));
        scene->addChild(list);
        for (int i = 0; i < cells; ++i) list->addItem(Sprite::create("skinani0_1_11.png"));
        return list;
    }
    CListView* makeList(int cells) { return makeList(cells, &delegate); }
    float worldX(CListView* list, int cell) const {
        return list->getContainer()
            ->convertToWorldSpace(list->getContainer()->getChildByTag(tags::kListCellBase + cell)->getPosition())
            .x;
    }

    void press(float x) { dispatcher()->queueTouchBegan(id, Vec2(x, 40)); }
    void moveTo(float x) { dispatcher()->queueTouchMoved(id, Vec2(x, 40)); }
    void lift(float x) {
        dispatcher()->queueTouchEnded(id, Vec2(x, 40));
        ++id;
    }
    // Drags by `dx` in `steps` steps of equal length, leaving the finger down.
    void dragBy(float from, float dx, int steps = 10) {
        press(from);
        step();
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + dx * i / steps);
            step();
        }
    }
    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    RecordingDelegate delegate;
    Scene* scene = nullptr;
    int id = 40;
};

TEST_F(ListViewTest, CellsAreTaggedAndPlacedInARowAndTheViewIsCentredOnItsSize) {
    CListView* list = makeList(3);
    EXPECT_EQ(list->getItemCount(), 3);
    EXPECT_EQ(list->getContentSize(), Size(640, 100));
    EXPECT_EQ(list->getAnchorPoint(), Vec2(0.5f, 0.5f));
    for (int i = 0; i < 3; ++i) {
        Node* cell = list->getContainer()->getChildByTag(1000 + i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->getPosition(), Vec2(140 * (i + 0.5f), 0)) << i;
        EXPECT_EQ(cell->getLocalZOrder(), 0);
    }
    list->setItemCount(2);
    EXPECT_EQ(list->getItemCount(), 2);
}

TEST_F(ListViewTest, SetDefaultCellIndexCentresThatCellAtOnceAndTellsTheDelegate) {
    CListView* list = makeList(21);
    list->getContainer()->setPositionY(7);
    list->setDefaultCellIndex(7);
    EXPECT_EQ(list->getCurrentIndex(), 7);
    EXPECT_FLOAT_EQ(list->getContainer()->getPositionX(), 320 - 140 * 7.5f);
    EXPECT_FLOAT_EQ(list->getContainer()->getPositionY(), 7);
    EXPECT_EQ(list->getContainer()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(delegate.told, std::vector<int>{7});
    step();
    EXPECT_FLOAT_EQ(list->getContainer()->getChildByTag(1007)->getScale(), 1);
    EXPECT_EQ(delegate.told, std::vector<int>{7}) << "nothing changed, nothing more to tell";
}

// Drag clamps: the container stays between 290 - w (count - 0.5) and 280; a release glides back.
TEST_F(ListViewTest, DragsAreClampedAndTheReleaseGlidesBackToTheCurrentCell) {
    struct Case {
        int cells;
        float dx;
        float clampedX;
        int current;
    };
    for (Case c :
         {Case{1, 400, 280, 0}, Case{1, -400, 220, 0}, Case{21, 400, 280, 0}, Case{21, -4000, 290 - 140 * 20.5f, 20}}) {
        SCOPED_TRACE(testing::Message() << c.cells << " cells, drag " << c.dx);
        delegate.told.clear();
        CListView* list = makeList(c.cells);
        list->setDefaultCellIndex(0);
        dragBy(320, c.dx);
        EXPECT_FLOAT_EQ(list->getContainer()->getPositionX(), c.clampedX);
        lift(320 + c.dx);
        step(8);
        EXPECT_EQ(list->getCurrentIndex(), c.current);
        EXPECT_FLOAT_EQ(list->getContainer()->getPositionX(), 320 - 140 * (c.current + 0.5f));
        EXPECT_EQ(delegate.told.back(), c.current) << "the glide's end tells the delegate";
    }
}

TEST_F(ListViewTest, TheReleaseGlideTakesATenthOfASecondAndEasesOut) {
    CListView* list = makeList(21);
    list->setDefaultCellIndex(0);
    dragBy(320, -100, 1);  // cell 1 within 75 points: it is current
    ASSERT_EQ(list->getCurrentIndex(), 1);
    size_t toldBefore = delegate.told.size();
    lift(220);
    // Six time steps of 1/60 s from 150 to 110, each shorter than the one before.
    std::vector<float> xs{150};
    for (int i = 0; i < 8; ++i) {
        step();
        float x = list->getContainer()->getPositionX();
        if (x != xs.back()) xs.push_back(x);
    }
    ASSERT_EQ(xs.size(), 7u);
    EXPECT_FLOAT_EQ(xs.back(), 320 - 140 * 1.5f);
    for (size_t i = 2; i < xs.size(); ++i) EXPECT_LT(xs[i - 1] - xs[i], xs[i - 2] - xs[i - 1]) << i;
    EXPECT_EQ(delegate.told.size(), toldBefore + 1);
}

TEST_F(ListViewTest, ACellDraggedWithin75PointsIsCurrentBeforeTheFingerLifts) {
    CListView* list = makeList(21);
    list->setDefaultCellIndex(0);
    delegate.told.clear();
    dragBy(320, -64, 4);  // cell 1 at 460 - 64 = 396: not yet
    EXPECT_EQ(list->getCurrentIndex(), 0);
    moveTo(250);  // 390: within 75 points
    step();
    EXPECT_EQ(list->getCurrentIndex(), 1);
    EXPECT_EQ(delegate.told, std::vector<int>{1});
    for (int i = 1; i <= 4; ++i) {  // on to cell 2 (at 390 once the container is at 40), finger still down
        moveTo(250 - 35.0f * i);
        step();
    }
    EXPECT_EQ(list->getCurrentIndex(), 2);
    EXPECT_EQ(delegate.told, (std::vector<int>{1, 2}));
}

// Both cells 70 points off the line qualify; the later one wins.
TEST_F(ListViewTest, BetweenTwoCellsTheLaterIndexWins) {
    CListView* list = makeList(3);
    list->getContainer()->setPositionX(320 - 140);  // cells 0 and 1 at 250 and 390
    step();
    EXPECT_EQ(list->getCurrentIndex(), 1);
}

TEST_F(ListViewTest, CellsShrinkWithDistanceFromTheCentreLineToHalfSizeBeyond90Points) {
    CListView* list = makeList(1);
    struct Case {
        float distance, scale;
    };
    for (Case c : {Case{0, 1}, Case{-60, 0.6f}, Case{74, 1 - 74 / 150.0f}, Case{89, 1 - 89 / 150.0f}, Case{90, 0.5f},
                   Case{-300, 0.5f}}) {
        SCOPED_TRACE(c.distance);
        list->getContainer()->setPositionX(320 + c.distance - 70);
        step();
        EXPECT_NEAR(list->getContainer()->getChildByTag(1000)->getScale(), c.scale, 1e-5f);
    }
}

// A tall phone shows less than the 640-point design width; a view as wide as what is shown, resting
// on the centre line, still centres its current cell on the line and keeps it current.
TEST_F(ListViewTest, AViewNarrowerThanTheDesignWidthStillCentresItsCells) {
    for (float width : {640.0f, 454.0f}) {
        SCOPED_TRACE(width);
        delegate.told.clear();
        CListView* list = makeList(8, &delegate, width);  // centred on x = 320 by its middle anchor
        list->setDefaultCellIndex(3);
        EXPECT_FLOAT_EQ(worldX(list, 3), 320);
        step();
        EXPECT_EQ(list->getCurrentIndex(), 3);
        EXPECT_FLOAT_EQ(list->getContainer()->getChildByTag(1003)->getScale(), 1);

        dragBy(320, -100, 1);  // cell 4 within 75 points of the line: current
        EXPECT_EQ(list->getCurrentIndex(), 4);
        lift(220);
        step(8);
        EXPECT_FLOAT_EQ(worldX(list, 4), 320);
        EXPECT_EQ(delegate.told.back(), 4);

        dragBy(320, 4000, 2);  // the drag stops 30 points past the first cell
        EXPECT_FLOAT_EQ(worldX(list, 0), 350);
        lift(4320);
        step(8);
        EXPECT_EQ(list->getCurrentIndex(), 0);
        list->scrollByCells(2);
        step(8);
        EXPECT_FLOAT_EQ(worldX(list, 2), 320);
    }
}

TEST_F(ListViewTest, KeyStepsMoveOneCellEachFromWhereTheLastIsHeadingAndStopAtTheEnds) {
    CListView* list = makeList(4);
    list->setDefaultCellIndex(1);
    delegate.told.clear();
    list->scrollByCells(1);
    step();
    list->scrollByCells(1);  // before the first step ends
    step(10);
    EXPECT_EQ(list->getCurrentIndex(), 3);
    EXPECT_FLOAT_EQ(list->getContainer()->getPositionX(), 320 - 140 * 3.5f);
    EXPECT_EQ(delegate.told.back(), 3);
    list->scrollByCells(5);
    step(10);
    EXPECT_EQ(list->getCurrentIndex(), 3);
    list->scrollByCells(-9);
    step(10);
    EXPECT_EQ(list->getCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(list->getContainer()->getPositionX(), 250);
}

TEST_F(ListViewTest, ANullDelegateAndABadCurrentCellAreLoggedAndTheViewGoesOn) {
    CListView* orphan = makeList(2, nullptr);
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(logged("delegate must be non_null!"));
    EXPECT_TRUE(logged("Classes/CListView"));
    dragBy(320, -50, 2);
    lift(270);
    step(10);
    orphan->scrollByCells(1);
    step(10);

    CListView* list = makeList(3);
    list->setDefaultCellIndex(30);  // nowhere near a cell, so it stays current
    step();
    press(320);
    lift(320);
    step(10);
    EXPECT_TRUE(logged("_currentCell error"));
    EXPECT_FLOAT_EQ(list->getContainer()->getPositionX(), 320 - 140 * 30.5f) << "it still glides as told";
}

}  // namespace
