// On which step of 1/60 s timed actions reach their end: single actions, hand-overs in sequences,
// spawns, repeats, eases, call-backs after delays, and custom interval actions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/actions/composite_actions.h"
#include "engine/actions/ease_actions.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/transform_actions.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/sched/main_thread_queue.h"
#include "engine/sched/scheduler.h"
#include "tests/engine/actions/action_test_support.h"

namespace {

using namespace engine;
using action_test::TimeRecorder;

// The two steps are separate because an action can outlast its movement: in the spawn row the move
// ends on step 12, but the delay beside it keeps the action running until step 30.
struct TimingCase {
    const char* name;
    // A factory and not an action, because the table is built before any test's scene is running.
    // The action is made inside the test that runs it.
    std::function<Action*()> make;
    Vec2 end;       // where the node ends up, exactly
    int reachStep;  // first step on which it is there
    int doneStep;   // step after which the action has left the node
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class ActionTiming : public action_test::RunningScene, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ActionTiming, ReachesItsEndOnTheExpectedStep) {
    const TimingCase& c = GetParam();
    Node* node = addNode();
    node->runAction(c.make());
    // Zero means that it has not happened yet, which is unambiguous because steps count from 1.
    int reached = 0, done = 0;
    // The five spare steps let an action that ends late report its real step in the failure
    // message instead of 0.
    for (int step = 1; step <= c.doneStep + 5 && !done; ++step) {
        frames(1);
        // Compares exactly and keeps only the first match, so a position that is merely close to
        // the end doesn't count as reached.
        if (!reached && node->getPosition() == c.end) reached = step;
        // Looked at after the position in the same pass, so an action may reach its end and leave
        // the node on one and the same step.
        if (node->getNumberOfRunningActions() == 0) done = step;
    }
    EXPECT_EQ(reached, c.reachStep);
    EXPECT_EQ(done, c.doneStep);
    // Checked again after the action has gone, in case the node moved away after first reaching
    // the end.
    EXPECT_EQ(node->getPosition(), c.end);
}

FiniteTimeAction* moveTo(float d, float x, float y) { return MoveTo::create(d, Vec2(x, y)); }
// Moves relative to where the node is when the move begins, so two of them in a sequence add up.
FiniteTimeAction* moveBy(float d, float x, float y) { return MoveBy::create(d, Vec2(x, y)); }

// The expected steps are the seconds times 60: 0.3 s gives 18, 0.5 s gives 30 and 1.2 s gives 72.
// Members of a sequence add their steps without any extra step at the hand-over, so two moves of
// 0.3 s end on 36.
INSTANTIATE_TEST_SUITE_P(
    Table, ActionTiming,
    ::testing::Values(TimingCase{"MoveToOnStep18", [] { return moveTo(0.3f, 100, 50); }, {100, 50}, 18, 18},
                      TimingCase{"TwoMovesInSequenceOnStep36",
                                 [] { return Sequence::create(moveTo(0.3f, 100, 0), moveTo(0.3f, 100, 100)); },
                                 {100, 100},
                                 36,
                                 36},
                      TimingCase{"StackedMoveBysInSequence",
                                 [] { return Sequence::create(moveBy(0.3f, 10, 0), moveBy(0.3f, 0, 10)); },
                                 {10, 10},
                                 36,
                                 36},
                      // 0.5 s, then three bounces of 1/12 s each; on step 30 the first bounce already has that step's
                      // overflow, so the node is at the drop's end only approximately until step 45.
                      TimingCase{"DropWithBounces",
                                 [] {
                                     // The drop takes 30 steps and each bounce 5, which makes 30 +
                                     // 3 x 5 = 45. The last bounce ends at the same height as the
                                     // drop.
                                     return Sequence::create(moveTo(0.5f, 0, -118), moveTo(1.0f / 12, 0, -38),
                                                             moveTo(1.0f / 12, 0, -83), moveTo(1.0f / 12, 0, -118));
                                 },
                                 {0, -118},
                                 45,
                                 45},
                      TimingCase{"SpawnLastsAsLongAsItsLongestMember",
                                 [] { return Spawn::create(moveBy(0.2f, 10, 0), DelayTime::create(0.5f)); },
                                 {10, 0},
                                 12,
                                 30},
                      TimingCase{"RepeatOfMoves", [] { return Repeat::create(moveBy(0.1f, 1, 0), 3); }, {3, 0}, 18, 18},
                      TimingCase{"EasedMoveKeepsItsDuration",
                                 [] {
                                     // The ease changes the speed along the way but not the
                                     // length: one second is still 60 steps.
                                     return EaseSineOut::create(MoveTo::create(1.0f, {60, 0}));
                                 },
                                 {60, 0},
                                 60,
                                 60},
                      TimingCase{"PlaceAfterDelayOnStep72",
                                 [] {
                                     // The instant action adds no step of its own. It is applied
                                     // on step 72, the step on which the delay runs out.
                                     return Sequence::create(DelayTime::create(1.2f), Place::create({7, 7}));
                                 },
                                 {7, 7},
                                 72,
                                 72},
                      TimingCase{"InstantOnFirstStep",
                                 [] {
                                     // With no duration to wait for, the action is applied and
                                     // removed within the first step.
                                     return Place::create({3, 4});
                                 },
                                 {3, 4},
                                 1,
                                 1},
                      TimingCase{"SequenceOfInstantsOnFirstStep",
                                 [] {
                                     // Both places are applied in one step, so after the frame
                                     // only the second is seen. The closing nullptr is optional,
                                     // as the other sequences here do without it.
                                     return Sequence::create(Place::create({1, 1}), Place::create({2, 2}), nullptr);
                                 },
                                 {2, 2},
                                 1,
                                 1},
                      TimingCase{"ZeroLengthMove", [] { return moveTo(0, 5, 5); }, {5, 5}, 1, 1}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

using IntervalTiming = action_test::RunningScene;

TEST_F(IntervalTiming, CallbackAfterADelayFiresOnceOnTheStepItIsReached) {
    Node* node = addNode();
    int calls = 0;
    node->runAction(Sequence::create(DelayTime::create(1.2f), CallFunc::create([&] { ++calls; })));
    // 71 steps are about 1.183 s, just short of the delay. Step 72 reaches 1.2 s.
    frames(71);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    // Another second of steps, to show that the call-back is not made again.
    frames(60);
    EXPECT_EQ(calls, 1);
}

TEST_F(IntervalTiming, CallbacksBetweenMovesFireWhenTheirTurnComes) {
    Node* node = addNode();
    std::vector<int> firedAt;
    int step = 0;
    // The call-backs read the step when they fire, not when the sequence is built, because they
    // capture it by reference.
    node->runAction(Sequence::create(CallFunc::create([&] { firedAt.push_back(step); }), moveTo(0.3f, 10, 0),
                                     CallFunc::create([&] { firedAt.push_back(step); }), moveTo(0.3f, 20, 0),
                                     CallFunc::create([&] { firedAt.push_back(step); })));
    // Uses the captured variable as the loop counter, so the call-backs see the number of the step
    // being run.
    for (step = 1; step <= 40; ++step) frames(1);
    // The first call-back fires on step 1 and takes no time from the move after it, which still
    // ends on step 18. The last one shares step 36 with the end of the second move.
    EXPECT_EQ(firedAt, (std::vector<int>{1, 18, 36}));
}

TEST_F(IntervalTiming, SequenceHandsTheOverflowOfAStepToTheNextMember) {
    // With quarter-second steps the first 0.3 s move ends 0.2 s into the second step; the second move
    // must get those 0.2 s in that same step.
    Node* node = addNode();
    // Each move covers 300 in 0.3 s, or 1000 a second. After 0.25 s the node is at 250, and after
    // 0.5 s at 300 + 200 = 500. If the overflow were lost, it would stand at 300 after the second
    // step.
    node->runAction(Sequence::create(moveBy(0.3f, 300, 0), moveBy(0.3f, 300, 0)));
    frames(1, 0.25f);
    EXPECT_NEAR(node->getPositionX(), 250, 1e-3);
    frames(1, 0.25f);
    EXPECT_NEAR(node->getPositionX(), 500, 1e-3);
    frames(1, 0.25f);
    // 0.75 s is past the total of 0.6 s. The end is compared exactly, as the last step must land
    // on the target and not beyond it.
    EXPECT_EQ(node->getPositionX(), 600);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(IntervalTiming, StepsAShadeShortOfTheDurationStillEndOnTime) {
    // 18 of these make 0.2999988 s and 72 make 1.1999952 s: short, but within the epsilon.
    constexpr float kShortStep = 0.0166666f;
    Node* node = addNode();
    int calls = 0;
    node->runAction(MoveTo::create(0.3f, Vec2(10, 0)));
    node->runAction(Sequence::create(DelayTime::create(1.2f), CallFunc::create([&] { ++calls; })));
    frames(17, kShortStep);
    // The tolerance must not work the other way either: one step before its time, the move is not
    // yet at its end.
    EXPECT_NE(node->getPosition(), Vec2(10, 0));
    frames(1, kShortStep);
    EXPECT_EQ(node->getPosition(), Vec2(10, 0));
    // 18 steps have already run, so this brings the total to 71, one short of the delay's end.
    frames(71 - 18, kShortStep);
    EXPECT_EQ(calls, 0);
    frames(1, kShortStep);
    EXPECT_EQ(calls, 1);
}

TEST_F(IntervalTiming, LongRunsOfStepsDoNotDrift) {
    // Three minutes of 0.3 s loops: every loop's call-back still lands on its own step.
    Node* node = addNode();
    int calls = 0;
    // The loops run within one Repeat, so any rounding error left by a loop would be carried into
    // the next. 600 loops of 18 steps make 10,800 steps.
    node->runAction(Repeat::create(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] { ++calls; })), 600));
    // One step short of the end, where 599 loops are complete. Drift of a single step in either
    // direction would fail one of the two checks.
    frames(18 * 600 - 1);
    EXPECT_EQ(calls, 599);
    frames(1);
    EXPECT_EQ(calls, 600);
}

TEST_F(IntervalTiming, CustomIntervalActionGetsNormalisedTimeEndingAtExactlyOne) {
    TimeRecorder::Log log;
    Node* node = addNode();
    node->runAction(TimeRecorder::create(0.3f, &log));
    // Seven steps more than the action needs, so an update after its end would add to the 18
    // recorded times.
    frames(25);
    // Stops the test here on failure, because reading the last element below needs a list that
    // isn't empty.
    ASSERT_EQ(log.times.size(), 18u);
    // Leaves out the last time, which is checked exactly below, and keeps the look at the
    // following element within the list.
    for (size_t k = 0; k + 1 < log.times.size(); ++k) {
        // The index counts from 0 but steps from 1, so the first time recorded is 1/18 and not 0.
        EXPECT_NEAR(log.times[k], (k + 1) / 18.0, 1e-5) << "step " << k + 1;
        EXPECT_LT(log.times[k], log.times[k + 1]);
    }
    // Compared without a tolerance: an action that sets its final state from this value must be
    // given exactly 1.
    EXPECT_EQ(log.times.back(), 1.0f);
    EXPECT_EQ(log.starts, 1);
    EXPECT_EQ(log.stops, 1);
}

TEST_F(IntervalTiming, EaseBendsTheTimeItsInnerActionSeesButEndsAtOne) {
    TimeRecorder::Log log;
    Node* node = addNode();
    node->runAction(EaseSineOut::create(TimeRecorder::create(0.3f, &log)));
    frames(20);
    ASSERT_EQ(log.times.size(), 18u);
    for (size_t k = 0; k + 1 < log.times.size(); ++k) {
        // For example, at step 9 half of the time has passed and the inner action sees sin(pi/4),
        // about 0.707.
        EXPECT_NEAR(log.times[k], std::sin((k + 1) / 18.0 * M_PI / 2), 1e-5);
    }
    EXPECT_EQ(log.times.back(), 1.0f);
    // The end must reach the wrapped action too, and only once.
    EXPECT_EQ(log.stops, 1);
}

struct EaseCase {
    const char* name;
    // Takes the inner action, so that each row can also bind its own rate.
    std::function<ActionEase*(ActionInterval*)> make;
    // The normalised time, from 0 to 1, at which the curve is sampled.
    float at;
    double expected;
};

void PrintTo(const EaseCase& c, std::ostream* out) { *out << c.name; }

// Needs no scene, because the curve is called directly and no action is run on a node.
class EaseCurve : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurve, HasItsShapeAndMeetsZeroAndOne) {
    const EaseCase& c = GetParam();
    // The delay is only there because an ease has to wrap an interval action. Its length plays no
    // part in the result.
    ActionEase* ease = c.make(DelayTime::create(1));
    EXPECT_NEAR(ease->ease(c.at), c.expected, 1e-5);
    // Every curve has to start at 0 and end at 1, even those that leave this range in between, or
    // the eased action would jump at its start or miss its end.
    EXPECT_NEAR(ease->ease(0), 0, 1e-6);
    EXPECT_NEAR(ease->ease(1), 1, 1e-6);
    // No frames run in this test, so it empties the pool itself. This comes last because the ease
    // must not be used afterwards.
    engine::AutoreleasePool::getInstance().clear();
}

INSTANTIATE_TEST_SUITE_P(
    Table, EaseCurve,
    ::testing::Values(
        EaseCase{"SineOut", [](ActionInterval* a) { return EaseSineOut::create(a); }, 0.5f, std::sqrt(0.5)},
        EaseCase{"SineIn", [](ActionInterval* a) { return EaseSineIn::create(a); }, 0.5f, 1 - std::sqrt(0.5)},
        EaseCase{"SineInOut", [](ActionInterval* a) { return EaseSineInOut::create(a); }, 0.25f,
                 (1 - std::sqrt(0.5)) / 2},
        EaseCase{"BackOutOvershoots", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.5f, 1.0876975},
        EaseCase{"BackInDips", [](ActionInterval* a) { return EaseBackIn::create(a); }, 0.5f, -0.0876975},
        EaseCase{"BounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, 0.5f, 0.765625},
        EaseCase{"ElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); }, 0.5f, 1.015625},
        EaseCase{"InRate2", [](ActionInterval* a) { return EaseIn::create(a, 2); }, 0.5f, 0.25},
        EaseCase{"OutRate2", [](ActionInterval* a) { return EaseOut::create(a, 2); }, 0.5f, std::sqrt(0.5)},
        EaseCase{"InOutRate2", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.25f, 0.125}),
    [](const ::testing::TestParamInfo<EaseCase>& info) { return std::string(info.param.name); });

// Wherever in a step an action is started, its first time step is the next step's: a 0.5 s delay
// started at step N ends exactly at step N + 30, and a 0.3 s recorder has seen no time at step N.
struct StartCase {
    const char* name;
    // Arranges for start() to run during the next frame, from one kind of caller.
    std::function<void(Node* node, std::function<void()> start)> arrange;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartedDuringAStep : public action_test::RunningScene, public ::testing::WithParamInterface<StartCase> {};

// The row decides who calls the start; the test only notes the step on which it happened. Two
// actions are then watched: a delay that shows the step of the end, and a recorder that shows
// whether any time was passed on.
TEST_P(StartedDuringAStep, FirstAdvancesOnTheNextStep) {
    Node* node = addNode();
    TimeRecorder::Log log;
    int step = 0, startedAt = 0, endedAt = 0;
    GetParam().arrange(node, [&] {
        startedAt = step;
        node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { endedAt = step; })));
        node->runAction(TimeRecorder::create(0.3f, &log));
    });
    for (step = 1; step <= 40; ++step) {
        frames(1);
        // Looked at right after the frame that ran the start. Had the recorder been advanced in
        // that frame, it would already hold 1/18.
        if (step == startedAt) {
            EXPECT_TRUE(log.times.empty()) << "advanced on the step it was started";
        }
    }
    // Guards the check in the loop: had the start never run, startedAt would still be 0, no step
    // would match it and that check would be skipped unnoticed.
    ASSERT_EQ(startedAt, 1);
    // The delay gets its 30 steps from step 2 to step 31. If it had also advanced on step 1, it
    // would end on step 30.
    EXPECT_EQ(endedAt, startedAt + 30);
    // The recorder runs from step 2 to step 19, well within the 40 steps of the loop.
    EXPECT_EQ(log.times.size(), 18u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartedDuringAStep,
    ::testing::Values(StartCase{"FromATouchHandler",
                                [](Node* node, std::function<void()> start) {
                                    // The handler returns false to decline the touch. The start
                                    // has already run by then, and no later part of the touch is
                                    // needed.
                                    auto* listener = EventListenerTouchOneByOne::create();
                                    listener->onTouchBegan = [start](Touch*, Event*) {
                                        start();
                                        return false;
                                    };
                                    auto* events = Director::getInstance()->getEventDispatcher();
                                    events->addEventListenerWithSceneGraphPriority(listener, node);
                                    // Only queued here, so the handler runs when the next frame
                                    // delivers it and not during the arranging.
                                    events->queueTouchBegan(0, Vec2(1, 1));
                                }},
                      StartCase{"FromAnUpdate",
                                [](Node* node, std::function<void()> start) {
                                    Director::getInstance()->getScheduler()->scheduleUpdate(
                                        node, 0, false, [node, start](float) {
                                            // Ends the update on its first call. Otherwise every
                                            // step would start two more actions and overwrite
                                            // startedAt.
                                            Director::getInstance()->getScheduler()->unscheduleUpdate(node);
                                            start();
                                        });
                                }},
                      // A removal in the same step, after the start (a node that starts a label's rise and then
                      // cleans up one of its children), leaves the new actions waiting all the same.
                      StartCase{"FromAnUpdateThatThenCleansUpAChild",
                                [](Node* node, std::function<void()> start) {
                                    Node* child = Node::create();
                                    node->addChild(child);
                                    // Gives the child an action that never ends by itself, so the
                                    // later clean-up has a running action to remove.
                                    child->runAction(RepeatForever::create(DelayTime::create(1)));
                                    Director::getInstance()->getScheduler()->scheduleUpdate(
                                        node, 0, false, [node, child, start](float) {
                                            Director::getInstance()->getScheduler()->unscheduleUpdate(node);
                                            start();
                                            // Has to follow the start: the case is about a removal
                                            // that happens while the new actions are already
                                            // waiting.
                                            child->removeFromParentAndCleanup(true);
                                        });
                                }},
                      StartCase{"FromATimer",
                                [](Node* node, std::function<void()> start) {
                                    // With a delay of 0 the timer is due on the very next frame,
                                    // so this start also falls on step 1.
                                    node->scheduleOnce([start](float) { start(); }, 0, "start");
                                }},
                      StartCase{
                          "FromAnotherActionsCallback",
                          [](Node* node, std::function<void()> start) { node->runAction(CallFunc::create(start)); }},
                      StartCase{"FromAPostedFunction",
                                [](Node*, std::function<void()> start) { Director::getMainThreadQueue().post(start); }},
                      // The app comes back to the foreground through the queue: the step that runs that function
                      // is the start's step.
                      StartCase{"FromAPostedFunctionThatResumesTheLoop",
                                [](Node*, std::function<void()> start) {
                                    // Stops the loop before the first frame. The start on step 1
                                    // therefore shows that posted functions run even while the
                                    // loop is stopped.
                                    Director::getInstance()->stopAnimation();
                                    Director::getMainThreadQueue().post([start] {
                                        // Resumes first and starts the actions second, both within
                                        // one posted function and so within one step.
                                        Director::getInstance()->startAnimation();
                                        start();
                                    });
                                }}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A posted function that stops the loop (the app going to the background) ends that step before its
// actions: the step's hold on new actions must end with it, or an action started while the loop is
// stopped would miss the first step after the loop resumes.
using StoppedLoop = action_test::RunningScene;

TEST_F(StoppedLoop, AnActionStartedWhileTheLoopIsStoppedAdvancesOnTheFirstStepAfterIt) {
    Node* node = addNode();
    Director::getMainThreadQueue().post([] { Director::getInstance()->stopAnimation(); });
    // Runs the posted function, so the loop stops in the middle of this step and not between two
    // steps.
    frames(1);
    ASSERT_FALSE(Director::getInstance()->isAnimating());
    TimeRecorder::Log log;
    // Added while the loop stands still, after the step that was cut short.
    node->runAction(TimeRecorder::create(0.3f, &log));
    frames(2);  // stopped: no time passes
    EXPECT_TRUE(log.times.empty());
    Director::getInstance()->startAnimation();
    frames(1);
    // Exactly one time: none would mean that the action was still held back, and more would mean
    // that the stopped frames had counted.
    EXPECT_EQ(log.times.size(), 1u);
}

}  // namespace
