// Finding damage in the store file, keeping what can be kept, and replacing the file without a moment
// where a crash could lose both the old and the new content.
#include "engine/store/store_repair.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "engine/base/private_file.h"
#include "engine/store/page_salvage.h"
#include "engine/store/value_check.h"

namespace engine {
namespace store_file {
namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string text(sqlite3_stmt* stmt, int column) {
    auto bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// The integrity report, "ok" when clean. Returns the SQLite code of a check that could not run.
int integrityReport(sqlite3* db, std::string& report) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(20)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        report = sqlite3_errmsg(db);
        return rc;
    }
    report.clear();
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!report.empty()) report += "; ";
        report += text(stmt, 0);
    }
    if (rc != SQLITE_DONE) report = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool hasKvTable(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    bool found = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", -1, &stmt,
                                    nullptr) == SQLITE_OK &&
                 sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

// Reads kv through its own b-tree only (no index) in the given rowid order, until the end or the
// first error; returns true when it reached the end.
bool scan(sqlite3* db, bool descending, std::vector<StoredRow>& out) {
    std::string sql = std::string("SELECT rowid, key, value, ") + (hasCheckColumns(db) ? "copy, crc" : "NULL, NULL") +
                      " FROM kv NOT INDEXED ORDER BY rowid" + (descending ? " DESC" : "");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) out.push_back(storedRow(stmt));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// Every row of kv can be read and no key appears twice: the rows themselves are intact.
bool rowsIntact(sqlite3* db) {
    if (!hasKvTable(db)) return true;
    std::vector<StoredRow> rows;
    if (!scan(db, false, rows)) return false;
    std::set<std::string> keys;
    for (const StoredRow& row : rows) keys.insert(row.key);
    sqlite3_stmt* stmt = nullptr;
    bool counted = sqlite3_prepare_v2(db, "SELECT count(*) FROM kv NOT INDEXED", -1, &stmt, nullptr) == SQLITE_OK &&
                   sqlite3_step(stmt) == SQLITE_ROW;
    bool unique = counted && keys.size() == rows.size() &&
                  sqlite3_column_int64(stmt, 0) == static_cast<sqlite3_int64>(rows.size());
    sqlite3_finalize(stmt);
    return unique;
}

// Makes a rename durable: the directory entry is on disk once this returns.
void syncDirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The first free "<path>.corrupt", "<path>.1.corrupt", ... with no sidecar files either.
// What the store keeps aside is the player's data: only its owner may read it.
void makePrivate(const std::string& path) {
    private_file::tighten(path);
    private_file::tightenDirectory(path);
}

std::string asideName(const std::string& path) {
    for (int n = 0;; ++n) {
        std::string name = n == 0 ? path + ".corrupt" : path + "." + std::to_string(n) + ".corrupt";
        if (!exists(name) && !exists(name + "-wal") && !exists(name + "-journal")) return name;
    }
}

// The aside file most recently moved there that lacks the sidecar suffix: the owner of a log an
// interrupted move left behind. Empty when there is none.
std::string lastAside(const std::string& path, const char* suffix) {
    std::string newest;
    struct timespec newestTime = {0, 0};
    for (int n = 0;; ++n) {
        std::string name = n == 0 ? path + ".corrupt" : path + "." + std::to_string(n) + ".corrupt";
        struct stat info;
        if (::stat(name.c_str(), &info) != 0) {
            if (!exists(name + "-wal") && !exists(name + "-journal")) break;  // past the names asideName gave
            continue;
        }
        // A rename sets the change time: the latest is the file moved last.
        bool later = info.st_ctim.tv_sec > newestTime.tv_sec ||
                     (info.st_ctim.tv_sec == newestTime.tv_sec && info.st_ctim.tv_nsec >= newestTime.tv_nsec);
        if (!exists(name + suffix) && later) {
            newest = name;
            newestTime = info.st_ctim;
        }
    }
    return newest;
}

// Moves the file and any journal together. SQLite usually drops a log it cannot use when the
// connection closes, but one left behind (another process still had it open) would otherwise be
// replayed into the fresh file.
bool moveAside(const std::string& path, std::string& target) {
    target = asideName(path);
    if (std::rename(path.c_str(), target.c_str()) != 0) return false;
    makePrivate(target);
    for (const char* suffix : {"-wal", "-journal"}) {
        std::string from = path + suffix;
        if (exists(from) && std::rename(from.c_str(), (target + suffix).c_str()) == 0) makePrivate(target + suffix);
    }
    std::remove((path + "-shm").c_str());
    return true;
}

void removeWithSidecars(const std::string& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

// The replacement is written with a rollback journal so that, once closed, it is one self-contained file.
bool writeFresh(const std::string& path, const Rows& rows, std::string& why) {
    removeWithSidecars(path);
    if (!createPrivate(path)) {
        why = "cannot create " + path;
        return false;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_stmt* insert = nullptr;
    auto exec = [&](const char* sql) { return rc == SQLITE_OK && (rc = sqlite3_exec(db, sql, 0, 0, 0)) == SQLITE_OK; };
    bool ok = exec("PRAGMA journal_mode=DELETE") && exec("PRAGMA synchronous=FULL") && exec(kCreateTable) &&
              exec("BEGIN IMMEDIATE") && (rc = sqlite3_prepare_v2(db, kInsertRow, -1, &insert, nullptr)) == SQLITE_OK;
    for (auto it = rows.begin(); ok && it != rows.end(); ++it) {
        sqlite3_reset(insert);
        rc = bindRow(insert, it->first, it->second);
        if (rc == SQLITE_OK) rc = sqlite3_step(insert);
        ok = rc == SQLITE_DONE;
        if (ok) rc = SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && exec("COMMIT");
    if (!ok) why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    if (!ok) removeWithSidecars(path);
    return ok;
}

// SQLite answers "out of memory" when a damaged record claims a size of gigabytes. A store file
// needs memory of the order of its own size, so when that much is still to be had, the file is to
// blame rather than the heap.
bool memoryToSpare(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    struct stat info;
    sqlite3_uint64 size = file && *file && ::stat(file, &info) == 0 ? static_cast<sqlite3_uint64>(info.st_size) : 0;
    sqlite3_uint64 want = (size < (16u << 20) ? size : (16u << 20)) * 4 + (1u << 20);
    void* block = sqlite3_malloc64(want);
    sqlite3_free(block);
    return block != nullptr;
}

}  // namespace

const char* const kCreateTable = "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT, copy BLOB, crc INTEGER)";
const char* const kInsertRow = "INSERT OR REPLACE INTO kv(key, value, copy, crc) VALUES(?1, ?2, ?3, ?4)";

int bindRow(sqlite3_stmt* stmt, const std::string& key, const std::string& value) {
    std::string copy = copyOf(key, value);
    int rc = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_blob(stmt, 3, copy.data(), static_cast<int>(copy.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 4, checkOf(key, value));
    return rc;
}

StoredRow storedRow(sqlite3_stmt* stmt) {
    StoredRow row;
    row.rowid = sqlite3_column_int64(stmt, 0);
    row.key = text(stmt, 1);
    row.value = text(stmt, 2);
    if (sqlite3_column_type(stmt, 3) != SQLITE_NULL) row.copy = text(stmt, 3);
    if (sqlite3_column_type(stmt, 4) == SQLITE_INTEGER) row.check = sqlite3_column_int64(stmt, 4);
    return row;
}

bool hasCheckColumns(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int found = 0;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('kv') WHERE name IN ('copy', 'crc')", -1, &stmt,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) ++found;
    sqlite3_finalize(stmt);
    return found == 2;
}

bool createPrivate(const std::string& path) {
    int fd = private_file::open(path, O_WRONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool moveAsideNonFile(const std::string& path, std::string& target) { return moveAside(path, target); }

void tightenAsides(const std::string& path) {
    for (int n = 0;; ++n) {
        std::string name = n == 0 ? path + ".corrupt" : path + "." + std::to_string(n) + ".corrupt";
        if (!exists(name) && !exists(name + "-wal") && !exists(name + "-journal")) return;  // past the names given
        for (const char* suffix : {"", "-wal", "-journal"}) makePrivate(name + suffix);
    }
}

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR;
}

Health checkWholeFile(sqlite3* db, std::string& why, bool* reindexed) {
    *reindexed = false;
    std::string report;
    int rc = integrityReport(db, report);
    if (rc != SQLITE_OK) {
        why = report;
        if ((rc & 0xff) == SQLITE_NOMEM && memoryToSpare(db)) {
            why = "a record claims an impossible size, SQLite ran out of memory reading it";
            return Health::Damaged;
        }
        return isDamageCode(rc) ? Health::Damaged : Health::Failed;
    }
    if (report == "ok") return Health::Sound;
    why = report;
    // Rows intact and only the indexes wrong: rebuilding them keeps every row. Nothing is written
    // unless the rows were all read back first.
    if (!rowsIntact(db) || sqlite3_exec(db, "REINDEX", nullptr, nullptr, nullptr) != SQLITE_OK) return Health::Damaged;
    if (integrityReport(db, report) != SQLITE_OK || report != "ok") return Health::Damaged;
    *reindexed = true;
    return Health::Sound;
}

void salvageRows(sqlite3* db, Rows& rows) {
    rows.clear();
    std::vector<StoredRow> found;
    if (!scan(db, false, found)) scan(db, true, found);
    // SQLite's walk misses rows behind a damaged header, first page or interior page: the file's
    // leaf pages are read directly as well, each row SQLite did not give counted once.
    const char* file = sqlite3_db_filename(db, "main");
    std::string path = file ? file : "";
    std::set<int64_t> seen;
    for (const StoredRow& row : found) seen.insert(row.rowid);
    if (!path.empty()) {
        for (StoredRow& row : salvagePages(path))
            if (seen.insert(row.rowid).second) found.push_back(std::move(row));
    }
    resolveRows(path, found, rows, nullptr);
}

bool replaceFile(const std::string& path, const Rows& rows, std::string& target, std::string& why) {
    std::string fresh = path + ".new";
    if (!writeFresh(fresh, rows, why)) return false;
    if (!moveAside(path, target)) {
        why = "cannot rename it";
        removeWithSidecars(fresh);
        return false;
    }
    // From here a crash leaves the complete new file under its temporary name; the next open takes it.
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        why = "cannot rename the new file into place";
        return false;
    }
    syncDirectoryOf(path);
    return true;
}

void finishReplacement(const std::string& path) {
    std::string fresh = path + ".new";
    if (!exists(fresh)) return;
    // The new file is renamed only once complete, and the old one is moved away only after that.
    if (exists(path) || exists(fresh + "-journal")) {
        removeWithSidecars(fresh);
        return;
    }
    // The old file went aside but a crash came before its log or journal followed: they are its own,
    // and SQLite would replay them into the new file.
    for (const char* suffix : {"-wal", "-journal"}) {
        std::string orphan = path + suffix;
        if (!exists(orphan)) continue;
        std::string owner = lastAside(path, suffix);
        std::string to = owner.empty() ? asideName(path) + suffix : owner + suffix;
        if (std::rename(orphan.c_str(), to.c_str()) != 0) std::remove(orphan.c_str());
    }
    std::remove((path + "-shm").c_str());
    std::rename(fresh.c_str(), path.c_str());
}

}  // namespace store_file
}  // namespace engine
