// Reading the store's rows straight from the pages of a file SQLite cannot open or walk (a damaged
// header, a zeroed first page, a broken b-tree): every table leaf page is decoded on its own, so
// each row whose page is readable can be had whatever else is damaged.
#pragma once

#include <string>
#include <vector>

#include "engine/store/value_check.h"

namespace engine {
namespace store_file {

// Every cell of every table leaf page (free pages excluded where the header still names them)
// that decodes cleanly as a kv row: a text key, a text value, then optionally the copy and the
// check. Nothing here is trusted yet: checkRow decides. Reads at most the first 64 MB of the file.
std::vector<StoredRow> salvagePages(const std::string& path);

}  // namespace store_file
}  // namespace engine
