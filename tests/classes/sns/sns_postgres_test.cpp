// The leaderboard server past one process: two server processes on one PostgreSQL database of the
// test's own, a returning player's launch logging in at the first and querying and uploading through
// the second with the first's session; input one store cannot hold is refused alike by both. Without
// PostgreSQL the tests are skipped (failed under CI=true).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchHandler.h"
#include "app/Settings.h"
#include "net/CNetworkManager.h"
#include "postgres_cluster.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"
#include "sns/UserCache.h"
#include "sns_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::vector<int> actions(const std::vector<harness::LeaderboardServer::Request>& requests) {
    std::vector<int> out;
    for (const auto& request : requests) out.push_back(request.action);
    std::sort(out.begin(), out.end());
    return out;
}

class SnsPostgresTest : public snstest::SnsTest {
protected:
    void SetUp() override {
        snstest::SnsTest::SetUp();
        if (HasFatalFailure()) return;
        cluster_ = std::make_unique<harness::PostgresCluster>();
        if (!cluster_->installed()) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << "PostgreSQL is required under CI: " << cluster_->problem();
            GTEST_SKIP() << "PostgreSQL is not installed (" << cluster_->problem() << ")";
        }
        ASSERT_FALSE(cluster_->address().empty()) << cluster_->problem();
    }
    void TearDown() override {
        snstest::SnsTest::TearDown();
        cluster_.reset();
    }
    std::unique_ptr<harness::PostgresCluster> cluster_;
};

TEST_F(SnsPostgresTest, TwoServerProcessesServeOneLaunchFromOneDatabase) {
    const harness::PostgresCluster& cluster = *cluster_;
    // One directory: the two processes share its session key, as front ends of one deployment.
    std::string shared = dataDir() + "front";
    ASSERT_EQ(system(("mkdir -p " + shared).c_str()), 0);
    harness::LeaderboardServer first(shared, cluster.address());
    harness::LeaderboardServer second(shared, cluster.address());
    ASSERT_TRUE(first.running() && second.running());

    CUser* mine = CUser::create();
    CUser* cached = CUser::create();
    mine->name = "Ann";
    mine->m_vScore[0] = 300;
    mine->m_vScore[2] = 1200;
    mine->arcadeLevel = 3;
    mine->arcadeScore = 700;
    ASSERT_TRUE(usercache::save(dataDir() + usercache::kFileName, *mine, *cached, 0));

    settings::setLeaderboardUrlOverride(first.baseUrl());
    {
        LaunchHandler launch;
        ASSERT_TRUE(launch.onLaunched());
        // The login is on its way to the first; what its answer starts goes to the second.
        CNetworkManager::getNewworkManager()->SetServerAddress(second.baseUrl());
        CSNSManager::GetInstance()->AddNetworkObserver(&observer_);
        ASSERT_TRUE(stepUntil([&] { return second.requests(4).size() >= 2 && second.requests(23).size() >= 1; }));
        ASSERT_TRUE(waitIdle());
        std::vector<int> succeeded;
        for (const auto& note : observer_.notes) {
            EXPECT_TRUE(note.second.succeed) << "action " << note.first << " errcode " << note.second.errcode;
            succeeded.push_back(note.first);
        }
        std::sort(succeeded.begin(), succeeded.end());
        EXPECT_EQ(succeeded, (std::vector<int>{4, 4, 16, 23, 25, 31}));
        CSNSManager::GetInstance()->DelNetworkObserver(&observer_);
    }
    EXPECT_EQ(actions(first.requests()), (std::vector<int>{31}));
    EXPECT_EQ(actions(second.requests()), (std::vector<int>{4, 4, 16, 23, 25}));
    EXPECT_EQ(second.query("SELECT uuid, username FROM players"), (Rows{{"1", "Ann"}}));
    EXPECT_EQ(first.query("SELECT level, score FROM scores WHERE uuid = 1 ORDER BY level"),
              (Rows{{"1", "300"}, {"3", "1200"}}));
    EXPECT_EQ(first.query("SELECT modal, level, score FROM endless WHERE uuid = 1"), (Rows{{"1", "3", "700"}}));
    EXPECT_EQ(first.query("SELECT version FROM schema_version ORDER BY version"), (Rows{{"1"}, {"2"}, {"3"}}));
}

// A NUL byte, which PostgreSQL's text cannot hold, and a picture id past any store's integer get the
// answer of a malformed request from either store, not a dropped connection, and nothing is stored.
TEST_F(SnsPostgresTest, InputOneStoreCannotHoldIsRefusedAlikeByBoth) {
    harness::LeaderboardServer postgres(dataDir(), cluster_->address());
    ASSERT_TRUE(postgres.running());
    const std::string login =
        "ptcode=" + std::string(kProductCode) + "&imei=&phoneType=2&lcode=1000&uuid=0&img=3&username=";
    const struct {
        const char* what;
        const char* path;
        std::string form;
    } cases[] = {
        {"an encoded NUL in a name", "logintest29.action", login + "a%00b"},
        {"a raw NUL in a name", "logintest29.action", login + std::string("a\0b", 3)},
        {"a NUL in feedback", "userfeedbacksave.action", "feedback.ptcode=X&feedback.fkcontent=hi%00"},
    };
    for (harness::LeaderboardServer* server : {server_.get(), &postgres}) {
        const char* store = server == &postgres ? "PostgreSQL" : "SQLite";
        for (const auto& c : cases) {
            harness::LeaderboardServer::Answer answer = server->post(c.path, c.form);
            EXPECT_EQ(answer.status, 200) << store << ", " << c.what;
            EXPECT_EQ(answer.body, "{\"errcode\":1}") << store << ", " << c.what;
        }
        EXPECT_EQ(server->get("img/99999999999999999999.jpg").status, 404) << store;
        EXPECT_EQ(server->requests().size(), 3u) << store << ": each request is recorded";
        EXPECT_EQ(server->query("SELECT (SELECT count(*) FROM players) + (SELECT count(*) FROM feedback)"),
                  (Rows{{"0"}}))
            << store;
        EXPECT_NE(server->post("logintest29.action", login + "Ann").body.find("\"errcode\":0,"), std::string::npos)
            << store << " serves on";
    }
}

}  // namespace
