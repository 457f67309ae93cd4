// The network tests' fixture.
#include "classes/net/net_test_support.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "net/CNetworkManager.h"

namespace nettest {

// Gives a test its own directory, a captured log and a fresh engine, and stands in for the game's
// main loop. Transfers end on other threads and their answers wait in the engine's queue, so
// nothing is delivered unless pumpUntil() runs frames. A call-back then copies the response into
// deliveries_, where deliveryOf() finds it by tag. The captured log is behind a mutex, while
// deliveries_ has none because it is used on the frame thread alone.
std::atomic<int> CountedRequest::alive{0};

void NetTest::SetUp() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/wallhoppers-net-XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir_ = std::string(made) + "/";
    frameThread_ = std::this_thread::get_id();
    engine::setLogToStderr(false);
    // Log lines can come from transfer threads, hence the lock. The sink captures this, so
    // TearDown() must remove it before the fixture goes.
    sink_ = engine::addLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex_);
        logs_.push_back(line);
    });
    engine::Director::reset();
    engine::FileUtils::reset();
    // Set after the reset, so that the path belongs to the instance the test will use.
    engine::FileUtils::getInstance()->setWritablePath(dir_);
}

void NetTest::TearDown() {
    // Every test waits for its own deliveries; nothing may arrive for the next one.
    CNetworkManager::destroyInstance();
    CHttpClient::destroyInstance();
    // Hand-overs still queued run now, while the fixture, its log sink and its directory exist.
    pumpFor(0.05);
    engine::removeLogSink(sink_);
    engine::setLogToStderr(true);
    engine::FileUtils::reset();
    std::filesystem::remove_all(dir_);
}

bool NetTest::pumpUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds without a
        // frame.
        if (std::chrono::steady_clock::now() > end) return false;
        engine::Director::getInstance()->mainLoop(1.0f / 60, false);
        // The frame time is a fixed 1/60 s whatever the real time; the sleep gives the transfer
        // threads a turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void NetTest::pumpFor(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The limit is a second longer than the wait, so the wait ends by its condition.
    pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, seconds + 1);
}

int NetTest::timesLogged(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(logMutex_);
    int times = 0;
    for (const std::string& line : logs_) {
        if (line.find(fragment) != std::string::npos) ++times;
    }
    return times;
}

CHttpRequest* NetTest::makeRequest(CHttpRequest::Type type, const std::string& url, const std::string& tag,
                                   const std::string& body, const std::vector<std::string>& headers) {
    auto* request = new CountedRequest();
    request->setRequestType(type);
    request->setUrl(url);
    request->setTag(tag);
    // With an empty body the request data stays null.
    if (!body.empty()) request->setRequestData(body.data(), body.size());
    request->setHeaders(headers);
    // The response is copied because it belongs to the client. The call-back captures this and
    // must not outlive the fixture.
    request->setResponseCallback([this](CHttpClient* client, CHttpResponse* response) {
        Delivery d;
        d.tag = response->getCHttpRequest()->getTag();
        d.onFrameThread = std::this_thread::get_id() == frameThread_;
        d.hadClient = client != nullptr;
        d.succeed = response->isSucceed();
        d.code = response->getResponseCode();
        d.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        d.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        d.error = response->getErrorBuffer();
        deliveries_.push_back(d);
    });
    return request;
}

Delivery NetTest::transfer(CHttpRequest::Type type, const std::string& url, const std::string& body,
                           const std::vector<std::string>& headers, bool immediate) {
    std::string tag = "transfer-" + std::to_string(++nextTag_);
    CHttpRequest* request = makeRequest(type, url, tag, body, headers);
    if (immediate) {
        CHttpClient::getInstance()->sendImmediate(request);
    } else {
        CHttpClient::getInstance()->send(request);
    }
    request->release();
    EXPECT_TRUE(pumpUntil([&] { return deliveryOf(tag) != nullptr; })) << "no delivery for " << url;
    const Delivery* found = deliveryOf(tag);
    // After a time-out the caller gets an empty Delivery with code 0, and the test goes on with a
    // failure recorded.
    return found ? *found : Delivery{};
}

// The pointer leads into the vector: the next delivery or a clear() can make it invalid.
const Delivery* NetTest::deliveryOf(const std::string& tag) const {
    for (const Delivery& d : deliveries_) {
        if (d.tag == tag) return &d;
    }
    return nullptr;
}

}  // namespace nettest

// The test server's library is not built with ThreadSanitizer, so the tool cannot see the locks inside
// it and reports its own hand-overs between its threads. Those reports are about the server only; the
// client under test never calls into that library.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }
#endif
#endif
