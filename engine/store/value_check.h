// The check and second copy each stored value carries: a flipped bit inside a key or a value still
// reads as valid text to SQLite, so every row also holds a CRC-32 of its key and value, and a copy
// of both that begins with the same CRC-32. Rows without them (files written before they existed)
// read as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/store_file.h"

namespace engine {
namespace store_file {

// One row of kv as it lies in the file.
struct StoredRow {
    int64_t rowid = 0;
    std::string key, value;
    std::optional<std::string> copy;  // the check (4 bytes, big-endian), key, a NUL byte, value
    std::optional<int64_t> check;     // CRC-32 of key, a NUL byte, value
};

std::string copyOf(const std::string& key, const std::string& value);
int64_t checkOf(const std::string& key, const std::string& value);

enum class RowState { Sound, Unchecked, Mended, Lost };

struct CheckedRow {
    RowState state = RowState::Lost;
    std::string key, value;  // what the row holds once mended; empty when Lost
};

// Sound when the row, its copy and its check all agree; Mended when some part is damaged but a key
// and a value from the row or its copy pass one of the two checks (or, with both checks damaged,
// row and copy agree); Lost when nothing can be trusted; Unchecked for a row from before checks.
CheckedRow checkRow(const StoredRow& row);

// Turns the rows read from a file into the values the store serves: for each key the newest row
// that can be trusted. One log line for each value mended or lost. fixes gets what the file needs
// to hold the same: mended rows rewritten, lost ones removed, unchecked ones given their check.
void resolveRows(const std::string& path, const std::vector<StoredRow>& stored, Rows& rows, Changes* fixes);

}  // namespace store_file
}  // namespace engine
