// A returning player's launch against the local leaderboard server: the guest login from the cache,
// the score queries, the uploads of the better local scores and the cache save; then a relaunch that
// reads it all back. Checked from the server's database and the client's notifications; and the same
// from the `wallhoppers` executable with --leaderboard-url.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/LaunchHandler.h"
#include "engine/scene/director.h"
#include "net/CNetworkManager.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"
#include "sns/UserCache.h"
#include "sns_test_support.h"

extern char** environ;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class SnsLaunchTest : public snstest::SnsTest {
protected:
    // The cache an earlier session left: a named guest without a server id, with local bests.
    void writeReturningPlayer(const std::string& dir) {
        CUser* my = CUser::create();
        CUser* cache = CUser::create();
        my->name = "Ann";
        my->headId = 5;
        my->m_vScore[0] = 300;
        my->m_vScore[2] = 1200;
        my->arcadeLevel = 3;
        my->arcadeScore = 700;
        ASSERT_TRUE(usercache::save(dir + usercache::kFileName, *my, *cache, 0));
    }
    // Ends the client as the process end would; the next launch starts from the file.
    void endRun() {
        ASSERT_TRUE(waitIdle());
        CSNSManager::GetInstance()->DelNetworkObserver(&observer_);
        CSNSManager::DestroyInstance();
        FacebookMgr::Release();
        CNetworkManager::destroyInstance();
    }
    std::vector<int> succeededActions() const {
        std::vector<int> out;
        for (const auto& note : observer_.notes)
            if (note.second.succeed) out.push_back(note.first);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SnsLaunchTest, AReturningPlayerIsLoggedInAndTheBetterLocalScoresAreUploaded) {
    writeReturningPlayer(dataDir());
    {
        LaunchHandler launch;
        ASSERT_TRUE(launch.onLaunched());
        CSNSManager::GetInstance()->AddNetworkObserver(&observer_);
        EXPECT_EQ(CSNSManager::GetInstance()->getIsClassicDESC(), false);
        ASSERT_TRUE(waitForRequests(4, 2));
        ASSERT_TRUE(waitForRequests(23, 1));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(succeededActions(), (std::vector<int>{4, 4, 16, 23, 25, 31}));
        endRun();
    }
    EXPECT_EQ(server_->requests(31).at(0).body,
              "ptcode=20170923QHTW&imei=&phoneType=2&lcode=1000&username=Ann&uuid=0&img=" +
                  server_->query("SELECT img FROM players")[0][0]);
    EXPECT_EQ(server_->query("SELECT uuid, username FROM players"), (Rows{{"1", "Ann"}}));
    EXPECT_EQ(server_->query("SELECT level, score FROM scores WHERE uuid = 1 ORDER BY level"),
              (Rows{{"1", "300"}, {"3", "1200"}}));
    EXPECT_EQ(server_->query("SELECT modal, level, score FROM endless WHERE uuid = 1"), (Rows{{"1", "3", "700"}}));

    // The relaunch reads the server id back and logs in as that player: no new account, no upload.
    observer_.notes.clear();
    engine::Director::reset();
    useFrame(600, 900);
    {
        LaunchHandler launch;
        ASSERT_TRUE(launch.onLaunched());
        CSNSManager* sns = CSNSManager::GetInstance();
        EXPECT_EQ(sns->GetMySelf()->uid, 1);
        EXPECT_EQ(sns->GetMySelf()->name, "Ann");
        EXPECT_EQ(sns->GetMySelf()->m_vScore[2], 1200);
        EXPECT_EQ(sns->GetMySelf()->maxLevel, 3);
        sns->AddNetworkObserver(&observer_);
        ASSERT_TRUE(waitForRequests(16, 2));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(succeededActions(), (std::vector<int>{16, 25, 31}));
        endRun();
    }
    EXPECT_NE(server_->requests(31).at(1).body.find("&username=Ann&uuid=1&img="), std::string::npos);
    EXPECT_EQ(server_->query("SELECT count(*) FROM players"), (Rows{{"1"}}));
    EXPECT_EQ(server_->requests(4).size(), 2u);
    EXPECT_EQ(server_->requests(23).size(), 1u);
}

TEST_F(SnsLaunchTest, TheExecutableTalksToTheServerGivenOnItsCommandLine) {
    std::string dir = dataDir() + "run/";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    writeReturningPlayer(dir);
    std::string url = server_->baseUrl();
    // One frame: the login goes out at launch, and everything after it (the answer, the queries, the
    // uploads, the save) has to happen in the run's last wait for answers in flight.
    const char* argv[] = {WALLHOPPERS_EXE, "--headless", "--realtime",        "--frames",  "1",
                          "--data-dir",    dir.c_str(),  "--leaderboard-url", url.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(server_->query("SELECT uuid, username FROM players"), (Rows{{"1", "Ann"}}));
    EXPECT_EQ(server_->query("SELECT level, score FROM scores ORDER BY level"), (Rows{{"1", "300"}, {"3", "1200"}}));
    EXPECT_EQ(server_->query("SELECT level, score FROM endless"), (Rows{{"3", "700"}}));
    // The run's end waited for the answers: the cache holds the server's id.
    CUser* my = CUser::create();
    CUser* cache = CUser::create();
    int guest = 0;
    ASSERT_TRUE(usercache::load(dir + usercache::kFileName, *my, *cache, guest));
    EXPECT_EQ(my->uid, 1);
    EXPECT_EQ(my->name, "Ann");
}

}  // namespace
