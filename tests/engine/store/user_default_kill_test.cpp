// Crash safety of UserDefault: a child keeps flushing an increasing counter and is killed with
// SIGKILL at random moments; after every kill the store must open cleanly and hold at least the
// last value the child reported as flushed. WH_STORE_KILLS sets the number of kills (240 by
// default; scripts/store_kill_run asks for 1,000).
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/store/user_default.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Child {
    pid_t pid = -1;
    int output = -1;   // read end of the child's stdout
    std::string text;  // what it has written so far
};

Child spawnChild(const std::string& storePath) {
    Child child;
    int fds[2];
    if (pipe(fds) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string program = WH_STORE_KILL_CHILD;
    std::vector<char*> argv = {program.data(), const_cast<char*>(storePath.c_str()), nullptr};
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    child.output = fds[0];
    return child;
}

// Waits (at most a few seconds) until the child has reported its first flushed value.
void awaitFirstReport(Child& child) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (child.text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting = {child.output, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t n = read(child.output, buffer, sizeof buffer);
        if (n <= 0) return;
        child.text.append(buffer, static_cast<size_t>(n));
    }
}

// After the child is gone: the last complete line it wrote, or -1 when it wrote none.
long lastReported(Child& child) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(child.output, buffer, sizeof buffer)) > 0) child.text.append(buffer, static_cast<size_t>(n));
    size_t end = child.text.rfind('\n');
    if (end == std::string::npos) return -1;
    size_t begin = end == 0 ? std::string::npos : child.text.rfind('\n', end - 1);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return std::atol(child.text.substr(begin, end - begin).c_str());
}

TEST(UserDefaultKillTest, ASigkilledWriterNeverLosesAFlushedValueOrBreaksTheFile) {
    std::string pattern = (fs::temp_directory_path() / "wh-store-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string storePath = (fs::path(pattern) / "UserDefault.sqlite").string();

    std::vector<std::string> storeLogs;
    int sink = engine::addLogSink([&](const std::string& line) {
        if (line.rfind("STORE:", 0) == 0) storeLogs.push_back(line);
    });
    // Runs on every exit, the early ones of a failed assertion included.
    struct Cleanup {
        fs::path dir;
        int sink;
        ~Cleanup() {
            engine::UserDefault::reset();
            engine::removeLogSink(sink);
            fs::remove_all(dir);
        }
    } cleanup{pattern, sink};

    std::mt19937 random(20240611);
    const char* asked = std::getenv("WH_STORE_KILLS");
    const int kRounds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 240;
    long highest = 0;  // the value found after the previous kill
    int roundsWithProgress = 0, damaged = 0, lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        Child child = spawnChild(storePath);
        ASSERT_GT(child.pid, 0) << "cannot start " << WH_STORE_KILL_CHILD;

        // One round in eight dies while starting or opening the file. The others are killed at a
        // random moment after their first flush, a few after running long enough for the
        // write-ahead log to be checkpointed.
        int micros;
        if (round % 8 == 0) {
            micros = static_cast<int>(random() % 3000);
        } else {
            awaitFirstReport(child);
            micros = round % 40 == 1 ? 150000 : static_cast<int>(random() % 20000);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
        kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        long reported = lastReported(child);
        close(child.output);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child stopped by itself (status " << status << ")";

        engine::UserDefault::reset();
        engine::UserDefault::setStorePath(storePath);
        auto* store = engine::UserDefault::getInstance();
        long stored = std::atol(store->getStringForKey("counter", "0").c_str());
        bool persistent = store->isPersistent();
        engine::UserDefault::reset();

        // Counted rather than stopped at, so a long run reports how often each fault happened.
        if (!persistent || !storeLogs.empty()) {
            ++damaged;
            ADD_FAILURE() << "round " << round << ": " << (storeLogs.empty() ? "not persistent" : storeLogs.front());
            storeLogs.clear();
        }
        if (stored < reported || stored < highest) {
            ++lost;
            ADD_FAILURE() << "round " << round << ": stored " << stored << ", reported " << reported << ", before "
                          << highest;
        }
        if (stored > highest) ++roundsWithProgress;
        highest = std::max(highest, stored);
        if (damaged + lost > 10) break;
    }
    std::printf("kills: %d, damaged or refused stores: %d, lost values: %d, kills after progress: %d\n", kRounds,
                damaged, lost, roundsWithProgress);
    // Guards against a run where the child never got to write, which would prove nothing.
    EXPECT_GT(roundsWithProgress, kRounds / 2);
}

}  // namespace
