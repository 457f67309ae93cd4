// The Facebook manager's graph answers without a Java side (the session flow itself runs in the JVM
// tests): the invitable friends cut to 100 with names cut at a character boundary, and answers whose
// values have the wrong types.
#include <gtest/gtest.h>

#include <string>

#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"
#include "engine/res/file_utils.h"
#include "sns/UserCache.h"
#include "sns_test_support.h"

namespace {

// Each test starts a client, hands JSON text straight to OnGetResponse together with the kind of
// graph request it answers, and then reads the outcome from the client's lists and users, the log
// and the notes the observer collected. The client has to be started first, because friends,
// invitable friends and the own Facebook user live there; the token answer alone is checked in
// FacebookMgr's own fields. The last test also looks outward, at what a friends answer sends to
// the leaderboard server and over the bridge.
class FacebookMgrTest : public snstest::SnsTest {};

TEST_F(FacebookMgrTest, InvitableFriendsKeepTheFirstHundredAndCutLongNames) {
    CSNSManager* sns = startClient();
    std::string json = "{\"data\":[";
    // More entries than the limit: inv0 to inv99 are kept, inv100 to inv149 are dropped.
    for (int i = 0; i < 150; ++i) {
        if (i) json += ",";
        // 20 bytes: 13 letters, a three-byte character straddling byte 15, and 4 more letters.
        json += "{\"id\":\"inv" + std::to_string(i) +
                "\",\"name\":\"ABCDEFGHIJKLM\xE4\xB8\xADWXYZ\",\"picture\":{\"data\":{\"url\":\"http://p/" +
                std::to_string(i) + "\"}}}";
    }
    json += "]}";
    FacebookMgr::GetInstance()->OnGetResponse(FacebookMgr::kInvitable, json.c_str());
    ASSERT_EQ(sns->GetInvitableFriends().size(), 100u);
    const CUser* first = sns->GetInvitableFriends().front();
    EXPECT_EQ(first->pluginId, "inv0");
    // The letters fill 13 bytes and the character bytes 14 to 16, so a plain cut at 15 would leave
    // two thirds of it, which is invalid UTF-8.
    EXPECT_EQ(first->name, "ABCDEFGHIJKLM") << "the split character goes whole";
    EXPECT_EQ(first->photoUrl, "http://p/0");
    EXPECT_EQ(sns->GetInvitableFriends().back()->pluginId, "inv99");
    EXPECT_TRUE(logged("所有好友查询完毕 size = 100"));
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(CSNSManager::GetUserCachePath())) << "saved";

    // A new answer replaces the list.
    FacebookMgr::GetInstance()->OnGetResponse(FacebookMgr::kInvitable, "{\"data\":[{\"id\":\"x\",\"name\":\"Bo\"}]}");
    ASSERT_EQ(sns->GetInvitableFriends().size(), 1u);
    EXPECT_EQ(sns->GetInvitableFriends()[0]->photoUrl, "");
}

TEST_F(FacebookMgrTest, GraphValuesOfTheWrongTypeAreSkipped) {
    CSNSManager* sns = startClient();
    FacebookMgr* facebook = FacebookMgr::GetInstance();
    CUser* me = sns->GetMySelfFacebook();
    // Planted so that a value of the wrong type that cleared or overwrote the record would show.
    me->m_i64Id = 77;
    me->name = "Kept";
    facebook->OnGetResponse(FacebookMgr::kMyInfo, R"({"id":{"x":1},"name":5,"email":["a"]})");
    EXPECT_EQ(me->m_i64Id, 77);
    EXPECT_EQ(me->name, "Kept");
    EXPECT_EQ(me->utype, 0);
    facebook->OnGetResponse(FacebookMgr::kMyInfo, R"({"id":"1020304050","name":"Ann","email":"a@b.c"})");
    EXPECT_EQ(me->m_i64Id, 1020304050);
    EXPECT_EQ(me->name, "Ann");
    EXPECT_EQ(me->email, "a@b.c");

    // Of the five entries two count: ids may be digits in a string (111) or a number (222), while
    // "12ab", a missing id and an entry that is no object are passed over.
    facebook->OnGetResponse(
        FacebookMgr::kFriends,
        R"({"data":[{"id":"111","name":"Bob"},{"id":"12ab"},{"name":"no id"},7,{"id":222,"name":"Cy"}]})");
    EXPECT_EQ(sns->GetFriendIds(), (std::vector<int64_t>{111, 222}));
    EXPECT_EQ(sns->GetPluginUsers().size(), 2u);
    EXPECT_EQ(sns->GetPluginUserBy64ID(111)->name, "Bob");
    // Data that is no array acts as an empty list, so the friend ids are replaced by nothing.
    facebook->OnGetResponse(FacebookMgr::kFriends, R"({"data":"none"})");
    EXPECT_TRUE(sns->GetFriendIds().empty());
    EXPECT_EQ(sns->GetPluginUsers().size(), 2u) << "plug-in users accumulate";

    facebook->OnGetResponse(FacebookMgr::kTokenBusiness, R"({"id":"99","token_for_business":"tfb"})");
    EXPECT_EQ(facebook->m_i64ID, 99);
    EXPECT_EQ(facebook->m_sToken_business, "tfb");
    facebook->OnGetResponse(FacebookMgr::kInvitable, "not json");
    EXPECT_TRUE(logged("SNS: Facebook answer 12 is not a JSON object; ignored"));

    // Every answer was notified as a success; no error was reported.
    int notes = 0;
    for (const auto& note : observer_.notes) {
        EXPECT_EQ(note.first, 0);
        EXPECT_TRUE(note.second.succeed);
        ++notes;
    }
    // One note for each of the six OnGetResponse calls above, including the text that was not
    // JSON.
    EXPECT_EQ(notes, 6);
    EXPECT_FALSE(facebook->GetErrorReported());
}

TEST_F(FacebookMgrTest, FriendsArrivedLogsInEvenWithAnEmptyList) {
    CSNSManager* sns = startClient();
    sns->GetMySelfFacebook()->m_i64Id = 5;
    FacebookMgr::GetInstance()->OnGetResponse(FacebookMgr::kFriends, R"({"data":[]})");
    EXPECT_TRUE(sns->getIsFBLogined());
    ASSERT_TRUE(waitForRequests(10, 1));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(server_->requests(10)[0].body.rfind("ptcode=20170923QHTW&facebookID=5&", 0), 0u);
    auto graph = bridgeCalls("request");
    ASSERT_EQ(graph.size(), 1u);
    EXPECT_TRUE(graph[0].has("\"args\":[12,\"me/invitable_friends\",\"\"]")) << graph[0].body;
}

}  // namespace
