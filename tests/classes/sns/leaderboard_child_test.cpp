// The test's leaderboard server child goes with the test process however that ends: a crash or a
// time-out's kill runs no destructor, and the server must not outlive it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "leaderboard_server.h"

namespace {

// Forks a process that starts a leaderboard server and leaves through _exit, then checks that the
// server stops taking connections. The forked process reports port and pid over a pipe; the parent
// reaps it, then polls the loopback port with refused() until a connect fails or ten seconds pass.
// A server that is still there is killed by its pid, so a failed test leaves no process behind.
bool refused(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool refusedNow = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    close(s);
    return refusedNow;
}

TEST(LeaderboardChild, TheServerGoesWithTheProcessThatStartedIt) {
    char dir[] = "/tmp/wh-lb-child-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        harness::LeaderboardServer server(dir);
        // Port 0 stands for a server that did not start, so the parent can tell that from one that
        // started and went away.
        int sent[2] = {server.running() ? server.port() : 0, int(server.pid())};
        ssize_t written = write(out[1], sent, sizeof sent);
        _exit(written == ssize_t(sizeof sent) ? 0 : 1);  // no destructor runs, as in a crash
    }
    // With the parent's write end still open, the read below would never end if the child died
    // before writing.
    close(out[1]);
    int got[2] = {0, -1};
    ssize_t n = read(out[0], got, sizeof got);
    close(out[0]);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(n, ssize_t(sizeof got));
    ASSERT_GT(got[0], 0) << "the server did not start";
    bool gone = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !gone && std::chrono::steady_clock::now() < end;) {
        gone = refused(got[0]);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the server on port " << got[0] << " outlived the process that started it";
    if (!gone) kill(got[1], SIGKILL);
    std::filesystem::remove_all(dir);
}

}  // namespace
