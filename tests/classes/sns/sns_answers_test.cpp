// Answers of the leaderboard server against the local records: the per-level and endless comparisons,
// error code 6 to any action, answers that are not JSON or hold wrong types, and an answer that hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "net/CNetworkManager.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns_test_support.h"

namespace {

using snstest::SnsTest;

// Sets the server's answers in advance, lets the client act, and compares the own record, the
// requests the server stored and the notes the observer received. Action numbers link these: 31 is
// the guest login, 16 and 25 are the queries for per-level and endless scores that follow it, and
// 4 and 23 are the uploads their answers can set off. An answer meant for those queries has to be
// arranged before loginAsGuest, which returns only once they have been dealt with. Scores planted
// before the login take part in the comparison; those planted after it are there to show that
// nothing touches them.
class SnsAnswersTest : public SnsTest {
protected:
    // A real guest login (so the server knows the session), answered and followed by its queries.
    void loginAsGuest() {
        client()->ActionLogin29("Ann", 0);
        // Request 16 shows that the login got its answer; the idle wait then covers the query
        // answers and the uploads they cause. A failed ASSERT leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(waitForRequests(16, 1));
        ASSERT_TRUE(waitIdle());
    }
    std::vector<std::string> bodies(int action) const {
        std::vector<std::string> out;
        for (const auto& request : server_->requests(action)) out.push_back(request.body);
        return out;
    }
    // Searches from the newest note back. The pointer leads into observer_.notes, so it is void
    // once they are cleared; null means the action was never notified.
    const STNotifyState* lastNote(int action) const {
        for (auto it = observer_.notes.rbegin(); it != observer_.notes.rend(); ++it)
            if (it->first == action) return &it->second;
        return nullptr;
    }
};

TEST_F(SnsAnswersTest, PerLevelScoresAreComparedInTheBoardsOrder) {
    struct Case {
        bool descending;
        std::vector<std::string> uploads;
        std::vector<int> after;
    };
    // Both cases hold 100, 50 and nothing locally against 120, null and 300 on the server.
    // Ascending, 100 beats 120, so levels 1 and 2 are uploaded. Descending, 120 replaces the local
    // 100 and only level 2 goes out. Level 3 takes 300 either way: a local 0 means no score, not
    // the best possible one.
    const Case cases[] = {
        // Ascending: lower is better, and a level the server lacks (null) is uploaded.
        {false,
         {"score=100&level=1&ptcode=20170923QHTW&uuid=1", "score=50&level=2&ptcode=20170923QHTW&uuid=1"},
         {100, 50, 300}},
        // Descending: higher is better.
        {true, {"score=50&level=2&ptcode=20170923QHTW&uuid=2"}, {120, 50, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descending ? "descending" : "ascending");
        CSNSManager::DestroyInstance();
        // With the old cache the second client would return as player 1 instead of registering as
        // player 2.
        std::remove(CSNSManager::GetUserCachePath().c_str());
        // The rule serves a single request, so it has to be in place before the login whose query
        // uses it up.
        server_->control(R"({"faults":[{"action":"getscore27.action","mode":"body","count":1,)"
                         R"("body":"{\"errcode\":0,\"status\":[120,null,300]}"}]})");
        CSNSManager* sns = startClient();
        sns->setIsClassicDESC(c.descending);
        // Index 0 holds level 1, as the expected "score=100&level=1" shows.
        my()->m_vScore[0] = 100;
        my()->m_vScore[1] = 50;
        // The server keeps its requests across both cases; this count lets the earlier client's
        // uploads be cut off below.
        size_t before = server_->requests(4).size();
        loginAsGuest();
        std::vector<std::string> sent = bodies(4);
        sent.erase(sent.begin(), sent.begin() + long(before));
        std::sort(sent.begin(), sent.end());  // each upload runs on its own thread: any order
        EXPECT_EQ(sent, c.uploads);
        EXPECT_EQ(std::vector<int>(my()->m_vScore.begin(), my()->m_vScore.begin() + 3), c.after);
        // The answer listed three levels; the ones beyond it stay as they were.
        EXPECT_EQ(my()->m_vScore[3], 0);
        EXPECT_EQ(sns->getUploadStatus(), 0) << "every upload was answered";
        EXPECT_TRUE(sns->getIsNewPoint());
        EXPECT_TRUE(logged("查询分数完成--自己的所有分数======================"));
        sns->DelNetworkObserver(&observer_);
    }
    // Both players' uploads reached the server's table (the second client had no cache: a new guest).
    auto rows = server_->query("SELECT uuid, level, score FROM scores ORDER BY uuid, level");
    // The planted 120 and 300 existed only in the answer, so the table holds nothing but the
    // uploads.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", "1", "100"}, {"1", "2", "50"}, {"2", "2", "50"}}));
}

struct ArcadeCase {
    const char* what;
    const char* answer;  // the status of action 25
    int localLevel, localScore;
    const char* upload;  // "" when nothing is sent
    int level, score;    // the own best afterwards
};

// SnsAnswersTest is already a gtest fixture, so only the parameter interface is added here.
class SnsArcadeTest : public SnsAnswersTest, public ::testing::WithParamInterface<ArcadeCase> {};

// The level is compared before the score. Against the server's level 4 with 900, a local 4 with
// 950 wins and is uploaded, 3 with 2000 loses despite its higher score, and a tie sends nothing. A
// server without a record loses to any local best in these cases.
TEST_P(SnsArcadeTest, TheEndlessBestGoesWhereItIsBetter) {
    const ArcadeCase& c = GetParam();
    CSNSManager* sns = startClient();
    my()->arcadeLevel = c.localLevel;
    my()->arcadeScore = c.localScore;
    ASSERT_TRUE(
        server_->answerOnce("getendlessscore.action", std::string("{\"errcode\":0,\"status\":") + c.answer + "}"));
    loginAsGuest();
    std::vector<std::string> uploads = bodies(23);
    if (*c.upload) {
        EXPECT_EQ(uploads, std::vector<std::string>{c.upload});
        EXPECT_EQ(my()->arcadeSort, 0);
    } else {
        EXPECT_TRUE(uploads.empty());
    }
    EXPECT_EQ(my()->arcadeLevel, c.level);
    EXPECT_EQ(my()->arcadeScore, c.score);
    EXPECT_TRUE(logged("查询无尽模式分数完成--自己的所有分数======================"));
    EXPECT_EQ(sns->getUploadStatus(), 0);
}

// The upload repeats the modal of the answer, 2 in the first case, and falls back to 1 where the
// answer has null.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnsArcadeTest,
    ::testing::Values(ArcadeCase{"local score better", R"({"level":4,"score":900,"modal":2})", 4, 950,
                                 "score=950&modal=2&level=4&ptcode=20170923QHTW&uuid=1", 4, 950},
                      ArcadeCase{"equal", R"({"level":4,"score":900,"modal":1})", 4, 900, "", 4, 900},
                      ArcadeCase{"server level better", R"({"level":4,"score":900,"modal":1})", 3, 2000, "", 4, 900},
                      ArcadeCase{"server has none", R"({"level":null,"score":null,"modal":null})", 2, 10,
                                 "score=10&modal=1&level=2&ptcode=20170923QHTW&uuid=1", 2, 10}),
    [](const ::testing::TestParamInfo<ArcadeCase>& info) {
        // gtest accepts no spaces in a test name, so "server level better" becomes
        // "server_level_better".
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(SnsAnswersTest, ErrorCodeSixToAnyActionMarksTheLoginExpired) {
    CSNSManager* sns = startClient();
    // The rule covers the login too, so the client never gets a server id, yet it counts as logged
    // in and the actions below still go out.
    ASSERT_TRUE(server_->fault("*", "errcode", "\"errcode\":6"));
    sns->ActionLogin29("Ann", 0);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(logged("用户登录已失效！！"));
    EXPECT_EQ(sns->getLoginedStatus(), 1);
    EXPECT_TRUE(sns->getIsLogined()) << "an answer never takes the login back";
    EXPECT_EQ(my()->uid, 0);

    sns->ActionUploadScore(2, 10);
    sns->ActionArcadeUploadScore(1, 2, 10);
    sns->ActionFeedback("hi", "");
    sns->ActionQueryMyAllScores();
    ASSERT_TRUE(waitIdle());
    // The single query call stands for both 25 and 16; each action must bring a failed note of its
    // own.
    for (int action : {31, 4, 23, 20, 25, 16}) {
        const STNotifyState* note = lastNote(action);
        ASSERT_NE(note, nullptr) << action;
        EXPECT_FALSE(note->succeed) << action;
        EXPECT_EQ(note->errcode, 6) << action;
        EXPECT_EQ(note->snsEvent, -1) << action;
        EXPECT_EQ(note->uid, -1) << action;
    }
    EXPECT_EQ(sns->getUploadStatus(), 0) << "a failed upload sends the deferred actions and goes idle";
    EXPECT_FALSE(sns->getIsNewPoint());
    EXPECT_TRUE(logged("积分上传失败>_<!!!"));
    EXPECT_TRUE(logged("反馈失败"));
    auto done = bridgeCalls("OnEndLoading");
    // One call, for the feedback; the uploads and queries do not end a loading display.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].has("\"args\":[false]"));
}

TEST_F(SnsAnswersTest, AnswersThatCannotBeUnderstoodChangeNoRecord) {
    CSNSManager* sns = startClient();
    loginAsGuest();
    // Planted after the login has settled, so its queries cannot upload them, and a bad answer
    // read as zero or null would show.
    my()->m_vScore[0] = 70;
    my()->arcadeLevel = 2;
    my()->arcadeScore = 20;
    // The bad answers range from no JSON at all to JSON of the wrong shape: an array instead of an
    // object, and a status that is text. The last body is escaped twice, once for C++ and once for
    // the control command, and arrives as {"errcode":0,"status":"x"}.
    const std::pair<const char*, const char*> faults[] = {
        {"nonjson", ""},
        {"wrongtypes", ""},
        {"http", "\"code\":500"},
        {"body", "\"body\":\"[0,1]\""},
        {"body", "\"body\":\"{\\\"errcode\\\":0,\\\"status\\\":\\\"x\\\"}\""}};
    for (const auto& [mode, extra] : faults) {
        SCOPED_TRACE(std::string(mode) + " " + extra);
        observer_.notes.clear();
        ASSERT_TRUE(server_->fault("*", mode, extra));
        // A client that counts as logged in sends no second login, so the flag is lowered for each
        // round.
        sns->setIsLogined(false);
        sns->ActionLogin29("Ann", 1);
        sns->ActionQueryMyAllScores();
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(server_->clearFaults());
        EXPECT_EQ(my()->uid, 1);
        EXPECT_EQ(my()->name, "Ann");
        EXPECT_EQ(my()->m_vScore[0], 70);
        EXPECT_EQ(my()->arcadeLevel, 2);
        EXPECT_EQ(my()->arcadeScore, 20);
        EXPECT_TRUE(sns->getIsLogined());
        for (int action : {31, 25, 16}) {
            const STNotifyState* note = lastNote(action);
            ASSERT_NE(note, nullptr) << action;
            EXPECT_FALSE(note->succeed) << action;
            // Even the body that claims errcode 0 is reported as -1, because its status cannot be
            // used.
            EXPECT_EQ(note->errcode, -1) << action;
        }
    }
    // A null score makes the client upload its own, so a bad answer mistaken for null would have
    // sent the 70.
    EXPECT_TRUE(server_->requests(4).empty()) << "nothing was uploaded on the strength of a bad answer";
    EXPECT_TRUE(server_->requests(23).empty());
}

TEST_F(SnsAnswersTest, AnAnswerThatNeverComesLeavesTheUploadUnderWay) {
    CSNSManager* sns = startClient();
    loginAsGuest();
    // Set after the login, so that only the upload hangs.
    ASSERT_TRUE(server_->fault("uploadscore28.action", "hang", "\"seconds\":30"));
    sns->AddDeferredAction({23, "score=5&modal=1&level=1&ptcode=20170923QHTW&uuid=1"});
    sns->ActionUploadScore(1, 40);
    // The status changes on sending, not on the answer, and this is what holds back the deferred
    // action.
    EXPECT_EQ(sns->getUploadStatus(), 1);
    ASSERT_TRUE(waitForRequests(4, 1));
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Keeps the client running for a while, so that a deferred action released too early would
    // have time to reach the server.
    while (std::chrono::steady_clock::now() < until) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(sns->getUploadStatus(), 1);
    EXPECT_EQ(CNetworkManager::getNewworkManager()->GetHttpRequestCount(), 1u);
    EXPECT_TRUE(server_->requests(23).empty()) << "deferred while the upload is under way";

    ASSERT_TRUE(server_->clearFaults());  // the held answer goes out now, accepted
    ASSERT_TRUE(waitForRequests(23, 1));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(sns->getIsNewPoint());
    EXPECT_EQ(sns->getUploadStatus(), 0);
    EXPECT_TRUE(sns->GetDeferredActions().empty());
    EXPECT_EQ(server_->requests(23).at(0).body, "score=5&modal=1&level=1&ptcode=20170923QHTW&uuid=1");
}

}  // namespace
