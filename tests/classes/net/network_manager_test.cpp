// The request dispatcher: the action path table, channels and base URLs, numbered actions through the
// local server to the parser, bodies that are not JSON, failed transfers, and the picture upload.
#include <rapidjson/document.h>

#include <fstream>

#include "app/Settings.h"
#include "classes/net/net_test_support.h"
#include "net/CNetworkManager.h"
#include "net/CSNSRequest.h"
#include "servers/http_test_server.h"

namespace {

// Drives the dispatcher singleton against a local server and keeps a copy of each HttpState its
// parser receives. Requests finish only while frames run, so a test sends, pumps until answers_
// has the expected size, and then reads it.
class NetworkManagerTest : public nettest::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        manager_ = CNetworkManager::getNewworkManager();
        manager_->SetAnswerParser([this](HttpState state) {
            // Once false it stays false, so a single delivery on another thread still shows when
            // the test checks the flag at its end.
            onFrameThread_ = onFrameThread_ && std::this_thread::get_id() == frameThread_;
            answers_.push_back(state);
        });
    }
    // The override lives in the settings, outside the fixture, so it is reset here after each
    // test. Otherwise the channel test's URL would carry over into later ones.
    void TearDown() override {
        settings::setLeaderboardUrlOverride("");
        NetTest::TearDown();
    }
    // The base address ends in a slash because the action's path is appended to it as it stands:
    // "/services/" and "getsortbylevel.action" are hit as "/services/getsortbylevel.action".
    void useServer() {
        ASSERT_TRUE(server_.ok());
        manager_->SetServerAddress(server_.url("/services/"));
    }
    // The "status" object the server echoes: the path, the request's Content-Type and its body.
    static std::string statusField(const HttpState& state, const char* key) {
        rapidjson::Document document;
        document.Parse(state.data.c_str());
        // The marker text makes a comparison fail with a readable value, where looking up a
        // missing member would trip rapidjson's own assertion.
        if (document.HasParseError() || !document.HasMember("status")) return "<no status>";
        return document["status"][key].GetString();
    }

    testserver::HttpTestServer server_;
    CNetworkManager* manager_ = nullptr;
    std::vector<HttpState> answers_;
    bool onFrameThread_ = true;
};

TEST_F(NetworkManagerTest, EveryActionNumberHasItsPathAndOthersHaveNone) {
    // The server's paths, fixed on its side: every number is checked.
    const std::pair<int, const char*> paths[] = {
        {1, "login.action"},
        {2, "getscore.action"},
        {3, "getallscore.action"},
        {4, "uploadscore28.action"},
        {5, "getversion.action"},
        {6, "getworldsort26.action"},
        {7, "getmyworldsort26.action"},
        {8, "registertest26.action"},
        {9, "logout.action"},
        {10, "logintest26.action"},
        {11, "publickey.action"},
        {12, "updateinfotest26.action"},
        {13, "getclientstepsort26.action"},
        {15, "getmyworldsortbypage26.action"},
        {16, "getscore27.action"},
        {17, "fbuploadimg27.action"},
        {18, "fbuploadimg!upload.action"},
        {19, "fbuploadimg.action"},
        {20, "userfeedbacksave.action"},
        {21, "getlevelmaxscore.action"},
        {22, "getmaxlevel.action"},
        {23, "uploadendless.action"},
        {24, "getendlesssort.action"},
        {25, "getendlessscore.action"},
        {26, "uploadmodal.action"},
        {27, "getendlessuser.action"},
        {28, "pkmatch.action"},
        {29, "getsortbylevel.action"},
        {30, "getsortbylevel.action"},
        {31, "logintest29.action"},
        {32, "deleteuser.action"},
        {33, "loginbingfb.action"},
        {0, ""},
        {14, ""},
        {34, ""},
        {99, ""},
        {-1, ""},
    };
    // 14 is a gap inside 1..33, while -1, 0, 34 and 99 lie outside it. EXPECT goes on after a
    // mismatch, so one run names every wrong number.
    for (const auto& entry : paths) EXPECT_EQ(manager_->GetRequestUrlByID(entry.first), entry.second) << entry.first;
}

TEST_F(NetworkManagerTest, ChannelsSelectTheConfiguredBaseUrlsAndOthersLeaveItAsItWas) {
    // Read before any channel is selected: these are the values the dispatcher and the shared
    // client already have.
    EXPECT_EQ(manager_->GetNetChannel(), 0);
    EXPECT_EQ(CHttpClient::getInstance()->getTimeoutForRead(), 15);
    // Channel 1 comes before 0 so that going back to 0 has to change the address; the two URLs are
    // checked to differ below. Channel 3 has no URL of its own and takes channel 0's.
    const std::pair<int, std::string> channels[] = {{1, settings::leaderboardBaseUrl(1)},
                                                    {0, settings::leaderboardBaseUrl(0)},
                                                    {2, settings::leaderboardBaseUrl(2)},
                                                    {3, settings::leaderboardBaseUrl(0)}};
    for (const auto& entry : channels) {
        manager_->SetNetChannel(entry.first);
        EXPECT_EQ(manager_->GetServerAddress(), entry.second) << entry.first;
    }
    EXPECT_NE(settings::leaderboardBaseUrl(0), settings::leaderboardBaseUrl(1));
    // 15 is the length of "/ZUNO/services/", so this compares the end of the URL and leaves the
    // host open.
    EXPECT_EQ(settings::leaderboardBaseUrl(2).substr(settings::leaderboardBaseUrl(2).size() - 15), "/ZUNO/services/");
    // An address no channel has: if channel 7 fell back to a configured URL, it would show.
    manager_->SetServerAddress("http://elsewhere/services/");
    manager_->SetNetChannel(7);
    EXPECT_EQ(manager_->GetServerAddress(), "http://elsewhere/services/");

    // The desktop's --leaderboard-url stands in for every channel's URL.
    settings::setLeaderboardUrlOverride("http://127.0.0.1:9/services/");
    manager_->SetNetChannel(1);
    EXPECT_EQ(manager_->GetServerAddress(), "http://127.0.0.1:9/services/");
    // Even with the override in force, a number that is no channel gets an empty URL.
    EXPECT_EQ(settings::leaderboardBaseUrl(5), "");
}

TEST_F(NetworkManagerTest, ANumberWithoutAPathSendsNothing) {
    useServer();
    manager_->RequestAction(14, "a=1");
    manager_->RequestAction(99, "a=1");
    manager_->RequestAction(STNetAction{0, "a=1"}, STNetAction{});
    EXPECT_EQ(manager_->GetHttpRequestCount(), 0u);
    // The two uploads are turned away for different reasons: 14 has no path, while 17 has one but
    // the uid is empty.
    manager_->RequestUploadHeadActoin("7", dir_ + "none.jpg", "", 14);
    manager_->RequestUploadHeadActoin("", dir_ + "none.jpg", "", 17);
    EXPECT_EQ(manager_->GetHttpRequestCount(), 0u);
    // Sending is asynchronous, so zero hits mean something only after frames have run long enough
    // for a stray request to arrive.
    pumpFor(0.2);
    EXPECT_EQ(server_.totalHits(), 0);
    EXPECT_TRUE(answers_.empty());
}

TEST_F(NetworkManagerTest, AnActionIsAFormPostWhoseJsonAnswerReachesTheParserOnceOnTheFrameLoop) {
    useServer();
    manager_->SetHeaders({"X-Left: over"});
    // Action 25 is not sent alongside: the count stays at 1, and its number and parameters come
    // back in nextAction, with 7 in extra, for the parser to use.
    manager_->RequestAction(31, "ptcode=P&username=Ann+B&uuid=0", 25, "ptcode=P&modal=1", 7);
    EXPECT_TRUE(manager_->GetHeaders().empty());  // numbered actions carry no extra headers
    EXPECT_EQ(manager_->GetHttpRequestCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !answers_.empty(); }));
    // pumpUntil stops at the first answer; these further frames would let a second delivery of the
    // same request show up.
    pumpFor(0.1);
    ASSERT_EQ(answers_.size(), 1u);
    const HttpState& state = answers_[0];
    EXPECT_TRUE(onFrameThread_);
    EXPECT_TRUE(state.succeed);
    EXPECT_TRUE(state.parsed);
    EXPECT_EQ(state.tag, "31");
    EXPECT_EQ(state.action.id, 31);
    EXPECT_EQ(state.action.params, "ptcode=P&username=Ann+B&uuid=0");
    EXPECT_EQ(state.nextAction.id, 25);
    EXPECT_EQ(state.nextAction.params, "ptcode=P&modal=1");
    EXPECT_EQ(state.extra, 7);
    EXPECT_EQ(statusField(state, "path"), "logintest29.action");
    EXPECT_EQ(statusField(state, "body"), "ptcode=P&username=Ann+B&uuid=0");
    EXPECT_EQ(statusField(state, "contentType"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(logged("actionID = 31,response code: 200"));
    EXPECT_EQ(manager_->GetHttpRequestCount(), 0u);  // handed over and released
}

TEST_F(NetworkManagerTest, OnlyTheActionRecordFormKeepsTheDispatchersHeaderLines) {
    useServer();
    manager_->SetHeaders({"X-Probe: kept"});
    manager_->RequestAction(STNetAction{2, "a=1"}, STNetAction{});
    // Waiting for each answer before the next request keeps answers_ in sending order, so index 1
    // is surely the second request's.
    ASSERT_TRUE(pumpUntil([&] { return answers_.size() == 1; }));
    EXPECT_EQ(statusField(answers_[0], "probe"), "kept");
    // A default STNetAction has the number -1, which stands for no following action.
    EXPECT_EQ(answers_[0].nextAction.id, -1);
    manager_->RequestAction(2, "a=2");
    ASSERT_TRUE(pumpUntil([&] { return answers_.size() == 2; }));
    EXPECT_EQ(statusField(answers_[1], "probe"), "");
}

TEST_F(NetworkManagerTest, Action30GoesToTheSameAddressAsAction29) {
    useServer();
    manager_->RequestAction(29, "level=1");
    manager_->RequestAction(30, "level=2");
    ASSERT_TRUE(pumpUntil([&] { return answers_.size() == 2; }));
    EXPECT_EQ(server_.hits("/services/getsortbylevel.action"), 2);
    for (const HttpState& state : answers_) EXPECT_EQ(statusField(state, "path"), "getsortbylevel.action");
}

TEST_F(NetworkManagerTest, ABodyThatIsNotJsonReachesTheParserUnparsedAndItsErrorIsLoggedAsText) {
    useServer();
    manager_->RequestAction(20, "reply=text");
    ASSERT_TRUE(pumpUntil([&] { return !answers_.empty(); }));
    const HttpState& state = answers_[0];
    // succeed speaks of the transfer and parsed of the body, so an answer can arrive whole and
    // still be unusable. Its text is then dropped, and data is empty.
    EXPECT_TRUE(state.succeed);
    EXPECT_FALSE(state.parsed);
    EXPECT_EQ(state.data, "");
    EXPECT_TRUE(logged("CSNSRequest::efficacyData() /GetParseError :Invalid value."));
}

TEST_F(NetworkManagerTest, AFailedTransferReachesTheParserWithLibcurlsText) {
    useServer();
    manager_->RequestAction(4, "reply=missing");
    int port;
    {
        // This server lives only inside the block. Its port was free a moment ago and nobody
        // listens there once it is gone, so a connection to it is refused.
        testserver::HttpTestServer gone;
        ASSERT_TRUE(gone.ok());
        port = gone.port();
    }
    // Action 4 is already on its way with the old address, which was fixed when it was requested;
    // it still ends in the first server's 404.
    manager_->SetServerAddress("http://127.0.0.1:" + std::to_string(port) + "/services/");
    manager_->RequestAction(23, "score=1");
    ASSERT_TRUE(pumpUntil([&] { return answers_.size() == 2; }));
    for (const HttpState& state : answers_) {
        EXPECT_FALSE(state.succeed);
        EXPECT_FALSE(state.parsed);
        // The two failures can arrive in either order, so they are told apart by action number,
        // not by position.
        if (state.action.id == 4) {
            EXPECT_EQ(state.data, "");  // an HTTP 404 has no libcurl text
        } else {
            // Without its first letter the fragment matches both "Connect" and "connect" in
            // libcurl's wording.
            EXPECT_NE(state.data.find("onnect"), std::string::npos) << state.data;
        }
    }
    EXPECT_TRUE(logged("response failed-------------------------------------action:4"));
    EXPECT_TRUE(logged("response failed-------------------------------------action:23"));
    EXPECT_EQ(manager_->GetHttpRequestCount(), 0u);
}

TEST_F(NetworkManagerTest, APictureUploadSendsTheFileThenTheUidAndTheNameOnlyWhenGiven) {
    useServer();
    std::string picture = dir_ + "zuno_sns_42.jpg";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the upload reads them.
    std::ofstream(picture, std::ios::binary) << "JPEGDATA";
    manager_->RequestUploadHeadActoin("42", picture, "", 17);
    manager_->RequestUploadHeadActoin("42", picture, "Bo", 17);
    EXPECT_EQ(manager_->GetHttpRequestCount(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return answers_.size() == 2; }));
    std::vector<std::string> bodies;
    for (const HttpState& state : answers_) {
        EXPECT_TRUE(state.parsed);
        EXPECT_EQ(state.action.id, 17);
        EXPECT_EQ(state.tag, "17");
        EXPECT_EQ(statusField(state, "path"), "fbuploadimg27.action");
        // The boundary is generated, so only the text before it is compared; rfind from position 0
        // gives 0 just when the value starts with it.
        EXPECT_EQ(statusField(state, "contentType").rfind("multipart/form-data; boundary=", 0), 0u);
        bodies.push_back(statusField(state, "body"));
    }
    // The uploads may finish in either order. The body without a name is a prefix of the other, so
    // sorting puts it first.
    std::sort(bodies.begin(), bodies.end());
    const std::string twoParts = "part=img|zuno_sns_42.jpg|Image/jpeg|JPEGDATA\npart=uuid||multipart/form-data|42\n";
    EXPECT_EQ(bodies[0], twoParts);
    EXPECT_EQ(bodies[1], twoParts + "part=username||multipart/form-data|Bo\n");
}

TEST_F(NetworkManagerTest, ARequestOutsideTheListStaysAliveUntilItsAnswer) {
    useServer();
    CSNSRequest* request = CSNSRequest::Create();
    // Sent directly, the request never enters the dispatcher's list, so no reference there keeps
    // it alive. Its answer still reaches the dispatcher's parser.
    request->RequestAction({}, server_.url("/services/getversion.action"), STNetAction{5, "v=1"}, STNetAction{}, -1);
    // Emptying the pool now, before any frame runs, leaves only what the request holds for itself
    // while in flight; without that it would be destroyed before its answer.
    engine::AutoreleasePool::getInstance().clear();  // the creator's reference is gone
    ASSERT_TRUE(pumpUntil([&] { return !answers_.empty(); }));
    EXPECT_TRUE(answers_[0].parsed);
    EXPECT_EQ(answers_[0].action.id, 5);
}

}  // namespace
