// ActionManager: call-backs that remove their own node, stop other actions or add new ones mid-step;
// pausing; refusing an action that is already running; lookups by tag.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/action_manager.h"
#include "engine/actions/composite_actions.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/transform_actions.h"
#include "engine/base/log.h"
#include "tests/engine/actions/action_test_support.h"

namespace {

using namespace engine;
using action_test::TimeRecorder;
using action_test::WatchedNode;

using ActionManagerTest = action_test::RunningScene;

// Drives real nodes through Director frames of 1/60 s and checks which actions the manager still
// steps after nodes, actions or pauses change under it. Most changes happen inside a call-back,
// while the manager is walking its own list, so the tests rely on order: a node's actions step in
// the order they were added, and an earlier node's before a later one's. Frame counts are
// durations times 60: a 0.1 s delay ends on step 6, a 0.3 s move on step 18. The autorelease pool
// drains after each frame, so a node or action outlives the frame only if something retains it.
TEST_F(ActionManagerTest, ACallbackCanRemoveItsOwnNodeWithCleanup) {
    bool destroyed = false;
    Node* node = WatchedNode::create(&destroyed);
    scene_->addChild(node);
    TimeRecorder::Log other;
    node->runAction(TimeRecorder::create(1.0f, &other));
    // The node is destroyed while its own sequence is being stepped. The empty call-back at the
    // end gives the sequence a further member that it must not drive once its target is gone.
    node->runAction(Sequence::create(DelayTime::create(0.1f),
                                     CallFuncN::create([](Node* self) { self->removeFromParentAndCleanup(true); }),
                                     CallFunc::create([] {})));
    // A later node's actions still run in that frame.
    Node* bystander = addNode();
    bystander->runAction(MoveBy::create(1.0f, Vec2(60, 0)));

    frames(6);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(other.times.size(), 6u);  // stepped before the call-back, never after
    // Only the bystander is left in the scene. It moves 60 in 60 steps, so a position of 6 after 6
    // frames shows that it missed no step, not even the one in which the other node went.
    EXPECT_EQ(scene_->getChildrenCount(), 1);
    EXPECT_NEAR(bystander->getPositionX(), 6, 1e-4);
    frames(5);
    EXPECT_EQ(other.times.size(), 6u);
}

// A member that stops its own action or removes its node ends that step: the containers drive no
// later member, in the same step or after.
TEST_F(ActionManagerTest, AMemberThatEndsItsActionStopsTheRestOfItsContainer) {
    // Factories, not shared actions: each case needs a fresh one, because a running action is
    // refused a second time. The cases capture both by reference, so they must stay declared
    // before the table.
    auto removeSelf = [] { return CallFuncN::create([](Node* self) { self->removeFromParentAndCleanup(true); }); };
    auto stopAll = [] { return CallFuncN::create([](Node* self) { self->stopAllActions(); }); };
    struct Case {
        const char* name;
        // Builds the action under test. Its call-back placed after the ending member adds to
        // *later, so a count above 0 means that the container went on.
        std::function<Action*(int* later)> build;
    };
    const Case cases[] = {
        {"sequence, removal",
         [&](int* later) {
             return Sequence::create(removeSelf(), CallFunc::create([later] { ++*later; }),
                                     MoveBy::create(0.3f, Vec2(60, 0)));
         }},
        {"sequence, stop",
         [&](int* later) {
             return Sequence::create(stopAll(), CallFunc::create([later] { ++*later; }),
                                     MoveBy::create(0.3f, Vec2(60, 0)));
         }},
        {"spawn, removal",
         [&](int* later) {
             // A spawn drives its members in the same step, so here the removal has to hold back
             // siblings that would otherwise run at once, not on a later frame.
             return Spawn::create(removeSelf(), CallFunc::create([later] { ++*later; }),
                                  MoveBy::create(0.3f, Vec2(60, 0)));
         }},
        {"repeat, stop",
         [&](int* later) {
             // Nothing in this sequence takes time. The stop in round one must hold back the
             // call-back beside it and also the two rounds still to come.
             return Repeat::create(Sequence::create(stopAll(), CallFunc::create([later] { ++*later; })), 3);
         }},
        {"repeat forever, stop",
         [&](int* later) {
             // The delay gives each round 3 steps, so a loop that survived the stop would come
             // round about ten times in the 30 frames below.
             return RepeatForever::create(
                 Sequence::create(DelayTime::create(0.05f), stopAll(), CallFunc::create([later] { ++*later; })));
         }},
    };
    for (const Case& c : cases) {
        int later = 0;
        Node* node = addNode();
        // The removal cases take away the scene's hold on the node. This one keeps it alive so
        // that its position can be read after the frames.
        node->retain();
        node->runAction(c.build(&later));
        // Half a second, longer than the 0.3 s MoveBy, so a move that was wrongly started would
        // have run to its end and show in the position.
        frames(30);
        EXPECT_EQ(later, 0) << c.name;
        EXPECT_FLOAT_EQ(node->getPositionX(), 0) << c.name;
        node->release();
    }
}

// The move takes 12 steps and RemoveSelf follows in the same step in which it ends. The node
// therefore still exists after frame 11 and is destroyed by the end of frame 12.
TEST_F(ActionManagerTest, RemoveSelfEndsTheNodeAfterTheWalk) {
    bool destroyed = false;
    Node* node = WatchedNode::create(&destroyed);
    scene_->addChild(node);
    node->runAction(Sequence::create(MoveBy::create(0.2f, Vec2(1, 0)), RemoveSelf::create()));
    frames(11);
    EXPECT_FALSE(destroyed);
    frames(1);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(scene_->getChildrenCount(), 0);
}

TEST_F(ActionManagerTest, ACallbackThatStopsAnotherActionKeepsItFromStepping) {
    Node* node = addNode();
    TimeRecorder::Log before, after;
    Action* earlier = node->runAction(TimeRecorder::create(1.0f, &before));
    // Created here so that the call-back can name it, but run only after the sequence. That puts
    // it behind the sequence in the walk.
    Action* later = TimeRecorder::create(1.0f, &after);
    node->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([&, node] {
                                         node->stopAction(earlier);
                                         node->stopAction(later);
                                     })));
    node->runAction(later);
    frames(3);  // the call-back runs on step 3, after `earlier` and before `later` in that step
    frames(3);
    EXPECT_EQ(before.times.size(), 3u);
    // One fewer than `earlier`: on step 3 the call-back stops this action before its turn comes,
    // so it has steps 1 and 2 only.
    EXPECT_EQ(after.times.size(), 2u);
    EXPECT_EQ(before.stops + after.stops, 0);  // removed, not finished
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// stopAllActions ends the very sequence that is calling, so its Place must not run. The MoveTo
// added straight afterwards has to survive as the node's one action.
TEST_F(ActionManagerTest, ACallbackThatStopsAllActionsOfItsNodeCanStartNewOnes) {
    Node* node = addNode();
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFuncN::create([](Node* self) {
                                         self->stopAllActions();
                                         self->runAction(MoveTo::create(0.3f, Vec2(30, 0)));
                                     }),
                                     Place::create(Vec2(-1, -1))));
    frames(6);
    ASSERT_EQ(node->getNumberOfRunningActions(), 1);
    // Added during step 6: its first step is on frame 7, it arrives on frame 6 + 18.
    frames(17);
    EXPECT_NE(node->getPosition(), Vec2(30, 0));
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(30, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// `first` got its action first, so it is stepped first. Its call-back destroys `second` within the
// walk, and the manager must then pass over that node's recorder without a single step.
TEST_F(ActionManagerTest, ACallbackCanRemoveANodeWhoseActionsComeLaterInTheWalk) {
    Node* first = addNode();
    bool destroyed = false;
    Node* second = WatchedNode::create(&destroyed);
    scene_->addChild(second);
    TimeRecorder::Log log;
    first->runAction(CallFunc::create([&, second] { second->removeFromParentAndCleanup(true); }));
    second->runAction(TimeRecorder::create(1.0f, &log));
    frames(1);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(log.times.empty());
}

// Paused time must not count towards the duration. The move needs 18 steps: 9 before the pause and
// 9 after it, with the 30 frames between adding nothing. It is therefore still short of its end
// after 8 more and there after the ninth.
TEST_F(ActionManagerTest, APausedNodeHoldsItsActionsUntilResumed) {
    Node* node = addNode();
    node->runAction(MoveTo::create(0.3f, Vec2(90, 0)));
    frames(9);
    Vec2 halfway = node->getPosition();
    node->pause();
    frames(30);
    EXPECT_EQ(node->getPosition(), halfway);
    node->resume();
    frames(8);
    EXPECT_NE(node->getPosition(), Vec2(90, 0));
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(90, 0));
}

TEST_F(ActionManagerTest, ActionsOnANodeThatIsNotRunningWaitUntilItEnters) {
    Node* node = Node::create();
    // The node has no parent during the first 30 frames. This hold lasts until addChild gives the
    // scene its own, after which it can be released.
    node->retain();
    node->runAction(MoveTo::create(0.3f, Vec2(90, 0)));
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2());
    scene_->addChild(node);
    node->release();
    // The full 18 steps are needed after entering, as the 30 frames spent outside the scene did
    // not advance the move.
    frames(18);
    EXPECT_EQ(node->getPosition(), Vec2(90, 0));
}

TEST_F(ActionManagerTest, RefusesAnActionThatIsAlreadyRunning) {
    // Announces the misuse line. Without it, the fixture's check in TearDown would fail the test
    // for the very message it provokes.
    misuse.expect("ACTIONS: the action is already running");
    std::vector<std::string> lines;
    int sink = addLogSink([&](const std::string& line) { lines.push_back(line); });
    setLogToStderr(false);
    Node* a = addNode();
    Node* b = addNode();
    Action* move = MoveBy::create(0.3f, Vec2(10, 0));
    // Keeps the action alive after the manager drops it at the end of its first run, so that `b`
    // can run it later.
    move->retain();
    a->runAction(move);
    a->runAction(move);
    b->runAction(move);
    setLogToStderr(true);
    removeLogSink(sink);
    // One line for each refusal: the second run on `a`, and the run on `b` while `a` still has the
    // action.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(a->getNumberOfRunningActions(), 1);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0);
    frames(18);
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));  // stepped once per frame, not twice
    // Finished, it may run again.
    b->runAction(move);
    frames(18);
    EXPECT_EQ(b->getPosition(), Vec2(10, 0));
    move->release();
}

TEST_F(ActionManagerTest, RetainedActionCanBeRunAgainAfterItEnds) {
    Node* node = addNode();
    int calls = 0;
    Action* sequence = Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }));
    // Each run ends on its sixth step, when the manager lets go of the sequence. This hold carries
    // it to the next run, and each run must start the delay afresh to give one call, three in all.
    sequence->retain();
    for (int run = 0; run < 3; ++run) {
        node->runAction(sequence);
        frames(6);
    }
    sequence->release();
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionManagerTest, FindsAndStopsActionsByTag) {
    Node* node = addNode();
    Action* a = MoveBy::create(1, Vec2(1, 0));
    Action* b = MoveBy::create(1, Vec2(0, 1));
    Action* c = MoveBy::create(1, Vec2(1, 1));
    a->setTag(7);
    b->setTag(8);
    c->setTag(7);
    node->runAction(a);
    node->runAction(b);
    node->runAction(c);
    EXPECT_EQ(node->getActionByTag(7), a);
    EXPECT_EQ(node->getActionByTag(9), nullptr);
    // Stops one match only, the first added. `a` goes, and the next lookup of 7 finds `c`, with
    // `b` and `c` still running.
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), c);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    // Takes every remaining action with the tag on this node, here just `c`, and leaves `b` with
    // tag 8.
    Director::getInstance()->getActionManager()->removeAllActionsByTag(7, node);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(node->getActionByTag(8), b);
}

TEST_F(ActionManagerTest, NodesWithActionsAreKeptAliveUntilTheirActionsEnd) {
    bool destroyed = false;
    Node* node = WatchedNode::create(&destroyed);
    node->runAction(DelayTime::create(0.1f));  // never added anywhere: paused, but retained
    // The drain after this frame gives up the reference from create, so from here the manager's
    // hold is the only one.
    frames(1);
    EXPECT_FALSE(destroyed);
    // Drops that last hold, so the node is destroyed inside this call and the pointer must not be
    // used afterwards.
    node->stopAllActions();
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionManagerTest, PauseAllAndResumeTargets) {
    ActionManager* manager = Director::getInstance()->getActionManager();
    Node* a = addNode();
    Node* b = addNode();
    a->runAction(MoveBy::create(1, Vec2(60, 0)));
    b->runAction(MoveBy::create(1, Vec2(60, 0)));
    b->pause();
    std::vector<Node*> paused = manager->pauseAllRunningActions();
    // `b` was paused by hand beforehand, so it is not in the list. Resuming from the list then
    // leaves it paused, where resuming every node would undo someone else's pause.
    EXPECT_EQ(paused, std::vector<Node*>{a});
    frames(10);
    EXPECT_EQ(a->getPositionX(), 0);
    manager->resumeTargets(paused);
    frames(10);
    EXPECT_NEAR(a->getPositionX(), 10, 1e-4);
    EXPECT_EQ(b->getPositionX(), 0);
}

}  // namespace
