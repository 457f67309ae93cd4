// A new guest's head: every built-in head turns up over a run of seeds, the same seed gives the same
// head, launches without a seed do not all give one head, and making a guest moves neither the C
// library's generator (the death's shake) nor the round's.
#include "sns/GuestHead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "desktop/app_boot.h"
#include "engine/base/ref.h"
#include "game/GameRandom.h"
#include "sns/CUser.h"

namespace {

int newGuestHead() {
    CUser* user = CUser::create();
    user->headId = -1;
    user->initZUNOData("Ann");
    int head = user->headId;
    engine::AutoreleasePool::getInstance().clear();
    return head;
}

class GuestHeadTest : public ::testing::Test {
protected:
    void TearDown() override { guesthead::reseed(std::nullopt); }
};

TEST_F(GuestHeadTest, InjectedSeedsGiveEveryHeadAndRepeatExactly) {
    std::set<int> heads;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        guesthead::reseed(seed);
        int head = newGuestHead();
        ASSERT_GE(head, 0) << seed;
        ASSERT_LT(head, CUser::kHeads) << seed;
        heads.insert(head);
        guesthead::reseed(seed);
        EXPECT_EQ(newGuestHead(), head) << "seed " << seed << " gives one head";
    }
    EXPECT_EQ(heads.size(), size_t(CUser::kHeads));

    // Within one launch the guests go on drawing: a player who starts over need not keep the head.
    guesthead::reseed(5);
    std::set<int> oneLaunch;
    for (int i = 0; i < 100; ++i) oneLaunch.insert(newGuestHead());
    EXPECT_EQ(oneLaunch.size(), size_t(CUser::kHeads));
}

TEST_F(GuestHeadTest, LaunchesWithoutASeedDoNotAllGiveTheSameHead) {
    std::set<int> heads;
    for (int launch = 0; launch < 40; ++launch) {
        guesthead::reseed(std::nullopt);
        heads.insert(newGuestHead());
    }
    // 40 launches giving one head by chance: 12^-39.
    EXPECT_GT(heads.size(), 1u);
}

TEST_F(GuestHeadTest, MakingAGuestLeavesTheRoundsGeneratorsAlone) {
    auto roundDraws = [](uint64_t seed, bool guest) {
        // As a seeded launch starts: the boot seeds the C generator and the head's; the round seeds
        // its own later.
        std::string data = (std::filesystem::temp_directory_path() / "wh-guest-head").string();
        EXPECT_TRUE(runner::bootEngine(WALLHOPPERS_RESOURCES_DIR, data, seed));
        if (guest) newGuestHead();
        GameRandom round;
        round.seedFromClock();
        std::vector<long> draws;
        for (int i = 0; i < 8; ++i) draws.push_back(lrand48());
        for (int i = 0; i < 8; ++i) draws.push_back(round.next());
        GameRandom::setSeedOverride(std::nullopt);
        std::filesystem::remove_all(data);
        return draws;
    };
    for (uint64_t seed : {3u, 99u, 12345u}) {
        EXPECT_EQ(roundDraws(seed, true), roundDraws(seed, false)) << seed;
    }
}

}  // namespace
