// The store on damaged files: indexes rebuilt over intact rows, readable rows kept when the file is
// replaced, files SQLite opens but cannot use, a write that meets damage, an interrupted
// replacement, and a batch of randomly damaged copies of a real store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/store/user_default.h"
#include "store_test_support.h"

namespace fs = std::filesystem;
using engine::UserDefault;
using Rows = std::map<std::string, std::string>;
using store_test::kPage;
using store_test::readFile;
using store_test::writeFile;

namespace {

// Runs SQL through a connection of its own; returns SQLite's message, empty on success.
std::string rawExec(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* error = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

std::string integrity(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string verdict = "<cannot check>";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return verdict;
}

// 400 rows over several table pages and a two-level index, in a rollback-journal file so the bytes
// on disk are the whole database.
Rows buildStore(const fs::path& path) {
    Rows rows;
    std::string sql = "PRAGMA page_size=4096; CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT); BEGIN;";
    for (int i = 1; i <= 400; ++i) {
        std::string key = "key" + std::to_string(i);
        std::string value = std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i);
        rows[key] = value;
        sql += "INSERT INTO kv VALUES('" + key + "', '" + value + "');";
    }
    EXPECT_EQ(rawExec(path, sql + "COMMIT;"), "");
    return rows;
}

// Page numbers (from 1) whose b-tree page type byte is the given one: 0x0a index leaf, 0x0d table leaf.
std::vector<int> pagesOfType(const std::string& bytes, unsigned char type) {
    std::vector<int> pages;
    for (size_t offset = kPage; offset + kPage <= bytes.size(); offset += kPage)
        if (static_cast<unsigned char>(bytes[offset]) == type) pages.push_back(static_cast<int>(offset / kPage) + 1);
    return pages;
}

class StoreDamageTest : public store_test::StoreDirTest {
protected:
    StoreDamageTest() : StoreDirTest("wh-store-damage") {}

    UserDefault* reopen() {
        UserDefault::reset();
        return UserDefault::getInstance();
    }

    // Every key of expected read back through the store, with "<missing>" for absent ones.
    Rows readBack(UserDefault* store, const Rows& expected) {
        Rows seen;
        for (auto& [key, value] : expected) seen[key] = store->getStringForKey(key.c_str(), "<missing>");
        return seen;
    }
};

TEST_F(StoreDamageTest, DamagedIndexesOverIntactRowsAreRebuiltAndEveryRowKept) {
    Rows rows = buildStore(path_);
    // A key byte changed inside an index leaf: quick_check passes this file, integrity_check does not.
    std::string bytes = readFile(path_);
    auto indexLeaves = pagesOfType(bytes, 0x0a);
    ASSERT_FALSE(indexLeaves.empty());
    size_t at = bytes.find("key50", static_cast<size_t>(indexLeaves.back() - 1) * kPage);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = 'z';
    writeFile(path_, bytes);
    ASSERT_NE(integrity(path_), "ok");

    auto* store = UserDefault::getInstance();
    EXPECT_EQ(readBack(store, rows), rows);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("rebuilt them, every row kept"), std::string::npos) << logs_[0];
    EXPECT_FALSE(fs::exists(path_.string() + ".corrupt"));

    // Later writes go through a sound index: a replace updates the row instead of adding a twin.
    store->setStringForKey("key50", "new");
    UserDefault::reset();
    EXPECT_EQ(integrity(path_), "ok");
    EXPECT_EQ(reopen()->getStringForKey("key50"), "new");
    EXPECT_EQ(logs_.size(), 1u);
}

TEST_F(StoreDamageTest, KeysTwinnedThroughABrokenIndexKeepTheNewestValue) {
    Rows rows = buildStore(path_);
    std::string bytes = readFile(path_);
    auto indexLeaves = pagesOfType(bytes, 0x0a);
    size_t at = bytes.find("key50", static_cast<size_t>(indexLeaves.back() - 1) * kPage);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = 'z';
    writeFile(path_, bytes);
    // What an older build did on such a file: the lookup misses, so a second row appears.
    ASSERT_EQ(rawExec(path_, "INSERT OR REPLACE INTO kv VALUES('key50', 'newest')"), "");

    auto* store = UserDefault::getInstance();
    rows["key50"] = "newest";
    EXPECT_EQ(readBack(store, rows), rows);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("400 readable rows copied to a new file"), std::string::npos) << logs_[0];
    EXPECT_TRUE(fs::exists(path_.string() + ".corrupt"));
    UserDefault::reset();
    EXPECT_EQ(integrity(path_), "ok");
}

TEST_F(StoreDamageTest, ADamagedTablePageLosesOnlyItsOwnRows) {
    Rows rows = buildStore(path_);
    std::string bytes = readFile(path_);
    auto tableLeaves = pagesOfType(bytes, 0x0d);
    ASSERT_GE(tableLeaves.size(), 5u);
    int victim = tableLeaves[tableLeaves.size() / 2];
    // Garbage over the middle leaf, its type byte included.
    for (size_t i = 0; i < kPage; ++i) bytes[static_cast<size_t>(victim - 1) * kPage + i] = static_cast<char>(0xa5 ^ i);
    writeFile(path_, bytes);
    std::string damagedCopy = bytes;

    auto* store = UserDefault::getInstance();
    Rows seen = readBack(store, rows);
    int kept = 0;
    for (auto& [key, value] : seen) {
        if (value == "<missing>") continue;
        EXPECT_EQ(value, rows[key]) << key;
        ++kept;
    }
    // Rows before and after the damaged page both survive.
    EXPECT_EQ(seen["key1"], rows["key1"]);
    EXPECT_EQ(seen["key400"], rows["key400"]);
    EXPECT_GT(kept, 300);
    EXPECT_LT(kept, 400);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(std::to_string(kept) + " readable rows copied"), std::string::npos) << logs_[0];
    EXPECT_EQ(readFile(path_.string() + ".corrupt"), damagedCopy);
}

TEST_F(StoreDamageTest, FilesThatOpenButCannotBeUsedCountAsDamaged) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path&);
        bool rowsKept;  // the rows are intact; only the header or the schema's shape is wrong
    };
    const Case cases[] = {
        {"unsupported file format",
         [](const fs::path& p) {
             std::string bytes = readFile(p);
             bytes[47] = 9;  // schema format number beyond any SQLite's
             writeFile(p, bytes);
         },
         true},
        {"damaged header fields",
         [](const fs::path& p) {
             std::string bytes = readFile(p);
             bytes[21] = 0;  // the payload fractions SQLite insists on
             bytes[56] = 7;  // a text encoding that does not exist
             writeFile(p, bytes);
         },
         true},
        {"write version from a newer format",
         [](const fs::path& p) {
             std::string bytes = readFile(p);
             bytes[18] = 3;  // readable, but SQLite refuses to write it
             writeFile(p, bytes);
         },
         true},
        // SQLite builds kv from its CREATE text whatever the row's type says: the rows stay readable
        // (and writable) to it but hidden from a look-up by type.
        {"kv listed with a damaged type",
         [](const fs::path& p) {
             rawExec(p, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET type = 'tAble' WHERE name = 'kv';");
         },
         true},
        {"a record size that makes SQLite run out of memory",
         [](const fs::path& p) {
             fs::remove(p);
             rawExec(p, "PRAGMA page_size=512; CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);");
             std::string bytes = readFile(p);
             // The schema's first cell: a payload size of all ones, which SQLite tries to allocate.
             size_t cell = static_cast<unsigned char>(bytes[108]) << 8 | static_cast<unsigned char>(bytes[109]);
             bytes.replace(cell, 9, 9, '\xff');
             writeFile(p, bytes);
         },
         false},
        {"kv without its columns",
         [](const fs::path& p) {
             fs::remove(p);
             rawExec(p, "CREATE TABLE kv(name TEXT, data BLOB); INSERT INTO kv VALUES('precious', 'data');");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault::reset();
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        logs_.clear();
        Rows rows = buildStore(path_);
        c.damage(path_);
        std::string before = readFile(path_);

        auto* store = UserDefault::getInstance();
        EXPECT_TRUE(store->isPersistent());
        if (c.rowsKept) {
            EXPECT_EQ(readBack(store, rows), rows);
        } else {
            EXPECT_EQ(store->getStringForKey("key1", "none"), "none");
        }
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find("is damaged"), std::string::npos) << logs_[0];
        EXPECT_EQ(readFile(path_.string() + ".corrupt"), before);
        store->setStringForKey("after", "ok");
        EXPECT_EQ(reopen()->getStringForKey("after"), "ok");
        EXPECT_EQ(logs_.size(), 1u);
    }
}

TEST_F(StoreDamageTest, AWriteThatMeetsDamageRewritesTheStoreFromMemory) {
    Rows rows = buildStore(path_);
    auto* store = UserDefault::getInstance();
    ASSERT_TRUE(logs_.empty());
    // Another process points the key index at a table page after our check passed.
    ASSERT_EQ(rawExec(path_,
                      "PRAGMA writable_schema=ON;"
                      "UPDATE sqlite_master SET rootpage = 4 WHERE name = 'sqlite_autoindex_kv_1';"
                      "PRAGMA schema_version = 100;"),
              "");

    store->setStringForKey("key7", "changed");
    rows["key7"] = "changed";
    ASSERT_EQ(logs_.size(), 2u);
    EXPECT_NE(logs_[0].find("met damage"), std::string::npos) << logs_[0];
    EXPECT_NE(logs_[1].find("rewritten from the 400 values in memory"), std::string::npos) << logs_[1];
    EXPECT_TRUE(store->isPersistent());
    store->setStringForKey("later", "1");
    rows["later"] = "1";

    UserDefault::reset();
    EXPECT_EQ(integrity(path_), "ok");
    EXPECT_EQ(readBack(reopen(), rows), rows);
    EXPECT_EQ(logs_.size(), 2u);
    EXPECT_TRUE(fs::exists(path_.string() + ".corrupt"));
}

TEST_F(StoreDamageTest, AReplacementInterruptedByACrashIsCompletedOrDropped) {
    fs::path fresh = path_.string() + ".new";
    // Killed after the damaged file was moved aside and before the new one was renamed into place.
    rawExec(fresh, "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT); INSERT INTO kv VALUES('best', '13');");
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey("best"), "13");
    EXPECT_FALSE(fs::exists(fresh));

    // Killed while the new file was still being written: the old file stays, the half-made one goes.
    UserDefault::reset();
    writeFile(fresh, "half written");
    EXPECT_EQ(reopen()->getStringForKey("best"), "13");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(logs_.empty());
}

// Killed after the damaged file was moved aside but before its log followed it: that log belongs to
// the old file and must not be replayed into the new one, nor be lost.
TEST_F(StoreDamageTest, ALogLeftBehindByAnInterruptedMoveStaysWithTheOldFile) {
    fs::path old = dir_ / "old.sqlite";
    // A WAL file holding committed rows the old file's pages do not have yet.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(old.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT); INSERT INTO kv VALUES('best', '99');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(fs::exists(old.string() + "-wal"));
    std::string log = readFile(old.string() + "-wal");

    fs::path aside = path_.string() + ".corrupt";
    fs::rename(old, aside);
    fs::rename(old.string() + "-wal", path_.string() + "-wal");
    fs::remove(old.string() + "-shm");
    rawExec(path_.string() + ".new",
            "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT); INSERT INTO kv VALUES('best', '13');");

    auto* store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("best"), "13");
    EXPECT_TRUE(logs_.empty()) << logs_.front();
    EXPECT_TRUE(readFile(aside.string() + "-wal") == log) << "the old file's log is not beside it";
    store->setStringForKey("after", "ok");
    EXPECT_EQ(reopen()->getStringForKey("after"), "ok");
    UserDefault::reset();
    EXPECT_EQ(integrity(path_), "ok");
}

// The short form of scripts/store_damage_run: randomly damaged copies of a real store must each open
// to a working store, and a store that was repaired or replaced once opens cleanly afterwards.
TEST_F(StoreDamageTest, RandomlyDamagedCopiesAlwaysLeaveAWorkingStore) {
    fs::path original = dir_ / "original.sqlite";
    Rows rows = buildStore(original);
    std::string healthy = readFile(original);
    std::mt19937 random(1500);
    int detected = 0, intact = 0, silent = 0;
    const int kCopies = 60;
    for (int copy = 0; copy < kCopies; ++copy) {
        SCOPED_TRACE("copy " + std::to_string(copy));
        UserDefault::reset();
        for (auto& entry : fs::directory_iterator(dir_))
            if (entry.path() != original) fs::remove(entry.path());
        std::string bytes = healthy;
        switch (copy % 4) {
            case 0:  // a few flipped bits
                for (int n = 1 + random() % 4; n > 0; --n) bytes[random() % bytes.size()] ^= 1 << (random() % 8);
                break;
            case 1:  // one page of zeros
                bytes.replace((random() % (bytes.size() / kPage)) * kPage, kPage, kPage, '\0');
                break;
            case 2:  // cut short
                bytes.resize(random() % bytes.size());
                break;
            case 3:  // a run of random bytes
            {
                size_t at = random() % bytes.size();
                for (size_t i = at; i < std::min(bytes.size(), at + 1 + random() % 64); ++i)
                    bytes[i] = static_cast<char>(random());
                break;
            }
        }
        writeFile(path_, bytes);
        logs_.clear();

        auto* store = UserDefault::getInstance();
        ASSERT_TRUE(store->isPersistent());
        bool allRows = readBack(store, rows) == rows;
        if (!logs_.empty()) ++detected;
        if (allRows) ++intact;
        if (logs_.empty() && !allRows) ++silent;
        store->setStringForKey("after", "ok");
        store->setStringForKey("key1", "rewritten");
        size_t logged = logs_.size();
        store = reopen();
        EXPECT_EQ(store->getStringForKey("after"), "ok");
        EXPECT_EQ(store->getStringForKey("key1"), "rewritten");
        EXPECT_EQ(logs_.size(), logged) << logs_.back();
    }
    // Most damage is found; the rest hit bytes no check covers (free space, or a value's text).
    EXPECT_GT(detected, kCopies / 2);
    std::printf("damaged copies: %d, damage found in %d, all rows intact in %d, values changed unnoticed in %d\n",
                kCopies, detected, intact, silent);
}

}  // namespace
