// The end of a desktop run waits for the transfers still in flight within one budget, shared by the
// device report and the leaderboard, however many of each are held up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "desktop/desktop_platform.h"
#include "engine/net/http_facility.h"
#include "net/CNetworkManager.h"
#include "sns/CSNSManager.h"
#include "sns_test_support.h"
#include "support/http_test_server.h"

namespace {

using engine::network::HttpClient;
using engine::network::HttpRequest;

class RunEndWaitTest : public snstest::SnsTest {};

TEST_F(RunEndWaitTest, ASilentReportServerAndAHangingLeaderboardShareOneBudget) {
    harness::SilentServer silent;
    auto* request = new HttpRequest();
    request->setUrl("http://127.0.0.1:" + std::to_string(silent.port()) + "/services/uploadimei.action");
    request->setRequestType(HttpRequest::Type::POST);
    HttpClient::getInstance()->send(request);
    request->release();

    ASSERT_TRUE(server_->fault("*", "hang", "\"seconds\":30"));
    startClient()->ActionLogin29("Ann", 0);
    ASSERT_EQ(HttpClient::getInstance()->pendingCount(), 1u);
    ASSERT_GT(CNetworkManager::getNewworkManager()->GetHttpRequestCount(), 0u);

    auto started = std::chrono::steady_clock::now();
    runner::waitForTransfers(1.5);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(seconds, 1.4);
    EXPECT_LT(seconds, 2.7) << "each kind of transfer waited a budget of its own";
    EXPECT_TRUE(logged("NET: 1 HTTP transfer(s) still running at the end of the run"));
    EXPECT_TRUE(logged("leaderboard request(s) still running at the end of the run"));
}

}  // namespace
