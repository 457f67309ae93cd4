// Opening, checking and writing the store's SQLite file. Keys and values are always bound as
// parameters. Only a file found damaged is replaced (its readable rows kept, the file itself moved
// aside); any other failure leaves the file untouched so nothing readable is ever overwritten.
#include "engine/store/store_file.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/private_file.h"
#include "engine/store/store_repair.h"
#include "engine/store/value_check.h"

namespace engine {
namespace store_file {
namespace {

enum class Outcome { Ok, Damaged, Failed };

Outcome classify(int rc) { return isDamageCode(rc) ? Outcome::Damaged : Outcome::Failed; }

// SQLite's integrity report may span lines; a log entry must not.
std::string oneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    if (text.size() > 160) text = text.substr(0, 160) + "...";
    return text;
}

// Runs one statement that takes no parameters, discarding any rows it returns.
int run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs a query and says whether it returned a row.
Outcome anyRow(sqlite3* db, const char* sql, bool& found, std::string& why) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        found = rc == SQLITE_ROW;
        if (rc == SQLITE_ROW) rc = SQLITE_DONE;
    }
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? Outcome::Ok : classify(rc);
}

// Whether sqlite_master lists kv as a table (listed), and whether SQLite itself has a table or view
// of that name (known, from PRAGMA table_info). They differ only in a damaged file: SQLite builds its tables from
// the CREATE text and ignores the row's type, so a damaged type ("tAble") or name hides every
// stored row from the listing while writes still go into the table, lost on the next launch.
Outcome tableExists(sqlite3* db, bool& listed, bool& known, std::string& why) {
    listed = known = false;
    Outcome outcome = anyRow(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", listed, why);
    if (outcome == Outcome::Ok) outcome = anyRow(db, "PRAGMA main.table_info(kv)", known, why);
    return outcome;
}

// Reads every row and checks it; fixes (when given) gets what mending the file needs.
Outcome readRows(sqlite3* db, const std::string& path, Rows& rows, std::string& why, Changes* fixes) {
    std::string sql =
        std::string("SELECT rowid, key, value, ") + (hasCheckColumns(db) ? "copy, crc" : "NULL, NULL") + " FROM kv";
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return classify(rc);
    }
    std::vector<StoredRow> stored;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) stored.push_back(storedRow(stmt));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db);
        rows.clear();
        return classify(rc);
    }
    resolveRows(path, stored, rows, fixes);
    return Outcome::Ok;
}

// On Damaged, salvaged holds the rows that could still be read.
Outcome tryOpen(const std::string& path, sqlite3** out, Rows& rows, Rows& salvaged, std::string& why) {
    if (::access(path.c_str(), F_OK) != 0 && !createPrivate(path)) {
        why = "cannot create it";
        return Outcome::Failed;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        // Opening names no file content yet: a failure here is the path's, never damage.
        return Outcome::Failed;
    }
    sqlite3_busy_timeout(db, 2000);
    // Before anything is written: SQLite gives a new journal, WAL or shared-memory file the database's mode.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) private_file::tighten(path + suffix);
    tightenAsides(path);

    // The whole file is checked and read before anything is written, so damage is found first.
    bool reindexed = false;
    Health health = checkWholeFile(db, why, &reindexed);
    Outcome outcome =
        health == Health::Sound ? Outcome::Ok : (health == Health::Damaged ? Outcome::Damaged : Outcome::Failed);
    if (reindexed)
        log("STORE: %s had damaged indexes (%s); rebuilt them, every row kept", path.c_str(), oneLine(why).c_str());
    // A header that allows reading only (a write version this SQLite does not know) on a file we may
    // write: without this the store would stay in memory on every launch.
    if (outcome == Outcome::Ok && sqlite3_db_readonly(db, "main") == 1 && ::access(path.c_str(), W_OK) == 0) {
        why = "its format allows reading only";
        outcome = Outcome::Damaged;
    }
    bool hasTable = false, known = false;
    if (outcome == Outcome::Ok) outcome = tableExists(db, hasTable, known, why);
    if (outcome == Outcome::Ok && hasTable != known) {
        why = "its schema entry for the kv table is damaged";
        outcome = Outcome::Damaged;
    }
    Changes fixes;
    if (outcome == Outcome::Ok && hasTable) outcome = readRows(db, path, rows, why, &fixes);
    // WAL with synchronous=FULL: a commit is durable once it returns, and a process killed at
    // any point leaves either the old or the new transaction, never a broken file. A file from
    // before the copy and check columns gets them (its rows get theirs below, with the fixes).
    bool upgrade = outcome == Outcome::Ok && hasTable && !hasCheckColumns(db);
    std::vector<const char*> setup = {
        "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT, copy BLOB, crc INTEGER)"};
    if (upgrade)
        setup.insert(setup.end(), {"BEGIN IMMEDIATE", "ALTER TABLE kv ADD COLUMN copy BLOB",
                                   "ALTER TABLE kv ADD COLUMN crc INTEGER", "COMMIT"});
    for (const char* sql : setup) {
        if (outcome != Outcome::Ok) break;
        rc = run(db, sql);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db);
            outcome = classify(rc);
            if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
        }
    }
    // Mended values are written back now, so the damage is met once; should that fail, memory
    // still holds them and the next open mends them again.
    std::string error;
    if (outcome == Outcome::Ok && !fixes.empty() && !commit(db, fixes, error))
        log("STORE: %s: mended values could not be written back (%s); they are mended again at the next open",
            path.c_str(), oneLine(error).c_str());
    if (outcome != Outcome::Ok) {
        rows.clear();
        if (outcome == Outcome::Damaged) salvageRows(db, salvaged);
        sqlite3_close(db);
        return outcome;
    }
    *out = db;
    return Outcome::Ok;
}

}  // namespace

sqlite3* open(const std::string& path, Rows& rows) {
    rows.clear();
    finishReplacement(path);
    sqlite3* db = nullptr;
    std::string why;
    // A directory (or a FIFO, a socket) where the file belongs would refuse every launch for ever.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        std::string target;
        const char* kind = S_ISDIR(info.st_mode) ? "a directory" : "not a regular file";
        if (!moveAsideNonFile(path, target)) {
            log("STORE: %s is %s and cannot be moved aside; settings kept in memory only", path.c_str(), kind);
            return nullptr;
        }
        log("STORE: %s is %s; moved aside to %s, a new store started", path.c_str(), kind, target.c_str());
    }
    Rows salvaged;
    Outcome outcome = tryOpen(path, &db, rows, salvaged, why);
    why = oneLine(why);
    if (outcome == Outcome::Damaged) {
        // The readable rows go into the new file before the old one is moved aside.
        std::string target, failure;
        if (!replaceFile(path, salvaged, target, failure)) {
            log("STORE: %s is damaged (%s) and could not be replaced (%s); settings kept in memory only", path.c_str(),
                why.c_str(), failure.c_str());
            return nullptr;
        }
        log("STORE: %s is damaged (%s); %zu readable rows copied to a new file, the old one renamed to %s",
            path.c_str(), why.c_str(), salvaged.size(), target.c_str());
        outcome = tryOpen(path, &db, rows, salvaged, why);
        why = oneLine(why);
    }
    if (outcome != Outcome::Ok) {
        log("STORE: cannot open %s (%s); settings kept in memory only", path.c_str(), why.c_str());
        return nullptr;
    }
    return db;
}

sqlite3* rewrite(const std::string& path, sqlite3* db, const Rows& rows) {
    close(db);
    std::string target, why;
    if (!replaceFile(path, rows, target, why)) {
        log("STORE: cannot rewrite %s (%s); settings kept in memory only", path.c_str(), why.c_str());
        return nullptr;
    }
    log("STORE: %s rewritten from the %zu values in memory, the damaged file renamed to %s", path.c_str(), rows.size(),
        target.c_str());
    Rows reread;
    return open(path, reread);
}

// A store this process cannot write (a read-only directory or file) is still read: the values are
// the player's. SQLite's read-only mode needs a shared-memory file beside a WAL store; where none
// can be made, the file is read as immutable, which nothing can change while we run anyway.
sqlite3* openReadOnly(const std::string& path, Rows& rows) {
    rows.clear();
    std::string uri = "file:";
    for (char ch : path) {
        if (ch == '?' || ch == '#' || ch == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(ch));
            uri += escaped;
        } else {
            uri += ch;
        }
    }
    std::string why;
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2((uri + mode).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        bool listed = false, hasTable = false;  // nothing is repaired here: read what SQLite sees
        Outcome outcome = rc == SQLITE_OK ? tableExists(db, listed, hasTable, why) : Outcome::Failed;
        if (rc != SQLITE_OK) why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (outcome == Outcome::Ok && hasTable) outcome = readRows(db, path, rows, why, nullptr);
        if (outcome == Outcome::Ok) {
            log("STORE: %s cannot be written; its values are read, but nothing will be saved", path.c_str());
            return db;
        }
        rows.clear();
        sqlite3_close(db);
    }
    log("STORE: cannot read %s (%s); nothing will be saved", path.c_str(), oneLine(why).c_str());
    return nullptr;
}

bool commit(sqlite3* db, const Changes& changes, std::string& error, bool* damaged) {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    bool ok = run(db, "BEGIN IMMEDIATE") == SQLITE_OK &&
              sqlite3_prepare_v2(db, kInsertRow, -1, &upsert, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "DELETE FROM kv WHERE key = ?1", -1, &erase, nullptr) == SQLITE_OK;
    for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* stmt = it->second ? upsert : erase;
        sqlite3_reset(stmt);
        if (it->second) {
            ok = bindRow(stmt, key, *it->second) == SQLITE_OK;
        } else {
            ok = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
    }
    if (ok) ok = run(db, "COMMIT") == SQLITE_OK;
    if (!ok) {
        error = sqlite3_errmsg(db);
        int primary = sqlite3_errcode(db) & 0xff;
        if (damaged) *damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }
    sqlite3_finalize(upsert);
    sqlite3_finalize(erase);
    if (!ok && !sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
    return ok;
}

void close(sqlite3* db) {
    if (db) sqlite3_close(db);
}

}  // namespace store_file
}  // namespace engine
