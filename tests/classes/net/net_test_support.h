// The network tests' fixture: a data directory, captured log lines, frames run until a condition holds,
// and requests that record their one delivery.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/CHttpClient.h"

namespace nettest {

// A request that counts how many of its kind are alive (lifetime and leak checks).
class CountedRequest : public CHttpRequest {
public:
    CountedRequest() { ++alive; }
    ~CountedRequest() override { --alive; }
    static std::atomic<int> alive;
};

struct Delivery {
    std::string tag;
    bool onFrameThread = false;
    bool hadClient = false;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string header;
    std::string error;
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs 1/60 s frames until done() holds or the time is up; returns done().
    bool pumpUntil(const std::function<bool()>& done, double seconds = 20);
    void pumpFor(double seconds);
    bool logged(const std::string& fragment) const { return timesLogged(fragment) > 0; }
    int timesLogged(const std::string& fragment) const;

    // A counted request whose call-back appends to deliveries_. The caller owns the returned reference.
    CHttpRequest* makeRequest(CHttpRequest::Type type, const std::string& url, const std::string& tag = "",
                              const std::string& body = "", const std::vector<std::string>& headers = {});
    // Sends it (immediately or queued), drops the caller's reference, runs frames until it is delivered.
    Delivery transfer(CHttpRequest::Type type, const std::string& url, const std::string& body = "",
                      const std::vector<std::string>& headers = {}, bool immediate = true);
    const Delivery* deliveryOf(const std::string& tag) const;

    std::string dir_;
    std::vector<Delivery> deliveries_;  // frame-loop thread only
    std::thread::id frameThread_;

private:
    mutable std::mutex logMutex_;
    std::vector<std::string> logs_;
    int sink_ = -1;
    int nextTag_ = 0;
};

}  // namespace nettest
