// The device report at launch against a real server on 127.0.0.1: the request on the wire, an
// identifier that cannot add fields, and the log line of every outcome while the frame loop goes on.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/Settings.h"
#include "engine/net/http_facility.h"
#include "platform/JavaBridge.h"
#include "platform/ZunoHelper.h"
#include "support/game_harness.h"
#include "support/http_test_server.h"

namespace {

// A Java side whose helper answers getUUID with a fixed identifier.
class UuidBridge : public RecordingJavaBridge {
public:
    explicit UuidBridge(std::string uuid) : uuid_(std::move(uuid)) {}
    // Answers only the exact class, method and signature of getUUID. Every other call returns
    // false and does not set the identifier.
    bool callStaticString(const std::string& cls, const std::string& method, const std::string& sig,
                          const std::vector<Arg>& args, std::string* result) override {
        // The base class gets every call first, including the one answered below. Its return value
        // is dropped, so false or true is decided here alone.
        RecordingJavaBridge::callStaticString(cls, method, sig, args, result);
        if (cls != "com/zunogame/nativeactivity/ZunoHelper" || method != "getUUID" || sig != "()Ljava/lang/String;")
            return false;
        *result = uuid_;
        return true;
    }

private:
    std::string uuid_;
};

class DeviceReportTest : public harness::GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        // The report URL is a setting shared by the whole process, so it is kept here for TearDown
        // to put back.
        previousUrl_ = settings::reportBaseUrl();
    }
    // Undoes what a test changed in shared state: the URL set by report() and the short timeouts
    // of the outcome tests. Without this, later tests would inherit a one-test server address.
    void TearDown() override {
        settings::setReportBaseUrl(previousUrl_);
        engine::network::HttpClient::getInstance()->setTimeouts(10, 30);
        GameHarness::TearDown();
    }

    // Sends the report to `baseUrl` and steps the frame loop until its outcome is logged (at most
    // `seconds` of real time); returns the steps taken meanwhile.
    int report(const std::string& baseUrl, const std::string& uuid = "", double seconds = 10) {
        // The bridge and the URL must both be in place before postData, or the request would go
        // out with another identifier or to another address.
        JavaBridge::setInstance(std::make_unique<UuidBridge>(uuid));
        settings::setReportBaseUrl(baseUrl);
        ZunoHelper::getInstance()->postData();
        // The limit is measured in real time, not in steps, because the network does not follow
        // the frame clock.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int steps = 0;
        // The text stops before the code, so it matches every outcome: 200, 500 and 0. The loop
        // also ends at the deadline without telling the caller, so each test checks the log
        // itself.
        while (!logged("ZunoHelper: device report request finished") && std::chrono::steady_clock::now() < deadline) {
            step();
            ++steps;
            // The pause leaves the request time to progress and keeps the loop from spinning; one
            // second of waiting then makes at most about 500 steps.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return steps;
    }

    std::string previousUrl_;
};

TEST_F(DeviceReportTest, OneFormPostWithTheExactBodyGoesToTheUploadPath) {
    harness::HttpTestServer server;
    report(server.baseUrl(), "0f6b2c1e-77aa");
    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/services/uploadimei.action");
    EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
    const std::string body = "imei=0f6b2c1e-77aa&ptcode=20181107KPZA&phoneType=2&clcode=1002";
    EXPECT_EQ(received[0].body, body);
    EXPECT_TRUE(logged(body)) << "the body is logged as one line";
    EXPECT_TRUE(logged("ZunoHelper: device report request finished (code 200)"));
    EXPECT_FALSE(logged("ERROR BUFFER"));
}

TEST_F(DeviceReportTest, AnIdentifierCannotAddOrChangeAField) {
    harness::HttpTestServer server;
    // Holds each character with a meaning in a form body, plus a two-byte and a three-byte UTF-8
    // character. The literal plus must become %2B, because a bare plus is read back as a space,
    // which is how the real space is sent.
    const std::string uuid = "a&ptcode=EVIL+1 =x&clcode=9 \xC3\xBC\xE4\xB8\xAD";
    report(server.baseUrl(), uuid);
    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(
        received[0].body,
        "imei=a%26ptcode%3DEVIL%2B1+%3Dx%26clcode%3D9+%C3%BC%E4%B8%AD&ptcode=20181107KPZA&phoneType=2&clcode=1002");
    // What the server reads back: the four fields, the identifier intact.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"clcode", "1002"}, {"imei", uuid}, {"phoneType", "2"}, {"ptcode", "20181107KPZA"}};
    // The comparison depends on order: the expected list is sorted by name, although the body
    // starts with imei. A second ptcode or clcode would add an entry and fail here.
    EXPECT_EQ(received[0].params, fields);
}

enum class Server { Answers200, Answers500, Refuses, NeverAnswers };

struct Outcome {
    Server server;
    const char* finished;
    const char* error;  // null: no error line
};

// The enum value is the index into the names, so a new Server value needs its name at the same
// position.
std::string outcomeName(const ::testing::TestParamInfo<Outcome>& info) {
    const char* names[] = {"Answers200", "Answers500", "Refuses", "NeverAnswers"};
    return names[static_cast<int>(info.param.server)];
}

class DeviceReportOutcomeTest : public DeviceReportTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(DeviceReportOutcomeTest, EndsInItsLogLineWhileTheFrameLoopKeepsStepping) {
    const Outcome& c = GetParam();
    harness::HttpTestServer server;
    harness::SilentServer silent;
    // Short enough that the silent server's case ends in a timeout well inside the ten seconds
    // report() waits. TearDown restores the longer values.
    engine::network::HttpClient::getInstance()->setTimeouts(2, 1);
    // The upload path is appended to this base, so the prefix /status/500 selects the failing
    // answer without changing the helper.
    std::string base = c.server == Server::Answers200   ? server.baseUrl()
                       : c.server == Server::Answers500 ? server.baseUrl() + "/status/500"
                       : c.server == Server::Refuses    ? "http://127.0.0.1:" + std::to_string(harness::refusedPort())
                                                        : "http://127.0.0.1:" + std::to_string(silent.port());
    int steps = report(base);
    EXPECT_TRUE(logged(c.finished));
    if (c.error) {
        EXPECT_TRUE(logged(c.error));
    } else {
        EXPECT_FALSE(logged("ERROR BUFFER"));
    }
    // A send that blocked the frame loop until the timeout would leave only a few steps counted.
    if (c.server == Server::NeverAnswers) {
        EXPECT_GT(steps, 10) << "frames ran while the server kept silent";
    }
}

// Code 0 means that no HTTP answer came, so a refused connection and a timeout share it and only
// the error line tells them apart. A 500 is a finished request with its own code and still logs an
// error.
INSTANTIATE_TEST_SUITE_P(
    Servers, DeviceReportOutcomeTest,
    ::testing::Values(Outcome{Server::Answers200, "ZunoHelper: device report request finished (code 200)", nullptr},
                      Outcome{Server::Answers500, "ZunoHelper: device report request finished (code 500)",
                              "ERROR BUFFER:the server answered HTTP 500"},
                      Outcome{Server::Refuses, "ZunoHelper: device report request finished (code 0)",
                              "ERROR BUFFER:Failed to connect to 127.0.0.1 port"},
                      Outcome{Server::NeverAnswers, "ZunoHelper: device report request finished (code 0)",
                              "ERROR BUFFER:Operation timed out"}),
    outcomeName);

// Calls the completion handler directly with a null client and a null response; no request is
// sent.
TEST_F(DeviceReportTest, NoResponseIsLoggedAsSuch) {
    ZunoHelper::getInstance()->httpCompleted(nullptr, nullptr);
    EXPECT_TRUE(logged("Log:response =null,plase check it."));
}

}  // namespace
