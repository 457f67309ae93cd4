// The leaderboard client against the local leaderboard server: a headless engine, the server as a child
// process, a fresh client per test, and helpers to wait for answers and read what was notified.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/NetworkObservers.h"
#include "support/game_harness.h"
#include "leaderboard_server.h"

class CSNSManager;
class CUser;

namespace snstest {

class RecordingObserver : public INetworkObserver {
public:
    void OnNetworkNotify(int actionId, STNotifyState state) override { notes.emplace_back(actionId, state); }
    std::vector<std::pair<int, STNotifyState>> notes;
    int count(int action) const {
        int n = 0;
        for (const auto& note : notes) n += note.first == action;
        return n;
    }
};

class SnsTest : public harness::GameHarness {
protected:
    void SetUp() override;
    void TearDown() override;

    // The client as the launch makes it: product code, channel 0 (pointed at the local server).
    CSNSManager* startClient();
    CSNSManager* client() const;
    CUser* my() const;

    // Steps frames (and real time) until pred holds; false after the time-out.
    bool stepUntil(const std::function<bool()>& pred, double seconds = 10.0);
    // Until no request is in flight.
    bool waitIdle(double seconds = 10.0);
    // Until the server has received `count` requests of an action.
    bool waitForRequests(int action, size_t count, double seconds = 10.0);
    // Bridge calls of a Java method that the client made.
    std::vector<harness::Event> bridgeCalls(const std::string& method) const;

    std::unique_ptr<harness::LeaderboardServer> server_;
    RecordingObserver observer_;
    static constexpr const char* kProductCode = "20170923QHTW";
};

}  // namespace snstest
