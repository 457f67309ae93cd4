// Damaged stores against the check and copy each value carries and the page-level salvage: for
// each kind of damage, which values are kept, mended or fall to their default, and the log lines
// that say so. Also old files without checks, non-files in the store's place and private modes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/store/user_default.h"
#include "engine/store/value_check.h"
#include "store_test_support.h"

namespace fs = std::filesystem;
using engine::UserDefault;
using Rows = std::map<std::string, std::string>;
using store_test::kPage;
using store_test::readFile;
using store_test::writeFile;

namespace {

// The values the cases look at, and enough others to fill several table pages, one of them long
// enough to need overflow pages. Written as this build writes rows, in one rollback-journal file.
Rows storeRows() {
    // The damage cases search the file's raw bytes for these exact texts, so a value changed here
    // must change in the test's best and total as well.
    Rows rows = {
        {"bestCoin1", "value-of-best-13"}, {"totalCoin", "value-of-total-2500"}, {"long", std::string(9000, 'L')}};
    // A filler row takes roughly 145 bytes with its key, value and copy, so about 27 fit a
    // 4096-byte page and 300 spread over some eleven. The table's root is then an interior page,
    // which the zeroed-root case relies on.
    for (int i = 0; i < 300; ++i) rows["filler" + std::to_string(i)] = std::string(60, static_cast<char>('a' + i % 26));
    return rows;
}

// A failed ASSERT in here only returns to the caller, which carries on with whatever file exists.
void writeStore(const fs::path& path, const Rows& rows, bool withChecks = true) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // SQLite stores a record's columns in declared order, so this order puts the value right
    // behind the key and the check right behind the copy, where the damage cases look for them.
    std::string create = withChecks ? "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT, copy BLOB, crc INTEGER)"
                                    : "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT)";
    // The page size must be set before the first table is created and must equal kPage, since the
    // tests turn byte offsets into pages with it.
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA page_size=4096; " + create + "; BEGIN").c_str(), 0, 0, 0), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, withChecks ? "INSERT INTO kv VALUES(?1, ?2, ?3, ?4)" : "INSERT INTO kv VALUES(?1, ?2)", -1,
                       &insert, nullptr);
    for (auto& [key, value] : rows) {
        // A statement that has been stepped must be reset before it takes new bindings; on the
        // first pass this does nothing.
        sqlite3_reset(insert);
        std::string copy = engine::store_file::copyOf(key, value);
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (withChecks) {
            // The length is passed explicitly because the copy has a zero byte between key and
            // value.
            sqlite3_bind_blob(insert, 3, copy.data(), static_cast<int>(copy.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 4, engine::store_file::checkOf(key, value));
        }
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    }
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", 0, 0, 0), SQLITE_OK);
    sqlite3_close(db);
}

// Where a row's parts lie in the file: its key and value columns, then its copy, then its check.
size_t valueAt(const std::string& bytes, const std::string& key, const std::string& value) {
    // Text columns lie in a record with no separator, so key and value are adjacent here. The copy
    // has a zero byte between them and does not match. A key of 9 characters found at 5000 gives
    // 5009.
    size_t at = bytes.find(key + value);
    return at == std::string::npos ? at : at + key.size();
}
size_t copyValueAt(const std::string& bytes, const std::string& key, const std::string& value) {
    // The extra 1 steps over the zero byte. The copy ends with the value, so this offset plus the
    // value's size is the first byte of the check.
    size_t at = bytes.find(key + '\0' + value);
    return at == std::string::npos ? at : at + key.size() + 1;
}

// A b-tree page starts with its type byte, 0x05 for an interior table page. The scan skips the
// first page, which starts with the file header instead.
std::vector<size_t> pagesOfType(const std::string& bytes, unsigned char type) {
    std::vector<size_t> pages;
    for (size_t offset = kPage; offset + kPage <= bytes.size(); offset += kPage)
        if (static_cast<unsigned char>(bytes[offset]) == type) pages.push_back(offset / kPage);  // index from 0
    return pages;
}

// Gives 0 when the path cannot be examined, so a missing file fails a comparison with 0600.
mode_t modeOf(const fs::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class StoreValueCheckTest : public store_test::StoreDirTest {
protected:
    StoreValueCheckTest() : StoreDirTest("wh-store-check") {}

    // Lets one test run several cases: the directory comes back under the same name, so path_ and
    // the configured store path stay valid. Logs are cleared last to drop lines from the earlier
    // steps too.
    void clean() {
        UserDefault::reset();
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        logs_.clear();
    }
    // Plays the part of a relaunch. Use the returned pointer from here on, not one obtained before
    // the reset.
    UserDefault* reopen() {
        UserDefault::reset();
        return UserDefault::getInstance();
    }
};

// A mended value counts as Kept, as the reader gets the original text either way; the log lines
// tell the two apart.
enum class Expect { Kept, Default };

TEST_F(StoreValueCheckTest, EachDamageKeepsMendsOrDefaultsEachValue) {
    const std::string best = "value-of-best-13", total = "value-of-total-2500";
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::map<std::string, Expect> expect;  // keys not named here must be kept
        std::vector<const char*> lines;        // one log line each, in order
    };
    // Flips are small and exact: 0x04 on the fourth letter turns "value" into "valqe". The key
    // case turns totalCoin into "totalCohn" in the table row while the index keeps the old
    // spelling, hence its line about indexes.
    const Case cases[] = {
        {"a flipped bit in a value",
         [&](std::string& b) { b[valueAt(b, "bestCoin1", best) + 3] ^= 0x04; },
         {},
         {"the value of bestCoin1 in"}},
        {"a flipped bit in a value's copy",
         [&](std::string& b) { b[copyValueAt(b, "bestCoin1", best) + 3] ^= 0x04; },
         {},
         {"the value of bestCoin1 in"}},
        {"a flipped bit in the check",
         [&](std::string& b) { b[copyValueAt(b, "totalCoin", total) + total.size()] ^= 0x10; },
         {},
         {"the value of totalCoin in"}},
        {"the copy's end and the check overwritten, the value whole",
         [&](std::string& b) {
             // The loop overwrites seven bytes: the copy's last four, "2500", and the first three
             // of the check.
             size_t end = copyValueAt(b, "totalCoin", total) + total.size();
             for (size_t i = end - 4; i < end + 3; ++i) b[i] = '#';
         },
         {},
         {"the value of totalCoin in"}},
        {"a flipped bit in a key",
         [&](std::string& b) { b[valueAt(b, "totalCoin", total) - 2] ^= 0x01; },
         {},
         {"had damaged indexes", "the value of totalCoin in"}},
        {"a value and its copy both damaged",
         [&](std::string& b) {
             // The two flips hit different letters, giving "valqe-of" in the value and "value,of"
             // in the copy, so the two do not even agree with each other.
             b[valueAt(b, "bestCoin1", best) + 3] ^= 0x04;
             b[copyValueAt(b, "bestCoin1", best) + 5] ^= 0x01;
         },
         {{"bestCoin1", Expect::Default}},
         {"(key bestCoin1) and its copy both fail their check; dropped"}},
        {"a flipped bit in the header magic", [](std::string& b) { b[3] ^= 0x01; }, {}, {"readable rows copied"}},
        {"the header magic and a value damaged",
         [&](std::string& b) {
             b[3] ^= 0x01;
             b[valueAt(b, "bestCoin1", best) + 3] ^= 0x04;
         },
         {},
         {"the value of bestCoin1 in", "readable rows copied"}},
        {"page 1 zeroed, the table's pages intact",
         [](std::string& b) { b.replace(0, kPage, kPage, '\0'); },
         {},
         {"readable rows copied"}},
        // SQLite's own walk of kv then reads no row at all.
        {"the table's root page zeroed",
         [](std::string& b) { b.replace(pagesOfType(b, 0x05).at(0) * kPage, kPage, kPage, '\0'); },
         {},
         {"readable rows copied"}},
        {"the page holding bestCoin1 zeroed",
         [&](std::string& b) { b.replace(valueAt(b, "bestCoin1", best) / kPage * kPage, kPage, kPage, '\0'); },
         {{"bestCoin1", Expect::Default}},
         {"readable rows copied"}},
    };
    const Rows rows = storeRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        writeStore(path_, rows);
        std::string bytes = readFile(path_);
        c.damage(bytes);
        writeFile(path_, bytes);

        auto* store = UserDefault::getInstance();
        EXPECT_TRUE(store->isPersistent());
        // Where a whole page is lost, the other keys on it default too, and only those.
        bool pageLost = std::string(c.name).find("holding") != std::string::npos;
        // Counts only rows that read as the default; a wrong text still fails the comparison
        // below, even on the lost page.
        size_t lostWithIt = 0;
        for (auto& [key, value] : rows) {
            auto it = c.expect.find(key);
            std::string got = store->getStringForKey(key.c_str(), "<default>");
            if (it != c.expect.end() && it->second == Expect::Default) {
                EXPECT_EQ(got, "<default>") << key;
            } else if (pageLost && got == "<default>") {
                ++lostWithIt;
            } else {
                EXPECT_EQ(got, value) << key;
            }
        }
        // Twice the 27 or so rows a page holds, with some room; losing a second full page would
        // come close to or pass it.
        EXPECT_LT(lostWithIt, 60u);
        // Must be an ASSERT, because the next loop indexes logs_ by the expected count. An extra
        // line fails as well.
        ASSERT_EQ(logs_.size(), c.lines.size()) << (logs_.empty() ? "" : logs_.back());
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_NE(logs_[i].find(c.lines[i]), std::string::npos) << logs_[i];

        // Met once: the file now holds the mended values, and a relaunch finds nothing to say.
        logs_.clear();
        store = reopen();
        // totalCoin survives even the lost page: rows go in by sorted key, so it is written last
        // and bestCoin1 first, many pages apart.
        EXPECT_EQ(store->getStringForKey("totalCoin"), total);
        EXPECT_TRUE(logs_.empty()) << logs_.front();
        if (fs::exists(path_.string() + ".corrupt")) {
            EXPECT_EQ(modeOf(path_), 0600u);
            EXPECT_EQ(modeOf(path_.string() + ".corrupt"), 0600u);
        }
    }
}

TEST_F(StoreValueCheckTest, AFileFromBeforeChecksReadsAsItIsAndGetsThem) {
    Rows rows = {{"bestCoin1", "MTM="}, {"totalCoin", "MjUwMA=="}};
    writeStore(path_, rows, false);
    auto* store = UserDefault::getInstance();
    for (auto& [key, value] : rows) EXPECT_EQ(store->getStringForKey(key.c_str()), value);
    EXPECT_TRUE(logs_.empty());
    // The store is let go before its file is read and edited behind its back.
    UserDefault::reset();

    // From now on a flipped bit in a value is mended like in any other file.
    std::string bytes = readFile(path_);
    // The search still works once the copy and check are added, as the value stays right behind
    // its key.
    size_t at = valueAt(bytes, "bestCoin1", "MTM=");
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x02;
    writeFile(path_, bytes);
    EXPECT_EQ(reopen()->getStringForKey("bestCoin1"), "MTM=");
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("mended from the other"), std::string::npos) << logs_[0];
}

TEST_F(StoreValueCheckTest, ANonFileInTheStoresPlaceIsMovedAside) {
    // Opening a fifo just for reading waits for a writer, so a store that did so would hang here
    // rather than fail.
    for (const char* kind : {"directory", "fifo"}) {
        SCOPED_TRACE(kind);
        clean();
        if (std::string(kind) == "directory") {
            fs::create_directory(path_);
            writeFile(path_ / "inside", "kept");
        } else {
            ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
        }
        auto* store = UserDefault::getInstance();
        EXPECT_TRUE(store->isPersistent());
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find("moved aside to " + path_.string() + ".corrupt"), std::string::npos) << logs_[0];
        store->setStringForKey("after", "saved");
        EXPECT_EQ(reopen()->getStringForKey("after"), "saved");
        // Still the single line from the first open: the relaunch found an ordinary store and
        // logged nothing.
        EXPECT_EQ(logs_.size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(path_));
        EXPECT_EQ(modeOf(path_), 0600u);
        if (std::string(kind) == "directory") {
            // The directory was moved whole, with its contents untouched.
            EXPECT_EQ(readFile(path_.string() + ".corrupt/inside"), "kept");
        }
    }
}

}  // namespace
