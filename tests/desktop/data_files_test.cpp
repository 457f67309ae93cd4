// The player's data directory after a real run is the player's alone: every file 0600 and a directory
// the game made 0700, also where an older build left them readable, whatever the umask. Files the
// user names on the command line keep the usual modes.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "game_process.h"
#include "sns/CUser.h"
#include "sns/UserCache.h"
#include "store/ConfigureReader.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;

std::string encoded(const std::string& text) {
    return ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

unsigned modeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000000;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A store as a killed run leaves it: its last write, bestCoin1 = 500, only in the write-ahead log.
void plantStoreWithLog(const std::string& dir) {
    std::string scratch = dir + "/scratch.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
    std::string sql =
        "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
        "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);"
        "INSERT INTO kv VALUES('" +
        encoded("bestCoin1") + "', '" + encoded("500") + "');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::copy_file(scratch + suffix, dir + "/UserDefault.sqlite" + suffix);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch + suffix);
    ASSERT_TRUE(fs::exists(dir + "/UserDefault.sqlite-wal"));
}

// Every file the game keeps, as an older build under umask 022 left them. With a guest the launch
// sends a login, which opens the cookie file and rewrites the cache; without one the cache is only read.
void plantReadableFiles(const std::string& dir, bool guest) {
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    plantStoreWithLog(dir);
    CUser* me = CUser::create();
    CUser* cache = CUser::create();
    me->name = guest ? "Ann" : "";
    cache->uid = 77;
    ASSERT_TRUE(usercache::save(dir + "/" + usercache::kFileName, *me, *cache, 77));
    engine::AutoreleasePool::getInstance().clear();
    // A jar without a guest: no request opens it, yet it must not stay readable.
    writeText(dir + "/cookieFile.txt", "# Netscape HTTP Cookie File\n");
    for (const char* name : {"analytics.jsonl", "analytics.jsonl.1", "wallhoppers.log", "wallhoppers.log.1",
                             "wallhoppers.log.2", "wallhoppers.lock"})
        writeText(dir + "/" + name, "from an older build\n");
    for (const auto& entry : fs::directory_iterator(dir)) ASSERT_EQ(chmod(entry.path().c_str(), 0644), 0);
}

TEST(DataFiles, EveryFileIsPrivateAfterARunAndTheDirectoryTooWhenItIsTheGamesOwn) {
    TempDir top;
    struct Case {
        const char* what;
        std::string dataDir;
        bool planted;      // the files exist beforehand, readable by all
        bool guest;        // among them a cache with a guest, who logs in at launch
        bool givenDir;     // named with --data-dir (else the default under XDG_DATA_HOME)
        unsigned dirMode;  // of the data directory afterwards
    } cases[] = {
        {"a new directory named with --data-dir", top.file("new/data"), false, false, true, 0700},
        {"an existing directory named with --data-dir", top.file("given"), true, true, true, 0755},
        {"the default directory an older build left", top.file("xdg/wallhoppers"), true, false, false, 0700},
    };
    ASSERT_EQ(mkdir(top.file("xdg").c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.planted) plantReadableFiles(c.dataDir, c.guest);
        TempDir out;
        std::vector<std::string> args = {"--frames",          "60",
                                         "--leaderboard-url", "http://127.0.0.1:9/services/",
                                         "--events-file",     out.file("events.jsonl"),
                                         "--record",          out.file("run.replay")};
        if (c.givenDir) args.insert(args.end(), {"--data-dir", c.dataDir});
        GameProcess run;
        run.outputDir = out.path();
        run.args = {"--headless", "--resources", WALLHOPPERS_RESOURCES_DIR, "--mute", "--seed", "3"};
        run.args.insert(run.args.end(), args.begin(), args.end());
        run.env["XDG_DATA_HOME"] = top.file("xdg");
        // With no umask a file the game makes with an open mode shows it.
        mode_t before = umask(0);
        int code = run.run();
        umask(before);
        ASSERT_EQ(code, 0) << run.stderrText();

        EXPECT_EQ(modeOf(c.dataDir), c.dirMode);
        if (!c.planted) {
            EXPECT_EQ(modeOf(top.file("new")), 0700u) << "a parent the game made";
        }
        for (const auto& entry : fs::directory_iterator(c.dataDir))
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        std::vector<std::string> kept = {"UserDefault.sqlite", "analytics.jsonl", "wallhoppers.lock",
                                         "wallhoppers.log"};
        if (c.planted) {
            kept.insert(kept.end(), {usercache::kFileName, "analytics.jsonl.1", "wallhoppers.log.1",
                                     "wallhoppers.log.2", "cookieFile.txt"});
        }
        for (const std::string& name : kept) EXPECT_TRUE(fs::exists(c.dataDir + "/" + name)) << name;
        std::string events = readFile(out.file("events.jsonl"));
        if (c.planted) {
            // The planted files were the ones used: the store's logged write and the guest's login.
            std::string bestWrite = "\"key\":\"" + encoded("bestCoin1") + "\",\"value\":\"" + encoded("500") + "\"";
            EXPECT_NE(events.find(bestWrite), std::string::npos) << events;
            EXPECT_EQ(events.find("logintest29.action") != std::string::npos, c.guest) << events;
        }
        // What the user named elsewhere is theirs to share.
        for (const char* named : {"events.jsonl", "run.replay"}) EXPECT_EQ(modeOf(out.file(named)), 0666u) << named;
    }
}

}  // namespace
}  // namespace desktop_test
