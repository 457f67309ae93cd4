// A warm frame of scheduler and actions allocates nothing: updates, timers of several intervals and
// looping actions (sequences, eases, call-backs, frame animations) run for ten seconds without a single
// operator new.
#include <gtest/gtest.h>

#include <vector>

#include "alloc/counting_new.h"
#include "engine/actions/action_manager.h"
#include "engine/actions/animate.h"
#include "engine/actions/animation.h"
#include "engine/actions/composite_actions.h"
#include "engine/actions/ease_actions.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/transform_actions.h"
#include "engine/base/ref.h"
#include "engine/res/sprite_frame.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/sched/scheduler.h"

namespace {

using namespace engine;

TEST(FrameAllocation, AWarmFrameOfSchedulerAndActionsAllocatesNothing) {
    Scheduler* scheduler = new Scheduler();
    ActionManager* actions = new ActionManager();
    // The action manager has no loop of its own here: it runs as one more update of this
    // scheduler, so a single scheduler->update(dt) drives timers, updates and actions together.
    scheduler->scheduleUpdate(actions, Scheduler::kPrioritySystem, false, [actions](float dt) { actions->update(dt); });

    long ticks = 0;
    std::vector<Node*> nodes;
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(SpriteFrame::create(nullptr, Rect(0, 0, 8, 8 + i)));
    for (int i = 0; i < 40; ++i) {
        // Even indices are sprites because frame animations are added for them further down; odd
        // ones are plain nodes.
        Node* node = i % 2 ? Node::create() : Sprite::create();
        node->retain();
        nodes.push_back(node);
        scheduler->scheduleUpdate(node, i % 3, false, [&ticks](float) { ++ticks; });
        scheduler->schedule([&ticks](float) { ++ticks; }, node, i % 2 ? 0.13f : 0.3f, false, "tick");
        scheduler->schedule([&ticks](float) { ++ticks; }, node, 0, false, "every-frame");
        actions->addAction(RepeatForever::create(Sequence::create(
                               MoveBy::create(0.2f, Vec2(5, 0)), EaseSineOut::create(MoveBy::create(0.3f, Vec2(-5, 0))),
                               CallFunc::create([&ticks] { ++ticks; }))),
                           node, false);
        actions->addAction(
            RepeatForever::create(Spawn::create(RotateBy::create(0.5f, 30), ScaleTo::create(0.25f, 1.5f))), node,
            false);
        if (i % 2 == 0) {
            Animation* animation = Animation::createWithSpriteFrames(frames, 0.05f);
            // Divisible by 4 covers half of the sprites, so loops that restore the original frame
            // and loops that do not are both measured.
            animation->setRestoreOriginalFrame(i % 4 == 0);
            actions->addAction(RepeatForever::create(Animate::create(animation)), node, false);
        }
    }
    // Gives up the pool's references before counting starts. The nodes survive through the retain
    // above, the actions through the manager that runs them.
    AutoreleasePool::getInstance().clear();

    const float dt = 1.0f / 60;
    // 120 frames are two seconds. The longest loops take 0.5 s and the slowest timer 0.3 s, so
    // each has come round several times and any storage that grows on first use is in place.
    for (int i = 0; i < 120; ++i) scheduler->update(dt);  // warm up
    long before = ticks;
    long allocationsBefore = alloc_count::allocations();
    for (int i = 0; i < 600; ++i) scheduler->update(dt);
    // The difference is taken before the first EXPECT, so whatever the assertions allocate is not
    // counted.
    long allocated = alloc_count::allocations() - allocationsBefore;

    EXPECT_EQ(allocated, 0);
    // Each of the 40 nodes has two calls per frame, its update and its "every-frame" timer, which
    // makes 48000 in 600 frames. The slower timers and the call-backs push the total above that.
    EXPECT_GT(ticks - before, 600 * 40 * 2);  // the frames really ran everything

    actions->release();
    scheduler->release();
    for (Node* node : nodes) node->release();
}

TEST(FrameAllocation, KeptActionsAndUpdatesStartOnAnyNodeWithoutAllocating) {
    // Nodes made earlier that never had an action or an update, and nodes that lost their last one,
    // get a kept action and an update again and again: the services' entries were made with the nodes.
    Director* director = Director::getInstance();
    // This test uses the director's own services rather than separate ones, since those are the
    // ones that nodes prepare their entries in.
    ActionManager* actions = director->getActionManager();
    Scheduler* scheduler = director->getScheduler();
    std::vector<Node*> nodes;
    std::vector<Action*> kept;
    for (int i = 0; i < 30; ++i) {
        nodes.push_back(Node::create());
        nodes.back()->retain();
        kept.push_back(Sequence::create(DelayTime::create(0.05f), MoveBy::create(0.05f, Vec2(1, 0))));
        // The manager lets go of an action that has ended, so the test's reference is what keeps
        // it for the next round.
        kept.back()->retain();
    }
    long updates = 0;
    AutoreleasePool::getInstance().clear();

    const float dt = 1.0f / 60;
    long allocationsBefore = alloc_count::allocations();
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            actions->addAction(kept[i], nodes[i], false);
            scheduler->scheduleUpdate(nodes[i], int(i % 3), false, [&updates](float) { ++updates; });
        }
        // Each sequence lasts 0.05 + 0.05 = 0.1 s, about 6 frames, so 10 are enough for it to end.
        for (int step = 0; step < 10; ++step) scheduler->update(dt);  // the actions end on their own
        EXPECT_EQ(actions->getNumberOfRunningActions(), 0);
        // Takes away the last update of each node, so the next round starts from nodes that have
        // lost both their action and their update.
        for (Node* node : nodes) scheduler->unscheduleUpdate(node);
    }
    long allocated = alloc_count::allocations() - allocationsBefore;
    EXPECT_EQ(allocated, 0);
    // Three rounds of 10 frames on 30 nodes make 900 updates. The position adds up too: each round
    // moves a node by 1 from where it stood, so a restarted action must begin afresh.
    EXPECT_EQ(updates, 3 * 10 * 30);
    EXPECT_FLOAT_EQ(nodes[0]->getPosition().x, 3);

    for (Action* action : kept) action->release();
    for (Node* node : nodes) node->release();
}

}  // namespace
