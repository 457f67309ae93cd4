// Scheduler: order within a frame, changes made by callbacks during the walk, pausing, keys, time
// scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sched/scheduler.h"

namespace {

using engine::Scheduler;

constexpr float kStep = 1.0f / 60.0f;

// Tests register callbacks that append their names to calls_, drive the scheduler by hand through
// frames(), then compare the recorded order. No real clock is involved, so the results depend only
// on the number of steps.
class SchedulerTest : public ::testing::Test {
protected:
    // Distinct addresses to use as targets.
    int a_ = 0, b_ = 0, c_ = 0;
    Scheduler scheduler_;
    std::vector<std::string> calls_;

    // The callback keeps its own copy of the name but refers to the fixture through `this`, so it
    // must not run after the fixture is gone.
    Scheduler::Callback record(const std::string& name) {
        return [this, name](float) { calls_.push_back(name); };
    }
    // Interval 0 makes the timer due on every frame, which leaves order as the only thing under
    // test.
    void every(void* target, const std::string& key, Scheduler::Callback callback) {
        scheduler_.schedule(std::move(callback), target, 0, false, key);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) scheduler_.update(kStep);
    }
};

TEST_F(SchedulerTest, RunsUpdatesByPriorityThenTimersThenSystemCallbacks) {
    // Registered before any update yet expected after all of them: the kind of entry and its
    // priority decide the order, and registration order only breaks ties.
    every(&a_, "timer-a", record("timer-a"));
    scheduler_.scheduleUpdate(&c_, Scheduler::kPrioritySystem, false, record("actions"));
    scheduler_.scheduleUpdate(&a_, 5, false, record("update-a5"));
    scheduler_.scheduleUpdate(&b_, -1, false, record("update-b-1"));
    every(&b_, "timer-b", record("timer-b"));
    int d = 0;
    scheduler_.scheduleUpdate(&d, 5, false, record("update-d5"));  // same priority: after a

    frames(1);
    EXPECT_EQ(calls_,
              (std::vector<std::string>{"update-b-1", "update-a5", "update-d5", "timer-a", "timer-b", "actions"}));
}

TEST_F(SchedulerTest, ACallbackThatUnschedulesItselfIsNotCalledAgain) {
    int calls = 0;
    every(&a_, "once", [&](float) {
        ++calls;
        scheduler_.unschedule("once", &a_);
    });
    scheduler_.scheduleUpdate(&b_, 0, false, [&](float) {
        ++calls;
        scheduler_.unscheduleUpdate(&b_);
    });
    frames(3);
    // One call from the timer and one from the update, although three frames ran.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(scheduler_.isScheduled("once", &a_));
    EXPECT_FALSE(scheduler_.isUpdateScheduled(&b_));
}

TEST_F(SchedulerTest, EntriesUnscheduledEarlierInTheWalkAreSkippedTheSameFrame) {
    // a's update removes everything of b and c, which come later in the same frame.
    scheduler_.scheduleUpdate(&a_, 0, false, [&](float) {
        calls_.push_back("a");
        scheduler_.unscheduleAllForTarget(&b_);
        scheduler_.unschedule("c", &c_);
    });
    scheduler_.scheduleUpdate(&b_, 1, false, record("b-update"));
    every(&b_, "b", record("b-timer"));
    every(&c_, "c", record("c-timer"));
    every(&c_, "c2", record("c2-timer"));
    frames(2);
    // Removing by key leaves c's other timer alone. The second frame repeats both removals with
    // nothing left to remove, which must be harmless.
    EXPECT_EQ(calls_, (std::vector<std::string>{"a", "c2-timer", "a", "c2-timer"}));
}

TEST_F(SchedulerTest, EntriesAddedDuringTheWalkStartOnTheNextFrame) {
    every(&a_, "spawner", [&](float) {
        calls_.push_back("spawner");
        // Without this check the second frame would replace "late" while the walk is under way.
        if (!scheduler_.isScheduled("late", &b_)) {
            every(&b_, "late", record("late-timer"));
            scheduler_.scheduleUpdate(&b_, -100, false, record("late-update"));
            // A new entry counts as scheduled at once, even though its first call waits for the
            // next frame.
            EXPECT_TRUE(scheduler_.isScheduled("late", &b_));
            EXPECT_TRUE(scheduler_.isUpdateScheduled(&b_));
        }
    });
    frames(2);
    // On the second frame the new update leads because of its priority of -100, while the new
    // timer follows the spawner, which was added before it.
    EXPECT_EQ(calls_, (std::vector<std::string>{"spawner", "late-update", "spawner", "late-timer"}));
}

class GrowingScheduler : public SchedulerTest {
protected:
    // Captures only `this`, so std::function keeps it inline, inside the scheduler's own storage:
    // growing that storage under the running call-back is what this guards against.
    void spawnMany() {
        // added_ is both the guard against a second spawn and the count of calls made by the
        // spawned entries.
        if (added_) return;
        for (int& target : targets_) {
            every(&target, "t", [this](float) { ++added_; });
            scheduler_.scheduleUpdate(&target, -1, false, [this](float) { ++added_; });
        }
        // Set to 1 after the loop, so a spawned entry that ran in the same frame would push the
        // count past 1.
        added_ = 1;
    }
    std::vector<int> targets_ = std::vector<int>(300);
    int added_ = 0;
};

TEST_F(GrowingScheduler, ACallbackCanAddManyEntriesWhileItRuns) {
    every(&a_, "spawner", [this](float) { spawnMany(); });
    // Updates run before timers, so this call does the adding and the timer's call in the same
    // frame returns early.
    scheduler_.scheduleUpdate(&b_, 0, false, [this](float) { spawnMany(); });
    frames(1);
    EXPECT_EQ(added_, 1);
    frames(1);
    // 300 targets with one timer and one update each give 600 calls on top of the initial 1.
    EXPECT_EQ(added_, 1 + 600);
}

TEST_F(SchedulerTest, ACallbackCanReplaceItsOwnKey) {
    every(&a_, "k", [&](float) {
        calls_.push_back("first");
        // This replaces the entry whose callback is still running; the replacement first runs on
        // the next frame.
        every(&a_, "k", record("second"));
    });
    frames(3);
    EXPECT_EQ(calls_, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(SchedulerTest, ReschedulingAKeyRestartsItsTiming) {
    scheduler_.schedule(record("tick"), &a_, 0.3f, false, "k");
    frames(10);
    scheduler_.schedule(record("tick"), &a_, 0.3f, false, "k");
    frames(17);
    // 27 steps have passed in total, more than the 18 needed, so a timer that had kept its first
    // 10 steps would already have fired.
    EXPECT_TRUE(calls_.empty());
    frames(1);
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(SchedulerTest, AFinishedTimerIsNoLongerScheduled) {
    // Interval 0, repeat 0 and a 0.5 s delay: a single firing on step 30, after which the entry is
    // gone within that same frame.
    scheduler_.schedule(record("once"), &a_, 0, 0, 0.5f, false, "once");
    frames(29);
    EXPECT_TRUE(scheduler_.isScheduled("once", &a_));
    frames(1);
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_FALSE(scheduler_.isScheduled("once", &a_));
}

TEST_F(SchedulerTest, APausedTargetNeitherRunsNorAccumulatesTime) {
    scheduler_.schedule(record("tick"), &a_, 0.3f, false, "k");
    scheduler_.scheduleUpdate(&a_, 0, false, record("update"));
    frames(10);
    scheduler_.pauseTarget(&a_);
    EXPECT_TRUE(scheduler_.isTargetPaused(&a_));
    // Drops the ten "update" entries recorded before the pause, so the next check sees only the
    // paused frames.
    calls_.clear();
    frames(100);
    EXPECT_TRUE(calls_.empty());
    scheduler_.resumeTarget(&a_);
    frames(7);
    // Only "tick" is counted because the resumed update records an entry on every frame as well.
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "tick"), 0);
    frames(1);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "tick"), 1);  // 10 + 8 running steps
}

TEST_F(SchedulerTest, ATargetsPausedStateOutlivesNewEntriesButNotItsLastOne) {
    every(&a_, "first", record("first"));
    scheduler_.pauseTarget(&a_);
    every(&a_, "second", record("second"));  // asks for unpaused; the target stays paused
    frames(1);
    EXPECT_TRUE(calls_.empty());

    scheduler_.unscheduleAllForTarget(&a_);
    EXPECT_FALSE(scheduler_.isTargetPaused(&a_));
    scheduler_.pauseTarget(&a_);  // no entries: nothing to pause
    // This runs although the target was just paused: a pause is not remembered for a target
    // without entries.
    every(&a_, "third", record("third"));
    frames(1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"third"}));
}

TEST_F(SchedulerTest, UnscheduleAllKeepsTheSystemCallbacks) {
    scheduler_.scheduleUpdate(&c_, Scheduler::kPrioritySystem, false, record("actions"));
    scheduler_.scheduleUpdate(&a_, 0, false, record("update"));
    every(&b_, "k", record("timer"));
    scheduler_.unscheduleAll();
    frames(1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"actions"}));
}

TEST_F(SchedulerTest, TimeScaleSlowsTimersAndScalesDt) {
    float seen = 0;
    scheduler_.scheduleUpdate(&a_, 0, false, [&](float dt) { seen = dt; });
    scheduler_.schedule(record("tick"), &b_, 0.3f, false, "k");
    scheduler_.setTimeScale(0.5f);
    // At half speed 0.3 s takes 36 real steps, so the timer is still one step short here.
    frames(35);
    EXPECT_TRUE(calls_.empty());
    frames(1);
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_FLOAT_EQ(seen, kStep / 2);
}

TEST_F(SchedulerTest, RefusesCallsWithoutCallbackOrTarget) {
    scheduler_.schedule(Scheduler::Callback(), &a_, 0, false, "k");
    scheduler_.schedule(record("x"), nullptr, 0, false, "k");
    scheduler_.scheduleUpdate(&a_, 0, false, Scheduler::Callback());
    frames(1);
    EXPECT_FALSE(scheduler_.isScheduled("k", &a_));
    EXPECT_FALSE(scheduler_.isUpdateScheduled(&a_));
    // Covers the null-target call too, whose "x" would show up here if it had been accepted.
    EXPECT_TRUE(calls_.empty());
}

}  // namespace
