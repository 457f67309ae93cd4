// Damage handling for the store's SQLite file: the whole-file check, rebuilding indexes that are the
// only damaged part, salvaging whatever rows can still be read, and swapping in a replacement file.
#pragma once

#include <string>

#include "engine/store/store_file.h"
#include "engine/store/value_check.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {
namespace store_file {

enum class Health { Sound, Damaged, Failed };

// The kv table as this build makes it, and the statement that writes one row with its copy and check.
extern const char* const kCreateTable;
extern const char* const kInsertRow;
// Binds key, value, copy and check to kInsertRow's parameters; returns SQLite's code.
int bindRow(sqlite3_stmt* stmt, const std::string& key, const std::string& value);
// The current row of a query for rowid, key, value, copy, crc (in that order).
StoredRow storedRow(sqlite3_stmt* stmt);
// Whether kv has the copy and crc columns (files from before them lack both).
bool hasCheckColumns(sqlite3* db);

// Creates path (absent until now) readable and writable by its owner only.
bool createPrivate(const std::string& path);
// Moves whatever is at path (a directory, a FIFO: anything but a file) aside as a damaged store.
bool moveAsideNonFile(const std::string& path, std::string& target);
// Makes the damaged copies kept aside by this or an older build (".corrupt", ".N.corrupt" and their
// logs) private.
void tightenAsides(const std::string& path);

// True for the codes that mean the file itself is broken: damaged pages, not a database, and the
// plain SQL error our fixed statements only meet on an unreadable schema, a schema from a newer
// format ("unsupported file format") or a kv table without its columns.
bool isDamageCode(int rc);

// PRAGMA integrity_check over every page, table and index. An "out of memory" while memory is in
// fact to spare counts as damage: it comes from a record whose size is corrupt. When only the indexes disagree with
// intact rows, they are rebuilt (REINDEX) and the file counts as sound; *reindexed says so.
Health checkWholeFile(sqlite3* db, std::string& why, bool* reindexed);

// Best effort: every row of kv that can still be read, scanning the table from both ends and then
// every leaf page of the file, so one damaged page loses only its own rows. Each row is checked
// (and mended from its copy) before it is kept. Where a damaged index let a key appear twice, the
// newer row wins.
void salvageRows(sqlite3* db, Rows& rows);

// Writes rows into a new file beside path, then moves the damaged file (and its journals) aside
// and puts the new one in its place. A crash at any point leaves the old file, or the new one
// complete (finishReplacement completes that case on the next open). target names the old file.
bool replaceFile(const std::string& path, const Rows& rows, std::string& target, std::string& why);

// Completes or drops a replacement a crash interrupted; call before opening path.
void finishReplacement(const std::string& path);

}  // namespace store_file
}  // namespace engine
