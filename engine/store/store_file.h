// The SQLite side of UserDefault: opening (and moving aside a damaged file), reading every row,
// and committing a batch of changes in one durable transaction.
#pragma once

#include <map>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {
namespace store_file {

using Rows = std::map<std::string, std::string>;
// Key -> new value, or nullopt to remove the key.
using Changes = std::map<std::string, std::optional<std::string>>;

// Opens or creates the store at path and reads its rows, after checking the whole file. Damaged
// indexes over intact rows are rebuilt in place. Any other damage (pages, not a database, a schema
// that cannot be read, a kv table without its columns) replaces the file with a new one holding the
// rows that could still be read; the old file is renamed to path + ".corrupt" (".N.corrupt" when
// taken). Returns null, with rows empty, when no usable file could be had; one log line says why.
sqlite3* open(const std::string& path, Rows& rows);

// Opens an existing store that cannot be written, for reading only, and reads its rows; one log
// line says nothing will be saved. Null, with rows empty, when it cannot be read either.
sqlite3* openReadOnly(const std::string& path, Rows& rows);

// Applies the changes in one transaction; on failure rolls back and puts the reason in error, and
// sets *damaged when the reason is damage in the file.
bool commit(sqlite3* db, const Changes& changes, std::string& error, bool* damaged = nullptr);

// Closes db and replaces its file with one holding exactly rows, moving the damaged one aside as
// open() does; returns the new connection, or null (one log line) when no file could be written.
sqlite3* rewrite(const std::string& path, sqlite3* db, const Rows& rows);

void close(sqlite3* db);

}  // namespace store_file
}  // namespace engine
