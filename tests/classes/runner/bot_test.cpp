// The bot as a guard: on a few seeds every mode must start, spawn and be played for a while; a mode
// that cannot be played at all, or a round whose shaft stays empty, fails here. Its rounds, saved
// with --bot-record, play back with --replay to the same end state and the same death. The bot's
// own play is held to what made its figures mean something: seeds that open their rounds apart, and
// dark rounds that get past the first wall pieces.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/bot.h"
#include "engine/base/log.h"
#include "game/HelloWorld.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// Standard output of a command; its exit status in *status.
std::string output(const std::string& command, int* status) {
    FILE* pipe = popen(("ASAN_OPTIONS=detect_leaks=0 " + command).c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

TEST(BotTest, EveryModeIsPlayableAndEachRoundReplaysToTheSameDeath) {
    std::string pattern = (fs::temp_directory_path() / "wh-bot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    fs::path replays = dir / "replays";
    int status = -1;
    std::string out = output(std::string(WALLHOPPERS_EXE) + " --bot --bot-seeds 2 --seed 2 --bot-record " +
                                 replays.string() + " 2>/dev/null",
                             &status);
    ASSERT_EQ(status, 0) << out;

    auto rows = csvRows(out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"seed", "mode", "metres", "height", "steps", "cause", "most_objects",
                                                 "state_hash"}));
    // What the game can report in each mode: the chaser only follows classic rounds, and only the
    // scrolling modes end at the bottom of the screen.
    const std::map<std::string, std::set<std::string>> causes = {
        {"classic", {"chaser", "spike", "vine", "bee", "time"}},
        {"advance", {"fall", "spike", "vine", "bee", "time"}},
        {"exploration", {"fall", "spike", "vine", "bee", "time"}}};
    std::map<std::string, int> roundsPerMode;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 8u) << "row " << i;
        SCOPED_TRACE("seed " + r[0] + " mode " + r[1]);
        ++roundsPerMode[r[1]];
        ASSERT_EQ(causes.count(r[1]), 1u);
        EXPECT_EQ(causes.at(r[1]).count(r[5]), 1u) << r[5];
        EXPECT_GT(std::atoi(r[6].c_str()), 10) << "the shaft stayed empty";
        // A second of play and a few hundred points climbed: more than a round that dies at once.
        EXPECT_GT(std::atoi(r[4].c_str()), 60);
        EXPECT_GT(std::atoi(r[3].c_str()), 300);

        fs::path replay = replays / (r[0] + "-" + r[1] + ".replay");
        ASSERT_TRUE(fs::exists(replay)) << replay;
        std::string played = output(
            std::string(WALLHOPPERS_EXE) + " --headless --replay " + replay.string() + " --state-hash 2>&1", &status);
        ASSERT_EQ(status, 0) << played;
        EXPECT_NE(played.find("state-hash: " + r[7] + "\n"), std::string::npos) << played;
        // A round still alive at the limit has no death to show.
        bool died = r[5] != "time";
        EXPECT_EQ(played.find("death: " + r[5] + "\n") != std::string::npos, died) << played;
    }
    EXPECT_EQ(roundsPerMode, (std::map<std::string, int>{{"classic", 2}, {"advance", 2}, {"exploration", 2}}));
    fs::remove_all(dir);
}

// A round of the bot from a launch of its own, as --bot plays it.
struct BotRoundFixture : ::testing::Test {
    // A directory of this test's own: CTest runs the tests of this fixture side by side.
    fs::path data;
    void SetUp() override {
        engine::setLogToStderr(false);
        std::string pattern = (fs::temp_directory_path() / "wh-bot-round-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        data = pattern;
    }
    void TearDown() override { fs::remove_all(data); }
    std::unique_ptr<runner::BotSession> launch(uint64_t seed, int mode) {
        fs::remove_all(data);
        return std::make_unique<runner::BotSession>(WALLHOPPERS_RESOURCES_DIR, data.string(), seed, mode);
    }
};

// Opened at one moment, every seed's round began with the bird at one place, and the seeds sharing
// their first wall pieces (half of them) played the same round to the same death.
TEST_F(BotRoundFixture, EachSeedOpensItsRoundWithTheBirdAtAPlaceOfItsOwn) {
    for (int mode : {1, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::set<int> places;
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            auto session = launch(seed, mode);
            ASSERT_TRUE(session->start());
            places.insert(static_cast<int>(session->game()->getBirdPos().x));
        }
        EXPECT_GE(places.size(), 6u);
    }
}

// In the dark, turning at a wall takes the light off the spikes just seen above it; a bot that
// forgot them flew into them at the first wall pieces (about 4 m) in most rounds.
TEST_F(BotRoundFixture, DarkRoundsClimbPastTheFirstWallPieces) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto session = launch(seed, 3);
        ASSERT_TRUE(session->start());
        HelloWorld* game = session->game();
        for (int step = 0; step < 3000 && !game->isOver && game->climbHeight < 1600; ++step) session->step();
        EXPECT_GE(game->climbHeight, 1600) << "ended at " << game->climbHeight;
    }
}

TEST(BotTest, RecordingNeedsTheBot) {
    int status = -1;
    std::string out = output(std::string(WALLHOPPERS_EXE) + " --headless --bot-record /tmp 2>&1", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("--bot-record needs --bot"), std::string::npos) << out;
}

}  // namespace
