// When a scheduled callback fires for a given interval, repeat count and delay, at 60 steps a second.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sched/timer.h"

namespace {

using engine::TimerClock;

constexpr float kStep = 1.0f / 60.0f;
constexpr unsigned kForever = TimerClock::kRepeatForever;

std::vector<int> firingSteps(TimerClock clock, int steps) {
    std::vector<int> fired;
    for (int i = 1; i <= steps; ++i) {
        float elapsed = 0;
        if (clock.advance(kStep, &elapsed)) fired.push_back(i);
    }
    return fired;
}

struct FiringCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    int steps;
    std::vector<int> expected;
};

void PrintTo(const FiringCase& c, std::ostream* out) { *out << c.name; }

class TimerFiring : public ::testing::TestWithParam<FiringCase> {};

TEST_P(TimerFiring, FiresOnTheExpectedSteps) {
    const FiringCase& c = GetParam();
    EXPECT_EQ(firingSteps(TimerClock(c.interval, c.repeat, c.delay), c.steps), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimerFiring,
    ::testing::Values(FiringCase{"ZeroIntervalEveryFrame", 0, kForever, 0, 5, {1, 2, 3, 4, 5}},
                      // 18 steps of 1/60 make 0.3 s up to float rounding; the epsilon makes that count.
                      FiringCase{"PointThreeOnEvery18thStep", 0.3f, kForever, 0, 60, {18, 36, 54}},
                      // 0.13 s is 7.8 steps: the carried remainder makes one gap of 7 steps in five.
                      FiringCase{"RemainderCarriesOver", 0.13f, kForever, 0, 40, {8, 16, 24, 32, 39}},
                      FiringCase{"RepeatCountsExtraFirings", 0.3f, 1, 0, 90, {18, 36}},
                      FiringCase{"DelayThenInterval", 0.5f, 2, 1.0f, 200, {60, 90, 120}},
                      FiringCase{"OnceAfterDelay", 0, 0, 0.3f, 60, {18}},
                      FiringCase{"DelayThenEveryFrame", 0, 3, 0.5f, 40, {30, 31, 32, 33}}),
    [](const ::testing::TestParamInfo<FiringCase>& info) { return std::string(info.param.name); });

TEST(TimerClock, KeepsItsAverageRateOverLongRuns) {
    // Resetting to zero after each firing would give 600 / 8 = 75.
    EXPECT_EQ(firingSteps(TimerClock(0.13f, kForever, 0), 600).size(), 76u);
    EXPECT_EQ(firingSteps(TimerClock(0.3f, kForever, 0), 60 * 60).size(), 200u);
}

TEST(TimerClock, StepsAShadeShortOfTheIntervalStillFireOnTime) {
    TimerClock clock(0.3f, kForever, 0);
    float elapsed = 0;
    std::vector<int> fired;
    for (int i = 1; i <= 54; ++i) {
        if (clock.advance(0.0166666f, &elapsed)) fired.push_back(i);
    }
    EXPECT_EQ(fired, (std::vector<int>{18, 36, 54}));
}

TEST(TimerClock, PassesTheTimeSinceThePreviousFiring) {
    TimerClock clock(0.3f, kForever, 0);
    float elapsed = 0;
    for (int i = 0; i < 17; ++i) ASSERT_FALSE(clock.advance(kStep, &elapsed));
    ASSERT_TRUE(clock.advance(kStep, &elapsed));
    EXPECT_NEAR(elapsed, 0.3f, 1e-5);
}

TEST(TimerClock, ALongFrameFiresOnceInsteadOfABurst) {
    TimerClock clock(0.3f, kForever, 0);
    float elapsed = 0;
    int fired = 0;
    for (int i = 0; i < 3; ++i) fired += clock.advance(1.0f, &elapsed) ? 1 : 0;
    EXPECT_EQ(fired, 3);
    // The backlog was dropped: the next firing is at most one interval away.
    int steps = 0;
    while (!clock.advance(kStep, &elapsed)) ++steps;
    EXPECT_LT(steps, 18);
}

TEST(TimerClock, FinishesAfterItsLastRepeat) {
    TimerClock clock(0, 1, 0);
    float elapsed = 0;
    EXPECT_TRUE(clock.advance(kStep, &elapsed));
    EXPECT_FALSE(clock.finished());
    EXPECT_TRUE(clock.advance(kStep, &elapsed));
    EXPECT_TRUE(clock.finished());
    EXPECT_FALSE(clock.advance(kStep, &elapsed));
}

}  // namespace
