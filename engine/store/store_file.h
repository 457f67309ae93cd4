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

// Opens or creates the store at path and reads its rows. A file SQLite reports as damaged or not a
// database is renamed to path + ".corrupt" (".N.corrupt" when taken) and a fresh store is created.
// Returns null, with rows empty, when no usable file could be had; one log line says why.
sqlite3* open(const std::string& path, Rows& rows);

// Opens an existing store that cannot be written, for reading only, and reads its rows; one log
// line says nothing will be saved. Null, with rows empty, when it cannot be read either.
sqlite3* openReadOnly(const std::string& path, Rows& rows);

// Applies the changes in one transaction; on failure rolls back and puts the reason in error.
bool commit(sqlite3* db, const Changes& changes, std::string& error);

void close(sqlite3* db);

}  // namespace store_file
}  // namespace engine
