// The end of a run whose device report is still on its way: the transfer is cancelled and its
// request freed, so the run exits 0 (under the asan preset, a leak would make it exit 1).
#include <gtest/gtest.h>

#include <string>

#include "game_process.h"
#include "servers/http_test_server.h"

namespace desktop_test {
namespace {

TEST(RunEnd, AReportStillInFlightIsCancelledAndTheRunExitsCleanly) {
    testserver::HttpTestServer server;
    ASSERT_TRUE(server.ok());
    TempDir dir;
    std::string data = dir.file("data");
    GameProcess run;
    run.outputDir = dir.path();
    // The report's path is appended to this base, as a query value the server ignores.
    run.args = {
        "--headless", "--resources",  WALLHOPPERS_RESOURCES_DIR,        "--mute", "--frames", "30", "--data-dir",
        data,         "--report-url", server.url("/slow?ms=120000&to=")};
    ASSERT_EQ(run.run(), 0) << run.stderrText();
    EXPECT_EQ(server.slowStarted(), 1) << "the report reached the server";
    EXPECT_EQ(server.slowFinished(), 0) << "and was still in flight when the run ended";
    std::string log = readFile(data + "/wallhoppers.log");
    EXPECT_NE(log.find("NET: 1 HTTP transfer(s) still running at the end of the run; cancelled"), std::string::npos)
        << log;
}

}  // namespace
}  // namespace desktop_test
