// Logins and the requests that are refused, against the local leaderboard server: the exact parameter
// texts, the answer of a guest login, a cancelled login, the Facebook logins, feedback and the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/UserCache.h"
#include "sns_test_support.h"

namespace {

using snstest::SnsTest;

// Drives the client's login, upload, feedback and picture calls and compares what the server
// received and stored with the client's own record, its log, its bridge calls and its observer.
// Answers arrive asynchronously, so a test sends, waits for a given number of requests of one
// action, lets the client go idle, and then reads the results. Among the actions, 31 is the guest
// login, 25 and 16 are the queries that follow it, 10 and 33 are the Facebook logins and 17 is the
// picture. Expected ids such as 1 rely on an empty player table.
class SnsLoginTest : public SnsTest {};

TEST_F(SnsLoginTest, AGuestLoginSendsTheRecordAndASecondOneSendsNothing) {
    CSNSManager* sns = startClient();
    sns->ActionLogin29("Ann", 0);
    // Read before the answer arrives; the saved file, the form and the server's row must all show
    // this same number.
    const int head = my()->headId;
    EXPECT_GE(head, 0);
    EXPECT_LE(head, 11);
    EXPECT_TRUE(sns->getIsLogined()) << "logged in from the moment of sending";
    {
        // Saved at once, before any answer: the fresh guest with its head.
        CUser* saved = CUser::create();
        CUser* cache = CUser::create();
        int guest = 0;
        ASSERT_TRUE(usercache::load(CSNSManager::GetUserCachePath(), *saved, *cache, guest));
        EXPECT_EQ(saved->name, "Ann");
        EXPECT_EQ(saved->uid, 0);
        EXPECT_EQ(saved->headId, head);
    }
    // Neither repeat goes out, not even the one with another name, because the client already
    // counts as logged in; the single request 31 below proves it.
    sns->ActionLogin29("Ann", 0);
    sns->ActionLogin29("Other", 5);

    ASSERT_TRUE(waitIdle());
    // The queries are sent after the login's answer, so a request 16 also shows that the answer
    // was handled.
    ASSERT_TRUE(waitForRequests(16, 1));
    auto logins = server_->requests(31);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].body,
              "ptcode=20170923QHTW&imei=&phoneType=2&lcode=1000&username=Ann&uuid=0&img=" + std::to_string(head));
    // The server's answer gave the player an id; the queries followed.
    EXPECT_EQ(my()->uid, 1);
    EXPECT_EQ(my()->name, "Ann");
    EXPECT_EQ(server_->requests(25).at(0).body, "ptcode=20170923QHTW&modal=1");
    EXPECT_EQ(server_->requests(16).at(0).body, "ptcode=20170923QHTW");
    EXPECT_EQ(observer_.count(31), 1);
    EXPECT_EQ(observer_.notes.front().second.succeed, true);
    auto rows = server_->query("SELECT uuid, username, img, utype FROM players");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Ann", std::to_string(head), "1"}));
}

// Id 7, the name Bo and head 3 differ from anything the client sent, so finding them in the record
// shows they came from the answer.
TEST_F(SnsLoginTest, TheAnswerOfAGuestLoginFillsTheOwnRecord) {
    CSNSManager* sns = startClient();
    // Must be set before the login is sent, or the server would answer with a real account.
    ASSERT_TRUE(
        server_->answerOnce("logintest29.action", R"({"errcode":0,"status":{"uuid":7,"username":"Bo","img":"3"}})"));
    sns->ActionLogin29("Ann", 0);
    ASSERT_TRUE(waitForRequests(16, 1));
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(my()->uid, 7);
    EXPECT_EQ(my()->utype, 1);
    EXPECT_EQ(my()->name, "Bo");
    EXPECT_EQ(my()->headId, 3);
    auto alias = bridgeCalls("addAlias");
    ASSERT_EQ(alias.size(), 1u);
    EXPECT_TRUE(alias[0].has("\"args\":[\"7\"]")) << alias[0].body;
    EXPECT_EQ(server_->requests(25).size(), 1u);

    // Loads the file again to show that the answer's values were saved and not just kept in
    // memory.
    CUser* saved = CUser::create();
    CUser* cache = CUser::create();
    int guest = 0;
    ASSERT_TRUE(usercache::load(CSNSManager::GetUserCachePath(), *saved, *cache, guest));
    EXPECT_EQ(saved->uid, 7);
    EXPECT_EQ(saved->name, "Bo");
    EXPECT_EQ(saved->headId, 3);
}

// "img" as a number picks a built-in head when its whole part names one, however the number is
// written; any other number keeps the head with a log line, and text that is no number is the
// picture's address.
TEST_F(SnsLoginTest, TheHeadNumberOfALoginAnswerIsTakenOnlyWhenItNamesAHead) {
    struct Case {
        // Pasted unescaped between the quotes, so the \\n of one case reaches the client as a JSON
        // escape for a line break.
        const char* img;  // the JSON string's contents
        int head;         // -1: the guest's own head stays
    };
    // Heads run from 0 to 11. "11.5" has the whole part 11 and is taken; "1e2" is 100 and "12.0"
    // is 12, so both are refused.
    const Case cases[] = {
        {"11", 11},
        {"0", 0},
        {" 7\\n", 7},
        {"007", 7},
        {"3.0", 3},
        {"+5", 5},
        {"2e0", 2},
        {"11.5", 11},
        {"12", -1},
        {"12.0", -1},
        {"-1", -1},
        {"1e2", -1},
        {"99999999999999999999", -1},
        {"x/5.png", -1},
    };
    // The server and its request list outlive each case's client, so the number of requests 16 to
    // wait for grows by one per case.
    size_t answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.img);
        CSNSManager::DestroyInstance();
        // Removes the record saved by the case before, so that every client begins as a new guest
        // and not as player 7.
        std::remove(CSNSManager::GetUserCachePath().c_str());
        CSNSManager* sns = startClient();
        ASSERT_TRUE(server_->answerOnce("logintest29.action",
                                        std::string(R"({"errcode":0,"status":{"uuid":7,"img":")") + c.img + "\"}}"));
        sns->ActionLogin29("Ann", 0);
        my()->headId = 4;  // before the answer; none of the heads the table expects
        ASSERT_TRUE(waitForRequests(16, ++answered));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(my()->uid, 7);
        const bool picture = std::string(c.img) == "x/5.png";
        EXPECT_EQ(my()->headId, c.head < 0 ? 4 : c.head);
        EXPECT_EQ(my()->photoUrl, picture ? c.img : "");
        // The log line is expected for numbers that name no head; for an accepted head or a
        // picture address it must be absent.
        const bool refused = c.head < 0 && !picture;
        EXPECT_EQ(logged(std::string("SNS: head number ") + c.img + " is not one of the built-in heads; kept 4"),
                  refused);
        // One observer_ serves all the cases, so it leaves this client before the next round
        // destroys it.
        sns->DelNetworkObserver(&observer_);
    }
}

TEST_F(SnsLoginTest, AnAnswerToACancelledLoginChangesNothingAndNotifiesNobody) {
    CSNSManager* sns = startClient();
    ASSERT_TRUE(
        server_->answerOnce("logintest29.action", R"({"errcode":0,"status":{"uuid":7,"username":"Bo","img":"3"}})"));
    sns->ActionLogin29("Ann", 0);
    // Set after sending but before the wait in which the answer is handled, so the request is out
    // and its answer finds the login cancelled.
    sns->setIsOffLogin(true);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(logged("取消登陆回调"));
    EXPECT_EQ(my()->uid, 0);
    EXPECT_EQ(my()->name, "Ann");
    EXPECT_EQ(observer_.notes.size(), 0u);
    EXPECT_TRUE(bridgeCalls("addAlias").empty());
    EXPECT_TRUE(server_->requests(25).empty());
}

// First tries the calls without a login, then marks the client as logged in, so that the level and
// modal of 0 are what stops the last two.
TEST_F(SnsLoginTest, RequestsThatMustNotGoOutSendNothing) {
    CSNSManager* sns = startClient();
    sns->ActionUploadScore(3, 500);
    EXPECT_TRUE(logged("CSNSManager::ActionUploadScore 用户未登录，不上传"));
    sns->ActionArcadeUploadScore(1, 3, 500);
    sns->ActionLoginPlugin(ENM_PLUGIN_OTHER);
    sns->setIsLogined(true);
    sns->ActionUploadScore(0, 500);
    sns->ActionArcadeUploadScore(0, 3, 500);
    EXPECT_EQ(sns->getUploadStatus(), 0);
    EXPECT_TRUE(waitIdle());
    EXPECT_TRUE(server_->requests().empty());
}

// The same call sends action 10 without a uuid while the own uid is 0, and action 33 with uuid=1
// once the uid is 1.
TEST_F(SnsLoginTest, TheFacebookLoginBindsAServerAccountOnlyWhenItHasAnId) {
    CSNSManager* sns = startClient();
    CUser* facebook = sns->GetMySelfFacebook();
    facebook->m_i64Id = 10203040506070809LL;
    facebook->name = "Ann Lee";
    facebook->email = "a+b@x.org";
    my()->utype = 1;
    my()->uid = 0;
    sns->ActionLoginPlugin(ENM_PLUGIN_FACEBOOK);
    ASSERT_TRUE(waitForRequests(10, 1));
    // Values are form-encoded: the space becomes "+", a real "+" becomes %2B and "@" becomes %40.
    EXPECT_EQ(server_->requests(10)[0].body,
              "ptcode=20170923QHTW&facebookID=10203040506070809&username=Ann+Lee&email=a%2Bb%40x.org&imei=&"
              "phoneType=2&lcode=1000");
    EXPECT_EQ(facebook->utype, 0);
    EXPECT_EQ(sns->getCacheLoginType(), 2);
    ASSERT_TRUE(waitIdle());
    // The own record takes over the Facebook id and type; this is read after the wait, when the
    // answer has been handled.
    EXPECT_EQ(my()->utype, 0);
    EXPECT_EQ(my()->m_i64Id, 10203040506070809LL);

    // A guest account with a server id binds Facebook to it (33).
    my()->utype = 1;
    my()->uid = 1;
    sns->ActionLoginPlugin(ENM_PLUGIN_FACEBOOK);
    ASSERT_TRUE(waitForRequests(33, 1));
    EXPECT_EQ(server_->requests(33)[0].body,
              "ptcode=20170923QHTW&facebookID=10203040506070809&username=Ann+Lee&email=a%2Bb%40x.org&imei=&"
              "phoneType=2&lcode=1000&uuid=1");
}

TEST_F(SnsLoginTest, ValuesCannotAddParametersAndLongTextsAreSentWhole) {
    CSNSManager* sns = startClient();
    // Sent without escaping, this name would bring its own uuid and img. The stored row must hold
    // the full text as the name and still have the client's head as img.
    std::string name = "Ann&uuid=99&img=5 " + std::string(600, 'x');
    sns->ActionLogin29(name, 0);
    sns->ActionFeedback("Great game & more=fun \xE4\xB8\xAD " + std::string(1000, 'y'), "ignored");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(waitIdle());
    auto players = server_->query("SELECT username, img FROM players");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0][0], name);
    EXPECT_EQ(players[0][1], std::to_string(my()->headId));
    auto feedback = server_->query("SELECT content, phonetype, ptcode FROM feedback");
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0][0], "Great game & more=fun \xE4\xB8\xAD " + std::string(1000, 'y'));
    // The phone type stored is the client's own 2, not the second argument of the call.
    EXPECT_EQ(feedback[0][1], "2");
    EXPECT_EQ(feedback[0][2], kProductCode);
    auto done = bridgeCalls("OnEndLoading");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].has("\"args\":[true]")) << done[0].body;
}

TEST_F(SnsLoginTest, AFacebookAccountWithoutAPictureUploadsItsPictureFile) {
    CSNSManager* sns = startClient();
    const std::string jpeg = "\xFF\xD8\xFF\xE0 not really a jpeg";
    // The file is named after id 1, which the first player of an empty database gets. The
    // temporary stream closes at the end of the statement, so the bytes are on file before the
    // login starts.
    std::ofstream(CSNSManager::GetPhotoPathById("1"), std::ios::binary) << jpeg;
    sns->GetMySelfFacebook()->m_i64Id = 42;
    sns->GetMySelfFacebook()->name = "Bo";
    sns->ActionLoginPlugin(ENM_PLUGIN_FACEBOOK);
    ASSERT_TRUE(waitForRequests(17, 1));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(logged("执行上传图片"));
    EXPECT_TRUE(logged("头像上传成功=。=!!!"));
    // The server notes a file part by its size, so this checks the byte count; the length in the
    // pictures table confirms that the whole file was stored.
    EXPECT_EQ(server_->requests(17)[0].body, "img=<" + std::to_string(jpeg.size()) + " bytes>&uuid=1");
    auto pictures = server_->query("SELECT uuid, length(data) FROM pictures");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0], (std::vector<std::string>{"1", std::to_string(jpeg.size())}));
    EXPECT_EQ(observer_.count(17), 0) << "picture answers notify nobody";
    auto toasts = bridgeCalls("showToast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].has("头像上传成功!"));
}

}  // namespace
