// Replays: a recorded run played back gives the same end state, a changed touch a different one,
// the file keeps every value exactly, and damaged, hostile or later-version files are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "desktop/replay_file.h"
#include "engine/base/ref.h"
#include "sns/CUser.h"
#include "sns/UserCache.h"

namespace fs = std::filesystem;

namespace {

// What one call of game() leaves behind. The status stays -1 unless the shell that ran the game
// exited normally, so a check against 0 also fails when nothing ran.
struct GameRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// A file that cannot be opened reads as an empty string, with no error of its own.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "wh-replay-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern holds the real
        // directory only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The arguments reach the shell unquoted: it splits them at spaces, so paths put into them
    // must contain none. Each call overwrites the files out and err, which is why their contents
    // are copied into the result before returning. Leak detection is off so that a leak report
    // from a sanitizer build cannot change the exit status.
    GameRun game(const std::string& args) {
        std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + WALLHOPPERS_EXE + " --headless " + args +
                              " >" + (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
        GameRun run;
        int raw = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, so it has to be decoded first.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = readFile(dir_ / "out");
        run.err = readFile(dir_ / "err");
        return run;
    }

    // The hash line of a run, or "" when it printed none.
    static std::string hashOf(const GameRun& run) {
        size_t at = run.out.find("state-hash: ");
        // "state-hash: " is 12 characters long and the hash itself 16. A shorter tail gives a
        // shorter string, which the size check in the first test catches.
        return at == std::string::npos ? "" : run.out.substr(at + 12, 16);
    }

    fs::path dir_;
};

// Taps on the title (the round starts), then in the round, one at a chosen point.
const char kTaps[] = "--tap 300 --tap 330 --tap 345:100,200 --tap 380 --tap 400 --tap 420 --tap 470 --tap 520";

TEST_F(ReplayTest, ARecordedRunPlaysBackToTheSameStateEveryTime) {
    std::string data = (dir_ / "data").string();
    // A first run leaves stored settings behind; the recorded run starts from them.
    ASSERT_EQ(game("--frames 400 --seed 3 --data-dir " + data + " " + kTaps).status, 0);
    std::string replay = (dir_ / "round.replay").string();
    GameRun recorded = game("--frames 900 --data-dir " + data + " --record " + replay + " --state-hash " + kTaps);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_EQ(hashOf(recorded).size(), 16u) << recorded.out;
    ASSERT_NE(hashOf(recorded), "0000000000000000");

    runner::Replay parsed;
    std::string error;
    ASSERT_TRUE(runner::loadReplay(replay, &parsed, &error)) << error;
    EXPECT_EQ(parsed.steps, 900u);
    // The eight taps of kTaps are stored as a began and an ended touch each: 8 * 2 = 16.
    EXPECT_EQ(parsed.touches.size(), 16u);
    // The settings left by the first run must be in the file, or a playback would start from
    // different ones.
    EXPECT_FALSE(parsed.store.empty());

    // Played twice, because a playback that left something behind would show only in the next one.
    // No taps, frame count or data directory are passed, so these have to come from the replay or
    // the game's own defaults.
    for (int run = 0; run < 2; ++run) {
        GameRun played = game("--replay " + replay + " --state-hash");
        ASSERT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(hashOf(played), hashOf(recorded)) << "replay " << run;
    }
    // The replay ran on a data directory of its own: the recorded one is as the recording left it.
    std::string stored = readFile(fs::path(data) / "UserDefault.sqlite");
    game("--replay " + replay);
    EXPECT_EQ(readFile(fs::path(data) / "UserDefault.sqlite"), stored);
}

TEST_F(ReplayTest, AReplayWithOneTouchMovedEndsInAnotherState) {
    std::string replay = (dir_ / "round.replay").string();
    GameRun recorded = game("--frames 700 --seed 11 --data-dir " + (dir_ / "data").string() + " --record " + replay +
                            " --state-hash " + kTaps);
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    runner::Replay changed;
    std::string error;
    ASSERT_TRUE(runner::loadReplay(replay, &changed, &error)) << error;
    ASSERT_GE(changed.touches.size(), 8u);
    // Tap n, counted from 0, sits at indices 2n and 2n + 1, so 6 and 7 are the tap given as 380.
    // Moving both by 7 keeps its length and leaves it ahead of the tap at 400, so the touches stay
    // in the step order the parser insists on.
    changed.touches[6].step += 7;  // the fourth tap, its began and ended
    changed.touches[7].step += 7;
    // Saving goes over the recorded file; the hash to compare with is already held in recorded.
    ASSERT_TRUE(runner::saveReplay(replay, changed, &error)) << error;

    GameRun played = game("--replay " + replay + " --state-hash");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_NE(hashOf(played), hashOf(recorded));
}

// A returning guest without a server id is made anew at launch, which draws its head. The seeded
// round after it must shake as a fresh player's does: the death at step 492 shakes the scene.
TEST_F(ReplayTest, AGuestMadeAtLaunchLeavesTheSeededRoundAsItWas) {
    fs::create_directories(dir_ / "guest");
    CUser* guest = CUser::create();
    CUser* cache = CUser::create();
    guest->name = "Ann";
    bool saved = usercache::save((dir_ / "guest" / usercache::kFileName).string(), *guest, *cache, 0);
    engine::AutoreleasePool::getInstance().clear();  // no frame loop here drains it
    ASSERT_TRUE(saved);
    std::string taps = "--tap 330";
    for (int f = 340; f < 700; f += 23) taps += " --tap " + std::to_string(f);
    auto frames = [&](const std::string& data, GameRun* run) {
        std::string dump = (dir_ / (data + ".jsonl")).string();
        // Nothing listens on port 1: the login fails at once and changes nothing in the round.
        *run = game("--frames 520 --seed 99 --data-dir " + (dir_ / data).string() +
                    " --leaderboard-url http://127.0.0.1:1/services/ --dump-scene 495,500,505,510 --dump-file " + dump +
                    " " + taps);
        std::ifstream in(dump);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    GameRun fresh, returning;
    std::vector<std::string> expected = frames("fresh", &fresh);
    std::vector<std::string> got = frames("guest", &returning);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    ASSERT_EQ(returning.status, 0) << returning.err;
    ASSERT_NE(returning.err.find("action 31"), std::string::npos) << "the guest's login went out";
    ASSERT_EQ(expected.size(), 4u);
    bool shaken = false;
    for (const std::string& line : expected) {
        rapidjson::Document frame;
        frame.Parse(line.c_str());
        ASSERT_TRUE(frame.IsObject() && frame.HasMember("scene"));
        shaken = shaken || frame["scene"]["x"].GetDouble() != 0 || frame["scene"]["y"].GetDouble() != 0;
    }
    ASSERT_TRUE(shaken) << "the dumps fall inside the death's shake";
    EXPECT_EQ(got, expected);
}

TEST_F(ReplayTest, EveryValueSurvivesTheFileExactly) {
    runner::Replay replay;
    // The largest 64-bit value, 2^64 - 1, which would not survive a signed or floating-point
    // conversion on the way.
    replay.seed = 18446744073709551615ull;
    replay.width = 16;
    replay.height = 16384;
    // The length 5 is needed because the text starts with a NUL byte; without it the string would
    // be built empty.
    replay.store = {{"a key", std::string("\0\x01 \n\xff", 5)}, {"empty", ""}};
    // Touches may share a step, and the last ones fall on step 9, equal to the step count, which
    // is still allowed. Floats such as 0.1f and 1/3 come back changed if written with too few
    // digits.
    replay.touches = {{1, 'b', -5, -0.0f, 1e-7f},
                      {1, 'm', 0, 123.456f, 3.4e6f},
                      {9, 'e', 2147483647, 0.1f, -7.5f},
                      {9, 'c', 3, 1.0f / 3.0f, 640.0f}};
    replay.steps = 9;
    runner::Replay back;
    std::string error;
    ASSERT_TRUE(runner::parseReplay(runner::formatReplay(replay), &back, &error)) << error;
    EXPECT_EQ(back.seed, replay.seed);
    EXPECT_EQ(back.width, 16);
    EXPECT_EQ(back.height, 16384);
    EXPECT_EQ(back.store, replay.store);
    ASSERT_EQ(back.touches.size(), replay.touches.size());
    for (size_t i = 0; i < back.touches.size(); ++i) {
        const auto &a = back.touches[i], &b = replay.touches[i];
        EXPECT_EQ(a.step, b.step);
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_EQ(a.id, b.id);
        // Comparing with == would accept 0 in place of -0.
        EXPECT_EQ(std::memcmp(&a.x, &b.x, sizeof a.x), 0) << i;  // bit for bit, -0 included
        EXPECT_EQ(std::memcmp(&a.y, &b.y, sizeof a.y), 0) << i;
    }
    EXPECT_EQ(back.steps, 9u);
}

TEST_F(ReplayTest, DamagedAndLaterVersionFilesAreRefused) {
    runner::Replay good;
    good.seed = 4;
    good.touches = {{10, 'b', 0, 320, 568}, {10, 'e', 0, 320, 568}};
    good.steps = 20;
    std::string text = runner::formatReplay(good);
    // A correct check over bad contents, for the faults the check cannot see.
    auto checked = [](runner::Replay r) { return runner::formatReplay(r); };
    // formatReplay writes a matching check without judging the contents, so each of these two
    // carries exactly one fault: 21 lies past the 20 steps but in order, while 11 before 10 is out
    // of order but within the steps.
    runner::Replay late = good;
    late.touches[1].step = 21;
    runner::Replay backwards = good;
    backwards.touches[0].step = 11;
    std::string newer = text;
    // The first " 1\n" in the text is taken as the format number. The check is not recomputed, so
    // the expected "later version" message also requires the version to be looked at before the
    // check.
    newer.replace(newer.find(" 1\n"), 3, " 2\n");

    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // The changed byte turns the steps into 12 and 10, which is out of order too; expecting the
    // check message means the check is tested before the touches. The replacement has the same
    // length, so nothing else shifts.
    const std::vector<Case> cases = {
        {"a changed byte", std::string(text).replace(text.find("touch 10"), 8, "touch 12"), "do not match their check"},
        {"cut short", text.substr(0, text.size() / 2), "check line is missing"},
        {"empty", "", "not a replay file"},
        {"another file", "\x89PNG\r\n\x1a\n", "not a replay file"},
        {"a later format", newer, "later version (format 2"},
        {"a touch after the last step", checked(late), "after the last step"},
        {"touches out of order", checked(backwards), "out of step order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner::Replay out;
        std::string error;
        EXPECT_FALSE(runner::parseReplay(c.text, &out, &error));
        // The reason needs to be only a part of the message, so the wording around it is free to
        // change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }

    // The game says so in one line and does not start.
    writeFile(dir_ / "newer.replay", newer);
    GameRun run = game("--replay " + (dir_ / "newer.replay").string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot replay"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("later version"), std::string::npos) << run.err;
}

// Files made to run away: each is refused in one line, before the game starts and without being
// read whole. The check is no signature, so the ones past a count carry a correct one.
TEST_F(ReplayTest, HostileFilesAreRefusedInOneLine) {
    runner::Replay base;
    base.seed = 1;
    base.steps = 100;
    auto save = [&](const std::string& name, const std::string& text) {
        writeFile(dir_ / name, text);
        return (dir_ / name).string();
    };
    runner::Replay longRun = base;
    longRun.steps = runner::Replay::kMaxSteps + 1;
    runner::Replay neverEnding = base;  // a million touches begun in one step, none ended
    neverEnding.touches.reserve(1000000);
    for (int id = 0; id < 1000000; ++id) neverEnding.touches.push_back({5, 'b', id, 300, 450});
    runner::Replay manyRecords = base;
    for (int i = 0; i <= int(runner::Replay::kMaxStoreRecords); ++i)
        manyRecords.store.emplace_back("k" + std::to_string(i), "v");
    runner::Replay longValue = base;
    longValue.store.emplace_back("bestCoin1", std::string(runner::Replay::kMaxStoreTextBytes + 1, 'x'));

    fs::create_directory(dir_ / "a directory");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // nobody ever writes to it
    // Sparse: their size says what they are, and nothing of it is read.
    save("just over.replay", "");
    fs::resize_file(dir_ / "just over.replay", runner::Replay::kMaxBytes + 1);
    save("2 GB.replay", "");
    fs::resize_file(dir_ / "2 GB.replay", std::uintmax_t{2} << 30);
    // Over the limit in real bytes, a replay's beginning and then its padding.
    std::string big = runner::formatReplay(base);
    big.insert(big.find("steps"), runner::Replay::kMaxBytes, ' ');

    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"a directory", (dir_ / "a directory").string(), "is a directory"},
        {"a FIFO with no writer", (dir_ / "fifo").string(), "is a pipe or socket"},
        {"a sparse file just over the limit", (dir_ / "just over.replay").string(), "larger than any replay"},
        {"a sparse 2 GB file", (dir_ / "2 GB.replay").string(), "2147483648 bytes, larger than any replay"},
        {"a file over the limit", save("big.replay", big), "larger than any replay"},
        {"steps past 24 hours", save("long.replay", runner::formatReplay(longRun)), "more steps than a replay holds"},
        {"a million touches begun and never ended", save("touches.replay", runner::formatReplay(neverEnding)),
         "more than 4096 touches in step 5"},
        {"too many store records", save("records.replay", runner::formatReplay(manyRecords)),
         "more than 64 store records"},
        {"a store value too long", save("value.replay", runner::formatReplay(longValue)), "longer than 4096 bytes"},
        {"a missing file", (dir_ / "missing.replay").string(), "cannot read it: No such file"},
    };
    if (access("/dev/zero", R_OK) == 0) cases.push_back({"/dev/zero", "/dev/zero", "is a device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run = game("--replay '" + c.path + "' --frames 1");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("wallhoppers: cannot replay " + c.path + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }

    // What a replay cannot hold is never written either.
    std::string error;
    EXPECT_FALSE(runner::saveReplay((dir_ / "saved.replay").string(), longRun, &error));
    EXPECT_NE(error.find("more steps than a replay holds"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir_ / "saved.replay"));
}

// Touches that begin and never end, within every bound: the run plays to its end, and the ones past
// the touches a run can hold down at once are ignored, said in one line however often it happens.
TEST_F(ReplayTest, TouchesThatNeverEndArePlayedWithinTheBound) {
    runner::Replay replay;
    replay.seed = 2;
    replay.steps = 30;
    for (int id = 0; id < 20000; ++id) replay.touches.push_back({uint64_t(10 + id / 4000), 'b', id, 300, 450});
    // Room again, and then past the bound a second time: still the one line.
    for (int id = 0; id < 128; ++id) replay.touches.push_back({20, 'e', id, 300, 450});
    for (int id = 20000; id < 20300; ++id) replay.touches.push_back({21, 'b', id, 300, 450});
    writeFile(dir_ / "held.replay", runner::formatReplay(replay));
    GameRun run = game("--replay " + (dir_ / "held.replay").string() + " --state-hash");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hashOf(run).size(), 16u);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("INPUT: 128 touches are down at once"), std::string::npos) << run.err;
}

}  // namespace
