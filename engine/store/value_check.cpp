// Checking each stored row against its CRC-32 and mending it from its copy.
#include "engine/store/value_check.h"

#include <map>
#include <set>

#include "engine/base/log.h"

namespace engine {
namespace store_file {
namespace {

uint32_t crc32(const std::string& bytes) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (unsigned char byte : bytes) c = table[(c ^ byte) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// A key read from a damaged file goes into a log line: printable ASCII only, and short.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) {
        if (out.size() >= 64) return out + "...";
        if (ch >= 0x20 && ch < 0x7f) {
            out += static_cast<char>(ch);
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

}  // namespace

std::string copyOf(const std::string& key, const std::string& value) {
    uint32_t check = static_cast<uint32_t>(checkOf(key, value));
    std::string copy;
    for (int shift = 24; shift >= 0; shift -= 8) copy += static_cast<char>(check >> shift);
    copy += key;
    copy += '\0';
    copy += value;
    return copy;
}

int64_t checkOf(const std::string& key, const std::string& value) {
    std::string bytes = key;
    bytes += '\0';
    bytes += value;
    return crc32(bytes);
}

CheckedRow checkRow(const StoredRow& row) {
    if (!row.copy && !row.check) return {RowState::Unchecked, row.key, row.value};
    // The copy starts with a check of its own: whatever damage lies past the value, one of the two
    // checks is still whole unless the copy's start is hit too. Keys never hold a NUL byte (they
    // come from C strings), so the first one after the check ends the copy's key.
    std::optional<int64_t> checks[2] = {row.check, std::nullopt};
    std::optional<std::string> copyKey, copyValue;
    if (row.copy && row.copy->size() >= 4) {
        uint32_t inner = 0;
        for (int i = 0; i < 4; ++i) inner = inner << 8 | static_cast<unsigned char>((*row.copy)[i]);
        checks[1] = inner;
        size_t nul = row.copy->find('\0', 4);
        if (nul != std::string::npos) {
            copyKey = row.copy->substr(4, nul - 4);
            copyValue = row.copy->substr(nul + 1);
        }
    }
    const std::string* keys[] = {&row.key, copyKey ? &*copyKey : nullptr};
    const std::string* values[] = {&row.value, copyValue ? &*copyValue : nullptr};
    for (int k = 0; k < 2; ++k) {
        for (int v = 0; v < 2; ++v) {
            if (!keys[k] || !values[v]) continue;
            int64_t sum = checkOf(*keys[k], *values[v]);
            if (sum != checks[0] && sum != checks[1]) continue;
            bool whole = k == 0 && v == 0 && sum == checks[0] && row.copy && *row.copy == copyOf(row.key, row.value);
            return {whole ? RowState::Sound : RowState::Mended, *keys[k], *values[v]};
        }
    }
    // Both checks damaged: two copies that agree are still trusted.
    if (copyKey && *copyKey == row.key && *copyValue == row.value) return {RowState::Mended, row.key, row.value};
    return CheckedRow{};
}

void resolveRows(const std::string& path, const std::vector<StoredRow>& stored, Rows& rows, Changes* fixes) {
    std::map<std::string, std::pair<int64_t, CheckedRow>> newest;
    std::set<std::string> damagedKeys;  // keys as stored in rows that are mended under another key or lost
    for (const StoredRow& row : stored) {
        CheckedRow checked = checkRow(row);
        if (checked.state == RowState::Lost) {
            log("STORE: a value in %s (key %s) and its copy both fail their check; dropped, its default applies",
                path.c_str(), printable(row.key).c_str());
            damagedKeys.insert(row.key);
            continue;
        }
        if (checked.state == RowState::Mended) {
            log("STORE: the value of %s in %s was damaged in one of its two copies; mended from the other",
                printable(checked.key).c_str(), path.c_str());
            if (checked.key != row.key) damagedKeys.insert(row.key);
        }
        auto it = newest.find(checked.key);
        // Where one key has two rows (a damaged index let it), the newer one wins.
        if (it == newest.end() || it->second.first < row.rowid) newest[checked.key] = {row.rowid, checked};
    }
    rows.clear();
    for (auto& [key, entry] : newest) {
        rows[key] = entry.second.value;
        if (fixes && entry.second.state != RowState::Sound) (*fixes)[key] = entry.second.value;
    }
    if (fixes) {
        for (const std::string& key : damagedKeys)
            if (!newest.count(key)) (*fixes)[key] = std::nullopt;
    }
}

}  // namespace store_file
}  // namespace engine
