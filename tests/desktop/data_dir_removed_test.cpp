// A data directory removed under a running game (real processes, paced as the window is): it is
// made again, locked again and the store written from memory, so the session's values survive;
// and when another copy took the new directory's lock first, this copy writes nothing there.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "engine/store/user_default.h"
#include "game_process.h"
#include "store/ConfigureReader.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;

GameProcess realtimeGame(const TempDir& out, const std::string& data, std::vector<std::string> args) {
    GameProcess process;
    process.outputDir = out.path();
    process.args = {"--headless", "--realtime", "--resources",   WALLHOPPERS_RESOURCES_DIR, "--mute", "--seed", "3",
                    "--data-dir", data,         "--events-file", out.file("events.jsonl")};
    process.args.insert(process.args.end(), args.begin(), args.end());
    return process;
}

// Stores values through the game's own store code, as a run before this one left them.
void plantStore(const std::string& dir, const std::map<std::string, int>& values) {
    fs::create_directories(dir);
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath(dir + "/UserDefault.sqlite");
    for (const auto& [key, value] : values) ConfigureReader::setIntForKey(value, key.c_str());
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath("");
}

int storedInt(const std::string& dir, const char* key) {
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath(dir + "/UserDefault.sqlite");
    int value = ConfigureReader::getIntForKey(key, -1);
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath("");
    return value;
}

// True once the run has recorded an event of a step at or after `step`.
bool reachedStep(const std::string& events, uint64_t step) {
    for (const std::string& line : lines(readFile(events))) {
        if (line.rfind("{\"frame\":", 0) != 0) continue;
        if (std::stoull(line.substr(9)) >= step) return true;
    }
    return false;
}

template <typename Done>
bool waitFor(Done done, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) GameProcess::wait(pid);
    }
};

TEST(RemovedDataDirectory, IsMadeAgainLockedAgainAndGetsTheSessionsValuesFromMemory) {
    TempDir out;
    std::string data = out.file("data");
    plantStore(data, {{"bestCoin1", 500}, {"totalCoin", 42}});
    // The skin shop at step 340, a drag of seven cells, confirm at step 420: skinIndex 7 is stored
    // then, long after the directory is gone.
    GameProcess run = realtimeGame(
        out, data,
        {"--frames", "480", "--tap", "340:545,557.6", "--drag", "350:600,700:380:-380,700", "--tap", "420:320,318"});
    pid_t pid = run.start();
    ASSERT_GT(pid, 0);
    KillOnExit killer{pid};
    ASSERT_TRUE(waitFor([&] { return reachedStep(out.file("events.jsonl"), 30); }, 30)) << "the run never stepped";
    ASSERT_TRUE(lockIsHeld(data + "/wallhoppers.lock"));
    fs::remove_all(data);

    // Within about a second, with nothing stored meanwhile: the directory is back and locked.
    ASSERT_TRUE(waitFor([&] { return lockIsHeld(data + "/wallhoppers.lock"); }, 5)) << "the lock was not taken again";
    struct stat info;
    ASSERT_EQ(stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The lock is taken before the store is written again: wait for that too.
    EXPECT_TRUE(waitFor([&] { return stat((data + "/UserDefault.sqlite").c_str(), &info) == 0; }, 5))
        << "the store was not written from memory";
    EXPECT_FALSE(reachedStep(out.file("events.jsonl"), 300)) << "the repair came too late to tell";

    // The lock protects again: a second copy is refused.
    TempDir secondOut;
    GameProcess second;
    second.outputDir = secondOut.path();
    second.args = {"--headless", "--resources", WALLHOPPERS_RESOURCES_DIR, "--data-dir", data, "--frames", "10"};
    EXPECT_EQ(second.run(), 1) << second.stderrText();
    EXPECT_NE(second.stderrText().find("is in use by another copy"), std::string::npos) << second.stderrText();

    EXPECT_EQ(GameProcess::wait(pid), 0) << run.stderrText();
    killer.pid = 0;
    std::string said = run.stderrText();
    EXPECT_EQ(count(said, "was removed while the game ran"), 1u) << said;
    EXPECT_NE(said.find("made it again, locked it again and wrote the"), std::string::npos) << said;
    // What the session had read, and what it stored after the removal.
    EXPECT_EQ(storedInt(data, "bestCoin1"), 500);
    EXPECT_EQ(storedInt(data, "totalCoin"), 42);
    EXPECT_EQ(storedInt(data, "skinIndex"), 7);
    std::string log = readFile(data + "/wallhoppers.log");
    EXPECT_NE(log.find("was removed while the game ran"), std::string::npos) << log;
    EXPECT_NE(log.find("Saved at the end of the run"), std::string::npos) << log;
    EXPECT_EQ(stat((data + "/analytics.jsonl").c_str(), &info), 0) << "the analytics file follows the directory";
}

// Another copy holds the lock of the directory now at the path (swapped in atomically, so the
// running copy can never take it first): the running copy says so and changes nothing there.
TEST(RemovedDataDirectory, TakenByAnotherCopyMeanwhileIsLeftAloneAndTheValuesStayInMemory) {
    TempDir out;
    std::string data = out.file("data"), other = out.file("other");
    plantStore(data, {{"bestCoin1", 500}});
    plantStore(other, {{"bestCoin1", 9}});
    int otherLock = open((other + "/wallhoppers.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(otherLock, 0);
    ASSERT_EQ(flock(otherLock, LOCK_EX | LOCK_NB), 0);
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(data)) files[entry.path().filename()] = readFile(entry.path());
        return files;
    };

    GameProcess run = realtimeGame(
        out, data,
        {"--frames", "480", "--tap", "340:545,557.6", "--drag", "350:600,700:380:-380,700", "--tap", "420:320,318"});
    pid_t pid = run.start();
    ASSERT_GT(pid, 0);
    KillOnExit killer{pid};
    ASSERT_TRUE(waitFor([&] { return reachedStep(out.file("events.jsonl"), 30); }, 30)) << "the run never stepped";
    ASSERT_EQ(renameat2(AT_FDCWD, data.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0) << strerror(errno);
    std::map<std::string, std::string> before = snapshot();

    EXPECT_EQ(GameProcess::wait(pid), 0) << run.stderrText();
    killer.pid = 0;
    std::string said = run.stderrText();
    EXPECT_EQ(count(said, "another copy of the game now uses it"), 1u) << said;
    EXPECT_EQ(snapshot(), before) << "the running copy wrote into the other copy's directory";
    EXPECT_EQ(storedInt(data, "bestCoin1"), 9);
    EXPECT_EQ(storedInt(data, "skinIndex"), -1);
    // The session went on in memory: the skin was still chosen and stored there.
    std::string chosen =
        "\"key\":\"" + ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>("skinIndex"), 9) +
        "\",\"value\":\"" + ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>("7"), 1) + "\"";
    EXPECT_NE(readFile(out.file("events.jsonl")).find(chosen), std::string::npos);
    close(otherLock);
}

}  // namespace
}  // namespace desktop_test
