// The leaderboard client test fixture (see sns_test_support.h).
#include "sns_test_support.h"

#include <chrono>
#include <thread>

#include "app/Settings.h"
#include "net/CNetworkManager.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"

namespace snstest {

// Runs each test with a leaderboard server of its own and with client singletons made afresh.
// SetUp redirects the client's address to that server, then destroys the three singletons so that
// nothing from an earlier test carries over. A test calls startClient and then waits through
// stepUntil, which drives frames on the test's own thread. TearDown unwinds in the opposite
// direction, with the server stopped after its clients are gone.
void SnsTest::SetUp() {
    harness::GameHarness::SetUp();
    server_ = std::make_unique<harness::LeaderboardServer>(dataDir());
    ASSERT_TRUE(server_->running()) << "the leaderboard server did not start";
    settings::setLeaderboardUrlOverride(server_->baseUrl());
    CSNSManager::DestroyInstance();
    FacebookMgr::Release();
    CNetworkManager::destroyInstance();
}

void SnsTest::TearDown() {
    if (server_) server_->clearFaults();  // lets any held answer go
    // The wait comes before the network manager is destroyed, while the server can still answer
    // and the observer is still registered.
    EXPECT_TRUE(waitIdle()) << "requests still in flight at the end of the test";
    if (CSNSManager* sns = CSNSManager::GetInstance()) sns->DelNetworkObserver(&observer_);
    CSNSManager::DestroyInstance();
    FacebookMgr::Release();
    CNetworkManager::destroyInstance();
    settings::setLeaderboardUrlOverride("");
    server_.reset();
    harness::GameHarness::TearDown();
}

CSNSManager* SnsTest::startClient() {
    CSNSManager* sns = CSNSManager::GetInstance();
    sns->InitSNS(kProductCode, false);
    sns->AddNetworkObserver(&observer_);
    return sns;
}

CSNSManager* SnsTest::client() const { return CSNSManager::GetInstance(); }

CUser* SnsTest::my() const { return CSNSManager::GetInstance()->GetMySelf(); }

bool SnsTest::stepUntil(const std::function<bool()>& pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds succeeds without a step,
    // even with a time-out of zero.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool SnsTest::waitIdle(double seconds) {
    return stepUntil([] { return CNetworkManager::getNewworkManager()->GetHttpRequestCount() == 0; }, seconds);
}

bool SnsTest::waitForRequests(int action, size_t count, double seconds) {
    // Arrival at the server is all this shows; the client may not have handled the answer yet,
    // which waitIdle covers.
    return stepUntil([&] { return server_->requests(action).size() >= count; }, seconds);
}

std::vector<harness::Event> SnsTest::bridgeCalls(const std::string& method) const {
    std::vector<harness::Event> out;
    for (const harness::Event& event : events("bridge"))
        if (event.has("\"method\":\"" + method + "\"")) out.push_back(event);
    return out;
}

}  // namespace snstest
