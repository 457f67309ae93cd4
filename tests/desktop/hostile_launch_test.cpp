// A returning player's launch against a leaderboard server that answers every action, the guest login
// first, with a document too deep to parse or far too large, while the device report gets an answer
// too large as well: the run ends normally, so does the next one, and neither grows past what a phone
// can hold.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "game_process.h"
#include "servers/http_test_server.h"

namespace desktop_test {
namespace {

constexpr long kMaxPeakKiB = 200 * 1024;

// The cache an earlier session left: a named guest, so the launch sends the guest login.
bool writeReturningPlayer(const std::string& dataDir) {
    std::string tool = std::string(WALLHOPPERS_RESOURCES_DIR) + "/../tools/leaderboard-server/make_cache.py";
    std::string command =
        "/usr/bin/python3 " + tool + " --data-dir " + dataDir + " --name Ann --score 1=300 >/dev/null";
    return std::system(command.c_str()) == 0;
}

// One launch of a few seconds of real time (the login goes out at once; its answer arrives while the
// frames run or in the run's last wait); its exit code and peak resident size in KiB.
int launch(const TempDir& dir, const std::string& data, const std::string& leaderboardUrl, const std::string& reportUrl,
           long* peakKiB) {
    GameProcess process;
    process.outputDir = dir.path();
    process.args = {
        "--headless", "--resources", WALLHOPPERS_RESOURCES_DIR, "--mute",       "--realtime",   "--frames", "90",
        "--data-dir", data,          "--leaderboard-url",       leaderboardUrl, "--report-url", reportUrl};
    rusage usage{};
    int code = GameProcess::wait(process.start(), &usage);
    *peakKiB = usage.ru_maxrss;
    return code;
}

TEST(HostileLaunch, ALoginAnsweredTooDeepOrTooLargeEndsTheRunNormallyAndTheNextLaunchRunsToo) {
    testserver::HttpTestServer server;
    ASSERT_TRUE(server.ok());
    long normalPeak = 0;
    {
        TempDir dir;
        std::string data = dir.file("data");
        ASSERT_TRUE(writeReturningPlayer(data));
        ASSERT_EQ(launch(dir, data, server.url("/services/"), server.url(""), &normalPeak), 0);
        ASSERT_GT(server.hits("/services/logintest29.action"), 0) << "the normal launch sent no login";
    }
    for (const char* kind : {"deep-arrays", "huge-string"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        std::string data = dir.file("data");
        ASSERT_TRUE(writeReturningPlayer(data));
        const std::string hostile = server.url("/hostile/" + std::string(kind));
        for (int run = 0; run < 2; ++run) {
            long peak = 0;
            EXPECT_EQ(launch(dir, data, hostile + "/services/", server.url("/hostile/huge-string"), &peak), 0)
                << "launch " << run << ":\n"
                << readFile(data + "/wallhoppers.log");
            EXPECT_LT(peak, kMaxPeakKiB) << "launch " << run;
            std::cout << kind << " launch " << run << ": peak " << peak << " KiB (normal launch " << normalPeak
                      << " KiB)\n";
        }
        EXPECT_GE(server.hits("/hostile/" + std::string(kind)), 2) << "each launch sends the guest login";
        // The second launch's log: the login refused as the stack in its way sees it, and the report's
        // answer stopped by the engine's facility.
        std::string log = readFile(data + "/wallhoppers.log");
        EXPECT_NE(log.find(std::string(kind) == "deep-arrays" ? "answer of action 31 refused"
                                                              : "logintest29.action passed its body limit"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("uploadimei.action passed its body limit"), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace desktop_test
