// UserDefault: durability of every write, a write that fails, parameter binding, trace events, and what happens to a
// store file that is damaged, empty or unusable.
#include "engine/store/user_default.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/res/file_utils.h"
#include "store_test_support.h"

namespace fs = std::filesystem;
using engine::UserDefault;
using store_test::readFile;
using store_test::writeFile;

namespace {

// Runs SQL on the file through a connection of its own, as another process would see it.
void rawExec(const fs::path& path, const std::string& sql) {
    // sqlite3_open creates the file when there is none, which healthyStoreBytes relies on to build
    // its scratch database.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The text is copied before sqlite3_free releases it, and the connection is closed before the
    // assertion, because ASSERT_EQ returns from the function and would leave the handle open.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Every (key, value) row of kv through an independent connection; "<error>" when unreadable.
std::vector<std::pair<std::string, std::string>> rawRows(const fs::path& path) {
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // A read-only open creates no file, so a store that was never written reports an error instead
    // of an empty table. SQLite reads the file lazily, which is why damage often shows only when
    // the statement is prepared. On either failure there is no statement to finalize.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT key, value FROM kv ORDER BY key", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        // One marker row rather than an empty list: a test that expects no rows would otherwise
        // pass on a file it could not read.
        return {{"<error>", ""}};
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Reading the blob together with its byte count keeps values with embedded NULs whole.
        // SQLite returns a null pointer for a zero-length value, so "" stands in for it with
        // length 0.
        auto text = [&](int column) {
            auto bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
        };
        rows.emplace_back(text(0), text(1));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Fixture for tests on the store file path_ inside dir_. Its listener copies the body of every
// trace event of kind "store" into events_, so a test can compare the exact sequence. The store is
// a process-wide singleton, so each test has to drop it at the end or the next one would inherit
// its rows.
class UserDefaultTest : public store_test::StoreDirTest {
protected:
    UserDefaultTest() : StoreDirTest("wh-store") {}

    void SetUp() override {
        StoreDirTest::SetUp();
        // The lambda holds this, so the listener must be removed before the fixture is destroyed;
        // TearDown does so with the id kept here.
        listener_ = engine::trace::addListener([this](const std::string& kind, const engine::trace::Fields& f) {
            if (kind == "store") events_.push_back(f.body());
        });
    }
    void TearDown() override {
        // The store goes first, while the listener and the directory are still there for anything
        // closing it may do; the base class comes last, mirroring SetUp.
        UserDefault::reset();
        engine::trace::removeListener(listener_);
        StoreDirTest::TearDown();
    }

    // A fresh instance over the same file, as after a relaunch.
    UserDefault* reopen() {
        // The pointer a test held refers to the dropped instance, so callers replace it with the
        // one returned here.
        UserDefault::reset();
        return UserDefault::getInstance();
    }

    // logs_ holds only the "STORE:" lines.
    const std::vector<std::string>& storeLogs() const { return logs_; }

    std::vector<std::string> events_;
    int listener_ = 0;
};

// Looks at the same writes from three sides: the live instance, a second connection while the
// store is still open, and a new instance. Setting "a" twice shows that a write replaces the row
// rather than adding another.
TEST_F(UserDefaultTest, EveryWriteIsInTheFileAtOnceAndSurvivesARelaunch) {
    auto* store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("a", "none"), "none");
    store->setStringForKey("a", "1");
    store->setStringForKey("a", "2");
    store->setStringForKey("b", "3");
    EXPECT_EQ(store->getStringForKey("a"), "2");
    // Still open and never flushed: the commits must be in the file, not only in this process.
    EXPECT_EQ(rawRows(path_), (std::vector<std::pair<std::string, std::string>>{{"a", "2"}, {"b", "3"}}));

    // A relaunch without a flush, as after the process was killed.
    store = reopen();
    EXPECT_EQ(store->getStringForKey("a"), "2");
    EXPECT_EQ(store->getStringForKey("b"), "3");
    EXPECT_TRUE(store->isPersistent());
    EXPECT_TRUE(storeLogs().empty());
}

// The keys and values would break a statement put together from text, a C string copy or a format
// call. Each must come back byte for byte.
TEST_F(UserDefaultTest, AwkwardKeysAndValuesAreStoredVerbatim) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'); DROP TABLE kv; --", "x"},
        {"quote\"s'", "'; DELETE FROM kv; SELECT '"},
        {"empty", ""},
        {"nul", std::string("a\0b", 3)},
        {"unicode \xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x90\xA6"},
        {"long", std::string(200000, 'z')},
        {"%s%n?1", "?2 :a @b $c"},
    };
    auto* store = UserDefault::getInstance();
    // The value is passed as a std::string, so the three bytes of "nul" (a, NUL, b) arrive whole;
    // only the key is a C string.
    for (auto& [key, value] : cases) store->setStringForKey(key.c_str(), value);
    store->flush();

    auto rows = rawRows(path_);
    // Seven cases must give seven rows. A key that ran as SQL, or two keys that collapsed into
    // one, would change the count.
    EXPECT_EQ(rows.size(), cases.size());
    store = reopen();
    // The default "missing" tells a stored empty value from a lost one: the key "empty" has to
    // return "", not the default.
    for (auto& [key, value] : cases) EXPECT_EQ(store->getStringForKey(key.c_str(), "missing"), value) << key;
}

// The second key shows that the removal touches only its own row, and the reopening without a
// flush shows that it reached the file.
TEST_F(UserDefaultTest, ARemovalIsWrittenAtOnce) {
    auto* store = UserDefault::getInstance();
    store->setStringForKey("gone", "1");
    store->setStringForKey("kept", "2");
    store->deleteValueForKey("gone");
    EXPECT_EQ(store->getStringForKey("gone", "def"), "def");

    store = reopen();
    EXPECT_EQ(store->getStringForKey("gone", "def"), "def");
    EXPECT_EQ(store->getStringForKey("kept"), "2");
}

// Memory and file part ways here: while the lock is held the file still has a=1, but memory
// already answers "2". The flush after the lock is gone has to bring both keys over, including
// "b", which the file has never seen.
TEST_F(UserDefaultTest, AWriteThatFailsIsKeptLoggedOnceAndWrittenByTheNextFlush) {
    auto* store = UserDefault::getInstance();
    store->setStringForKey("a", "1");
    // Another connection holds the write lock: our writes time out.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // The lock is taken after the first set, so the store is already open and only its later
    // writes are refused.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->setStringForKey("a", "2");
    store->setStringForKey("b", "3");
    EXPECT_EQ(store->getStringForKey("a"), "2");
    // Two writes failed but one line is logged: a store that stays locked must not fill the log
    // with a line per write.
    EXPECT_EQ(storeLogs().size(), 1u);
    // The lock has to be released before the flush, which would otherwise time out like the two
    // sets.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    store->flush();
    EXPECT_EQ(rawRows(path_), (std::vector<std::pair<std::string, std::string>>{{"a", "2"}, {"b", "3"}}));
    ASSERT_EQ(storeLogs().size(), 2u);
    // The second line reports the recovery, so the log shows both the start and the end of the
    // failure.
    EXPECT_NE(storeLogs()[1].find("written again"), std::string::npos) << storeLogs()[1];
}

TEST_F(UserDefaultTest, WithoutAPathTheStoreLivesInTheWritableDirectory) {
    // The instance is dropped before the paths change, because the next getInstance() is what
    // opens a file at the new place.
    UserDefault::reset();
    engine::FileUtils::getInstance()->setWritablePath((dir_ / "data").string());
    UserDefault::setStorePath("");
    UserDefault::getInstance()->setStringForKey("k", "v");
    EXPECT_EQ(UserDefault::getStorePath(), (dir_ / "data" / "UserDefault.sqlite").string());
    // The test never creates the "data" directory itself. SQLite makes a missing file but not its
    // directory, so the engine has to provide it for this row to exist.
    EXPECT_EQ(rawRows(dir_ / "data" / "UserDefault.sqlite"),
              (std::vector<std::pair<std::string, std::string>>{{"k", "v"}}));
    // FileUtils is a singleton too; without the reset, later tests would keep this test's writable
    // directory.
    engine::FileUtils::reset();
}

TEST_F(UserDefaultTest, SetsAndFlushesAreTraced) {
    auto* store = UserDefault::getInstance();
    store->setStringForKey("voice", "MTAw");
    store->flush();
    // Comparing the whole list also rules out extra events, for instance one from opening the
    // store. A set carries its key and value, a flush only its name.
    EXPECT_EQ(events_, (std::vector<std::string>{R"("op":"set","key":"voice","value":"MTAw")", R"("op":"flush")"}));
}

// Frames in the store's write-ahead log: every commit appends at least one.
size_t walFrames(const fs::path& store) {
    std::string wal = readFile(store.string() + "-wal");
    // A write-ahead log starts with a 32-byte header, so a shorter file holds no frames.
    if (wal.size() < 32) return 0;
    auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(wal[i])); };
    // The page size is stored big-endian at byte 8 of the header: 00 00 10 00 gives 4096. Each
    // frame is a 24-byte header plus one page, so a log of 12392 bytes holds (12392 - 32) / 4120 =
    // 3 frames. The count comes from the file size, so it grows with commits only while SQLite
    // appends and has not restarted the log from its beginning.
    size_t pageSize = byte(8) << 24 | byte(9) << 16 | byte(10) << 8 | byte(11);
    return (wal.size() - 32) / (24 + pageSize);
}

// Tells one commit from many by the growth of the write-ahead log, since the rows in the table
// would look the same either way.
TEST_F(UserDefaultTest, ABatchOfSetsIsOneTransaction) {
    auto* store = UserDefault::getInstance();
    store->setStringForKey("before", "0");
    std::vector<std::pair<std::string, std::string>> batch;
    for (int i = 0; i < 300; ++i) batch.emplace_back("key" + std::to_string(i), std::to_string(i));
    // Makes 301 pairs for 300 distinct keys, so the trace count and the row count below differ on
    // purpose.
    batch.emplace_back("key7", "later");  // the later pair wins
    // Drops the event of the "before" write; the count below must cover the batch alone.
    events_.clear();
    size_t frames = walFrames(path_);
    store->setStringsForKeys(batch);
    // The subtraction is unsigned: should the log shrink in between, the result would wrap to a
    // huge number and fail the check rather than pass it.
    EXPECT_LT(walFrames(path_) - frames, 20u);  // one commit of a few pages, not 300
    EXPECT_EQ(events_.size(), batch.size());    // each set is still traced

    // The measure tells them apart: one set at a time writes a commit each.
    frames = walFrames(path_);
    for (int i = 0; i < 50; ++i) store->setStringForKey(("single" + std::to_string(i)).c_str(), "x");
    EXPECT_GE(walFrames(path_) - frames, 50u);

    // 1 row from "before", 300 from the batch and 50 single ones make 351; the repeated key7 adds
    // none.
    EXPECT_EQ(rawRows(path_).size(), 351u);  // committed, not only in memory
    store = reopen();
    EXPECT_EQ(store->getStringForKey("key299"), "299");
    EXPECT_EQ(store->getStringForKey("key7"), "later");
    EXPECT_EQ(store->getStringForKey("before"), "0");
}

// A null key is ignored by a set and a removal, and a read of it returns the default.
TEST_F(UserDefaultTest, NullKeysAreHarmless) {
    auto* store = UserDefault::getInstance();
    store->setStringForKey(nullptr, "x");
    store->deleteValueForKey(nullptr);
    EXPECT_EQ(store->getStringForKey(nullptr, "def"), "def");
    store->flush();
    // An empty list also proves that the table exists, since rawRows returns one "<error>" row
    // when it cannot read it.
    EXPECT_TRUE(rawRows(path_).empty());
}

// Builds a real store with enough rows to span several pages.
std::string healthyStoreBytes(const fs::path& scratch) {
    // Each value is 64 random bytes as 128 hex digits, so 400 rows take over 50 KB and no two
    // values are likely to match: a row salvaged with another row's value would show. A failed
    // assertion inside rawExec returns only from rawExec, so the caller checks the size of the
    // result.
    rawExec(scratch,
            "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO kv SELECT 'key' || i, hex(randomblob(64)) FROM n;");
    return readFile(scratch);
}

// Runs each kind of damage through the same steps: the old file is kept byte for byte under
// another name, one line is logged, and the store that takes its place works. How many rows are
// salvaged is left open; the test insists only that none is altered.
TEST_F(UserDefaultTest, DamagedFilesAreMovedAsideKeepingOnlyRowsReadIntact) {
    std::string healthy = healthyStoreBytes(dir_ / "scratch.sqlite");
    // With more than 16384 bytes, the half kept by the truncated case is still over 8 KB, enough
    // for a real header and some table content.
    ASSERT_GT(healthy.size(), 16384u);
    auto original = rawRows(dir_ / "scratch.sqlite");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", std::string(5000, '\x5a') + "not a database at all"},
        {"short garbage", "hello"},
        {"truncated database", healthy.substr(0, healthy.size() / 2)},
        {"header only", healthy.substr(0, 100)},
    };
    for (auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The instance of the previous round is dropped before its file is replaced, so no open
        // connection sees the bytes change.
        UserDefault::reset();
        logs_.clear();
        // Left in place, the copy from the previous round would push this one to the name
        // ".1.corrupt" and fail the checks below.
        fs::remove(fs::path(path_.string() + ".corrupt"));
        writeFile(path_, bytes);

        auto* store = UserDefault::getInstance();
        // Whatever was salvaged is a row of the original, unchanged.
        for (auto& [key, value] : original) {
            // Stored values consist of hex digits only, so "<missing>" cannot be mistaken for one.
            std::string seen = store->getStringForKey(key.c_str(), "<missing>");
            if (seen != "<missing>") {
                EXPECT_EQ(seen, value) << key;
            }
        }
        ASSERT_EQ(storeLogs().size(), 1u);
        std::string expectedTail = "renamed to " + path_.string() + ".corrupt";
        EXPECT_EQ(storeLogs()[0].rfind("STORE: " + path_.string(), 0), 0u) << storeLogs()[0];
        EXPECT_EQ(storeLogs()[0].substr(storeLogs()[0].size() - expectedTail.size()), expectedTail);
        // Compared inside EXPECT_TRUE so that a failure does not print kilobytes of binary data.
        EXPECT_TRUE(readFile(path_.string() + ".corrupt") == bytes);

        // The replacement is a working store.
        store->setStringForKey("after", "ok");
        store->flush();
        EXPECT_EQ(reopen()->getStringForKey("after"), "ok");
        // Still one line after the reopening: the replacement file is accepted as it is and not
        // moved aside again.
        EXPECT_EQ(storeLogs().size(), 1u);
    }
}

// The taken name ".corrupt" is skipped in favour of ".1.corrupt", and the next damaged file goes
// on to ".2.corrupt", so every copy keeps its content.
TEST_F(UserDefaultTest, AnOlderCorruptCopyIsNeverOverwritten) {
    writeFile(path_.string() + ".corrupt", "first");
    writeFile(path_, "second damaged file");
    UserDefault::getInstance();
    UserDefault::reset();
    writeFile(path_, "third damaged file");
    UserDefault::getInstance();

    EXPECT_EQ(readFile(path_.string() + ".corrupt"), "first");
    EXPECT_EQ(readFile(path_.string() + ".1.corrupt"), "second damaged file");
    EXPECT_EQ(readFile(path_.string() + ".2.corrupt"), "third damaged file");
    ASSERT_EQ(storeLogs().size(), 2u);
    EXPECT_NE(storeLogs()[1].find("renamed to " + path_.string() + ".2.corrupt"), std::string::npos);
}

TEST_F(UserDefaultTest, ALogLeftBesideADamagedFileIsNotReplayedIntoTheNewStore) {
    // A valid write-ahead log of another database, holding only the table's pages (not page 1),
    // so the damaged main file is still noticed.
    fs::path other = dir_ / "other.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    // The TRUNCATE checkpoint moves page 1 and the new table into the main file and empties the
    // log. With automatic checkpoints off, the insert that follows stays in the log alone.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);"
                           "PRAGMA wal_checkpoint(TRUNCATE);"
                           "INSERT INTO kv VALUES('stale', 'old');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Read while the connection is open: closing the last connection checkpoints the log and
    // deletes it.
    std::string wal = readFile(other.string() + "-wal");
    sqlite3_close(db);
    ASSERT_FALSE(wal.empty());
    writeFile(path_, std::string(8192, 'g'));
    writeFile(path_.string() + "-wal", wal);

    auto* store = UserDefault::getInstance();
    EXPECT_EQ(storeLogs().size(), 1u);
    // A log replayed into the new file would bring this key back with the value "old".
    EXPECT_EQ(store->getStringForKey("stale", "none"), "none");
    store->setStringForKey("fresh", "1");
    store->flush();
    UserDefault::reset();
    EXPECT_EQ(rawRows(path_), (std::vector<std::pair<std::string, std::string>>{{"fresh", "1"}}));
}

// SQLite treats a file of zero bytes as a new database, so there is nothing to salvage, log or
// move aside.
TEST_F(UserDefaultTest, AZeroLengthFileIsAnEmptyStoreNotADamagedOne) {
    writeFile(path_, "");
    auto* store = UserDefault::getInstance();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->getStringForKey("x", "def"), "def");
    EXPECT_TRUE(storeLogs().empty());
    EXPECT_FALSE(fs::exists(path_.string() + ".corrupt"));
    store->setStringForKey("x", "1");
    store->flush();
    EXPECT_EQ(reopen()->getStringForKey("x"), "1");
}

// A missing kv table is no sign of damage: the file is opened in place and the table added next to
// what is already there.
TEST_F(UserDefaultTest, ADatabaseWithoutTheKvTableGainsOneAndKeepsItsOwnTables) {
    rawExec(path_, "CREATE TABLE notes(name TEXT); INSERT INTO notes VALUES('precious');");

    auto* store = UserDefault::getInstance();
    EXPECT_TRUE(store->isPersistent());
    store->setStringForKey("k", "v");
    UserDefault::reset();

    EXPECT_EQ(rawRows(path_), (std::vector<std::pair<std::string, std::string>>{{"k", "v"}}));
    rawExec(path_, "DELETE FROM notes WHERE name = 'precious'");  // fails the test if the table went
    EXPECT_FALSE(fs::exists(path_.string() + ".corrupt"));
    EXPECT_TRUE(storeLogs().empty());
}

// A directory in the store's place is moved aside instead (StoreDamageTest).
TEST_F(UserDefaultTest, AnUnusablePathLeavesAWorkingMemoryStore) {
    // Nobody creates "missing-dir", and SQLite does not make directories, so the file cannot be
    // opened at all.
    fs::path bad = dir_ / "missing-dir" / "store.sqlite";
    UserDefault::setStorePath(bad.string());
    logs_.clear();

    auto* store = UserDefault::getInstance();
    EXPECT_FALSE(store->isPersistent());
    store->setStringForKey("k", "v");
    store->flush();
    EXPECT_EQ(store->getStringForKey("k"), "v");
    // The one line is about the failed opening; the set and the flush on the memory store add
    // none.
    EXPECT_EQ(storeLogs().size(), 1u);
    EXPECT_FALSE(fs::exists(bad.string() + ".corrupt"));
}

}  // namespace

namespace {

// The store's file removed under it (its directory deleted and made again): a rewrite gives the new
// file exactly what memory holds, also over rows another writer left there; after keepInMemory the
// file is never touched again; the check before each write runs, outside the store's lock.
TEST_F(UserDefaultTest, ARemovedFileIsWrittenAnewFromMemoryOrLeftAloneForGood) {
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey("coins", "12");
    store->setStringForKey("skin", "7");
    // The open connection still refers to the deleted file, so writes through it would no longer
    // reach anything found at path_.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    rawExec(path_, "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT); INSERT INTO kv VALUES('stale', 'x');");
    ASSERT_TRUE(store->rewriteFromMemory());
    EXPECT_EQ(rawRows(path_), (std::vector<std::pair<std::string, std::string>>{{"coins", "12"}, {"skin", "7"}}));
    store->setStringForKey("coins", "13");
    // rawRows sorts by key, so "coins" comes before "skin". The set shows that the store now
    // writes to the new file.
    EXPECT_EQ(rawRows(path_)[0], (std::pair<std::string, std::string>{"coins", "13"}));
    EXPECT_EQ(reopen()->getStringForKey("coins"), "13");

    store = UserDefault::getInstance();
    int checks = 0;
    // The check calls back into the store, so a write that ran it while holding a non-recursive
    // lock would hang here.
    UserDefault::setBeforeWrite([&] {
        ++checks;
        EXPECT_NE(UserDefault::getInstance()->getStringForKey("coins"), "") << "the store is usable from the check";
    });
    std::string before = readFile(path_);
    store->keepInMemory();
    store->setStringForKey("coins", "14");
    store->deleteValueForKey("skin");
    store->setStringsForKeys({{"a", "1"}});
    store->flush();
    UserDefault::setBeforeWrite(nullptr);
    // One check each for the set, the removal, the batch and the flush. The batch counts once, and
    // the checks run even though nothing goes to the file.
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(store->getStringForKey("coins"), "14");
    EXPECT_FALSE(store->isPersistent());
    EXPECT_EQ(readFile(path_), before);
    // Memory said "14" but the file must still say "13". Reading through a new instance also
    // covers a commit that would sit only in the write-ahead log, which the byte comparison of the
    // main file would not show.
    EXPECT_EQ(reopen()->getStringForKey("coins"), "13");
}

}  // namespace
