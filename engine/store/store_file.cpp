// Opening, checking and writing the store's SQLite file. Keys and values are always bound as
// parameters. Only a file SQLite itself calls damaged is moved aside; any other failure leaves the
// file untouched so nothing readable is ever overwritten.
#include "engine/store/store_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "engine/base/log.h"

namespace engine {
namespace store_file {
namespace {

enum class Outcome { Ok, Damaged, Failed };

Outcome classify(int rc) {
    int primary = rc & 0xff;
    return (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) ? Outcome::Damaged : Outcome::Failed;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// SQLite's integrity report may span lines; a log entry must not.
std::string oneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    if (text.size() > 160) text = text.substr(0, 160) + "...";
    return text;
}

// Runs one statement that takes no parameters, discarding any rows it returns.
int run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Reads the file without writing to it first: a damaged file must be found before any write.
Outcome check(sqlite3* db, std::string& why) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return classify(rc);
    }
    rc = sqlite3_step(stmt);
    Outcome outcome = Outcome::Ok;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        std::string verdict = text ? reinterpret_cast<const char*>(text) : "";
        if (verdict != "ok") {
            why = verdict;
            outcome = Outcome::Damaged;
        }
    } else {
        why = sqlite3_errmsg(db);
        outcome = classify(rc);
    }
    sqlite3_finalize(stmt);
    return outcome;
}

Outcome tableExists(sqlite3* db, bool& exists, std::string& why) {
    sqlite3_stmt* stmt = nullptr;
    int rc =
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        exists = rc == SQLITE_ROW;
        if (rc == SQLITE_ROW) rc = SQLITE_DONE;
    }
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? Outcome::Ok : classify(rc);
}

Outcome readRows(sqlite3* db, Rows& rows, std::string& why) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return classify(rc);
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto key = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        std::string k(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        auto value = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
        rows[k] = std::string(value ? value : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db);
        rows.clear();
        return classify(rc);
    }
    return Outcome::Ok;
}

Outcome tryOpen(const std::string& path, sqlite3** out, Rows& rows, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return classify(rc);
    }
    sqlite3_busy_timeout(db, 2000);

    Outcome outcome = check(db, why);
    // Rows are read before anything is written, so a file we cannot use is left as it was.
    bool hasTable = false;
    if (outcome == Outcome::Ok) outcome = tableExists(db, hasTable, why);
    if (outcome == Outcome::Ok && hasTable) outcome = readRows(db, rows, why);
    // WAL with synchronous=FULL: a commit is durable once it returns, and a process killed at
    // any point leaves either the old or the new transaction, never a broken file.
    const char* setup[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                           "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT)"};
    for (const char* sql : setup) {
        if (outcome != Outcome::Ok) break;
        rc = run(db, sql);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db);
            outcome = classify(rc);
        }
    }
    if (outcome != Outcome::Ok) {
        rows.clear();
        sqlite3_close(db);
        return outcome;
    }
    *out = db;
    return Outcome::Ok;
}

// The first free "<path>.corrupt", "<path>.1.corrupt", ... with no sidecar files either.
std::string asideName(const std::string& path) {
    for (int n = 0;; ++n) {
        std::string name = n == 0 ? path + ".corrupt" : path + "." + std::to_string(n) + ".corrupt";
        if (!exists(name) && !exists(name + "-wal") && !exists(name + "-journal")) return name;
    }
}

// Moves the file and any journal together. SQLite usually drops a log it cannot use when the
// connection closes, but one left behind (another process still had it open) would otherwise be
// replayed into the fresh file.
bool moveAside(const std::string& path, std::string& target) {
    target = asideName(path);
    if (std::rename(path.c_str(), target.c_str()) != 0) return false;
    for (const char* suffix : {"-wal", "-journal"}) {
        std::string from = path + suffix;
        if (exists(from)) std::rename(from.c_str(), (target + suffix).c_str());
    }
    std::remove((path + "-shm").c_str());
    return true;
}

}  // namespace

sqlite3* open(const std::string& path, Rows& rows) {
    rows.clear();
    sqlite3* db = nullptr;
    std::string why;
    Outcome outcome = tryOpen(path, &db, rows, why);
    why = oneLine(why);
    if (outcome == Outcome::Damaged) {
        std::string target;
        if (!moveAside(path, target)) {
            log("STORE: %s is damaged (%s) and could not be moved aside; settings kept in memory only", path.c_str(),
                why.c_str());
            return nullptr;
        }
        log("STORE: %s is damaged (%s), renamed to %s", path.c_str(), why.c_str(), target.c_str());
        outcome = tryOpen(path, &db, rows, why);
        why = oneLine(why);
    }
    if (outcome != Outcome::Ok) {
        log("STORE: cannot open %s (%s); settings kept in memory only", path.c_str(), why.c_str());
        return nullptr;
    }
    return db;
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
        bool hasTable = false;
        Outcome outcome = rc == SQLITE_OK ? tableExists(db, hasTable, why) : Outcome::Failed;
        if (rc != SQLITE_OK) why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (outcome == Outcome::Ok && hasTable) outcome = readRows(db, rows, why);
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

bool commit(sqlite3* db, const Changes& changes, std::string& error) {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    bool ok = run(db, "BEGIN IMMEDIATE") == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)", -1, &upsert, nullptr) ==
                  SQLITE_OK &&
              sqlite3_prepare_v2(db, "DELETE FROM kv WHERE key = ?1", -1, &erase, nullptr) == SQLITE_OK;
    for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* stmt = it->second ? upsert : erase;
        sqlite3_reset(stmt);
        ok = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        if (ok && it->second) {
            const std::string& value = *it->second;
            ok =
                sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
    }
    if (ok) ok = run(db, "COMMIT") == SQLITE_OK;
    if (!ok) error = sqlite3_errmsg(db);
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
