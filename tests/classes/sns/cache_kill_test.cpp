// Crash safety of the leaderboard cache "sns_user_db": a child keeps saving it and is killed with
// SIGKILL at random moments; the file must then load, holding the last save the child reported or
// the one it was making. WH_CACHE_KILLS sets the number of kills (120 by default; scripts/store_kill_run
// asks for 1,000).
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "sns/CUser.h"
#include "sns/UserCache.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the same environment as the test.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// All rounds share one cache file: each child loads what the last one left and counts on from
// there, so the guest id should only grow.
TEST(CacheKillTest, ASigkilledSaveLeavesThePreviousOrTheNewContent) {
    std::string pattern = (fs::temp_directory_path() / "wh-cache-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string path = (fs::path(pattern) / "sns_user_db").string();
    engine::setLogToStderr(false);
    const char* asked = std::getenv("WH_CACHE_KILLS");
    // Text that is not a positive number falls back to 120 as well, since atoi gives 0 for it.
    const int kRounds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 120;
    std::mt19937 random(8413);
    int broken = 0, wrong = 0, progress = 0;
    // The highest guest id loaded so far, and the expected content when a child reports nothing.
    long previous = 0;
    // Gives up after the eleventh bad round instead of repeating the same failure to the end.
    for (int round = 0; round < kRounds && broken + wrong <= 10; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string program = WH_CACHE_KILL_CHILD;
        std::vector<char*> argv = {program.data(), path.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end must go, or the draining read below would never reach
        // end of file.
        close(fds[1]);

        // Most rounds wait for the first save (a sanitizer build starts slowly), then a random moment.
        std::string text;
        char buffer[4096];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Every eighth round skips the wait, so its kill can also land in the child's start or
        // first save.
        while (round % 8 != 0 && text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting = {fds[0], POLLIN, 0};
            // The 100 ms limit lets the loop get back to its deadline; a bare read could block
            // past it.
            if (poll(&waiting, 1, 100) <= 0) continue;
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Lines already in the pipe outlive the child, so what it reported just before the kill is
        // still collected.
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child stopped by itself";
        size_t end = text.rfind('\n');
        long reported = previous;
        if (end != std::string::npos) {
            // Takes the last complete line and ignores a cut one: "41\n42\n4" gives 42. The test
            // for 0 keeps end - 1 from wrapping.
            size_t begin = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
            begin = begin == std::string::npos ? 0 : begin + 1;
            reported = std::atol(text.substr(begin, end - begin).c_str());
        }

        CUser* mine = CUser::create();
        CUser* cached = CUser::create();
        int guest = 0;
        bool loaded = usercache::load(path, *mine, *cached, guest);
        engine::AutoreleasePool::getInstance().clear();
        if (reported == 0 && !loaded) continue;  // killed before its first save
        if (!loaded) {
            ++broken;
            ADD_FAILURE() << "round " << round << ": the cache does not load";
        } else if (guest != reported && guest != reported + 1) {
            // The child prints an id only after its save returned, so the file may be one ahead:
            // after a reported 42, both 42 and 43 are right.
            ++wrong;
            ADD_FAILURE() << "round " << round << ": holds " << guest << ", last reported " << reported;
        }
        if (guest > previous) ++progress;
        previous = std::max<long>(previous, guest);
    }
    std::printf("cache kills: %d, unreadable: %d, neither old nor new: %d, kills after progress: %d\n", kRounds, broken,
                wrong, progress);
    // Kills that land before any new save prove little, so more than half must follow one: at
    // least 61 of 120.
    EXPECT_GT(progress, kRounds / 2);
    fs::remove_all(pattern);
}

}  // namespace
