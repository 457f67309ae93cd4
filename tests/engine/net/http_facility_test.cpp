// The engine's HTTP facility over libcurl against a real server on 127.0.0.1: what goes on the wire,
// the outcome of each kind of answer, callbacks on the frame-loop thread only, and transfers that
// outlive an engine reset.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/http_facility.h"
#include "engine/scene/director.h"
#include "support/http_test_server.h"

namespace {

using engine::Director;
using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

struct Outcome {
    bool called = false;
    bool succeed = false;
    long code = -1;
    std::string data;
    std::string error;
    std::thread::id thread;
};

class HttpFacilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        client()->setTimeouts(10, 30);
    }
    void TearDown() override {
        Director::reset();
        client()->setTimeouts(10, 30);
    }
    static HttpClient* client() { return HttpClient::getInstance(); }

    // Sends a POST of `body` to `url`; the outcome fills in when the callback runs.
    void post(const std::string& url, const std::string& body, Outcome* out) {
        auto* request = new HttpRequest();
        request->setUrl(url);
        request->setRequestType(HttpRequest::Type::POST);
        request->setRequestData(body.data(), body.size());
        request->setResponseCallback([out](HttpClient*, HttpResponse* response) {
            out->called = true;
            out->succeed = response->isSucceed();
            out->code = response->getResponseCode();
            out->data.assign(response->getResponseData().begin(), response->getResponseData().end());
            out->error = response->getErrorBuffer();
            out->thread = std::this_thread::get_id();
        });
        client()->send(request);
        request->release();
    }

    // Steps the frame loop until the outcome arrives (at most `seconds` of real time); returns the
    // number of steps taken meanwhile.
    int stepUntilCalled(const Outcome& out, double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int steps = 0;
        while (!out.called && std::chrono::steady_clock::now() < deadline) {
            Director::getInstance()->mainLoop(1.0f / 60);
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return steps;
    }
};

TEST_F(HttpFacilityTest, APostArrivesAsAFormWithTheExactBodyAndAnswersOnTheFrameLoop) {
    harness::HttpTestServer server;
    Outcome out;
    const std::string body = "imei=a%26b&ptcode=X&phoneType=2&clcode=1002";
    post(server.baseUrl() + "/services/uploadimei.action", body, &out);
    EXPECT_FALSE(out.called) << "send returns before the answer";
    stepUntilCalled(out);

    ASSERT_TRUE(out.called);
    EXPECT_EQ(out.thread, std::this_thread::get_id());
    EXPECT_TRUE(out.succeed);
    EXPECT_EQ(out.code, 200);
    EXPECT_EQ(out.data, "{\"ok\":true}");
    EXPECT_EQ(out.error, "");
    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/services/uploadimei.action");
    EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].body, body);
    EXPECT_EQ(client()->pendingCount(), 0u);
}

TEST_F(HttpFacilityTest, EachKindOfFailureEndsInAnErrorTextAndNoSuccess) {
    harness::HttpTestServer server;
    harness::SilentServer silent;
    client()->setTimeouts(2, 1);  // the silent server is given up on after a second
    struct Case {
        std::string url;
        long code;
        const char* error;
    };
    const Case cases[] = {
        {server.baseUrl() + "/status/500", 500, "the server answered HTTP 500"},
        {server.baseUrl() + "/status/404", 404, "the server answered HTTP 404"},
        {"http://127.0.0.1:" + std::to_string(harness::refusedPort()) + "/x", 0, "Failed to connect"},
        {"http://127.0.0.1:" + std::to_string(silent.port()) + "/x", 0, "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Outcome out;
        post(c.url, "a=1", &out);
        int steps = stepUntilCalled(out);
        ASSERT_TRUE(out.called);
        EXPECT_FALSE(out.succeed);
        EXPECT_EQ(out.code, c.code);
        EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
        EXPECT_EQ(client()->lastError(), out.error);
        if (c.code == 0 && std::string(c.error) == "timed out") {
            EXPECT_GT(steps, 10) << "the frame loop keeps stepping while the server is silent";
        }
    }
}

TEST_F(HttpFacilityTest, WaitingDeliversAnswersInFlightWithoutAFrame) {
    harness::HttpTestServer server;
    Outcome first, second;
    post(server.baseUrl() + "/a", "1", &first);
    post(server.baseUrl() + "/status/500", "2", &second);
    EXPECT_EQ(client()->pendingCount(), 2u);
    EXPECT_TRUE(client()->waitForPending(10));
    EXPECT_TRUE(first.called);
    EXPECT_TRUE(second.called);
    EXPECT_EQ(first.thread, std::this_thread::get_id());
    EXPECT_EQ(client()->pendingCount(), 0u);
    // The queued delivery that follows finds nothing left to deliver.
    Director::getInstance()->mainLoop(1.0f / 60);
}

TEST_F(HttpFacilityTest, WaitingGivesUpOnASilentServerAtTheDeadline) {
    harness::SilentServer silent;
    Outcome out;
    post("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", "1", &out);
    EXPECT_FALSE(client()->waitForPending(0.2));
    EXPECT_FALSE(out.called);
    EXPECT_EQ(client()->pendingCount(), 1u);
}

TEST_F(HttpFacilityTest, AResetAbandonsATransferInFlightItsCallbackNeverRunsAndItsThreadEnds) {
    harness::SilentServer silent;
    Outcome out;
    post("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", "1", &out);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // connected and waiting
    EXPECT_EQ(client()->runningTransfers(), 1u);

    Director::reset();
    EXPECT_EQ(client()->pendingCount(), 0u);
    // The abandoned transfer is aborted, not left to its 30 s time-out.
    for (int i = 0; i < 500 && client()->runningTransfers() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(client()->runningTransfers(), 0u);
    for (int i = 0; i < 10; ++i) Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_FALSE(out.called);
}

TEST_F(HttpFacilityTest, AnAnswerArrivingAcrossAResetIsDropped) {
    harness::HttpTestServer server;
    Outcome out;
    post(server.baseUrl() + "/a", "1", &out);
    // Let the answer reach the queue, then reset before any frame delivers it.
    for (int i = 0; i < 500 && client()->runningTransfers() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Director::reset();
    for (int i = 0; i < 10; ++i) Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_FALSE(out.called);
    EXPECT_EQ(server.received().size(), 1u);
}

// The process's mapped size in bytes (VmSize), 0 when unknown.
rlim_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        unsigned long kib = 0;
        if (std::sscanf(line.c_str(), "VmSize: %lu kB", &kib) == 1) return static_cast<rlim_t>(kib) * 1024;
    }
    return 0;
}

class HttpFacilityLimitTest : public HttpFacilityTest {
protected:
    // In a child process: an address-space limit just above what is mapped leaves no room for a
    // thread's stack, so the transfer thread cannot start. 0 when the request failed as it should.
    int sendWithoutRoomForAThread() {
        Outcome out;
        rlim_t mapped = mappedBytes();
        if (mapped == 0) return 3;
        rlimit limit{mapped + 2 * 1024 * 1024, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
        post("http://127.0.0.1:9/x", "1", &out);
        bool calledAtOnce = out.called;
        limit.rlim_cur = RLIM_INFINITY;
        setrlimit(RLIMIT_AS, &limit);
        stepUntilCalled(out, 5);
        bool ok = !calledAtOnce && out.called && !out.succeed && out.code == 0 &&
                  out.error.find("cannot start a transfer thread") != std::string::npos &&
                  client()->pendingCount() == 0;
        return ok ? 0 : 4;
    }
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WALLHOPPERS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WALLHOPPERS_SANITIZED 1
#endif
#endif

TEST_F(HttpFacilityLimitTest, WithoutAThreadForTheTransferTheRequestFailsOnALaterFrame) {
#ifdef WALLHOPPERS_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#else
    EXPECT_EXIT(std::_Exit(sendWithoutRoomForAThread()), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
