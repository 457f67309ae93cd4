// The page-level salvage: SQLite's file format (header, b-tree leaf pages, cells, records,
// overflow chains) decoded with a bounds check on every read.
#include "engine/store/page_salvage.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace engine {
namespace store_file {
namespace {

const size_t kMaxFile = 64u << 20;
const unsigned char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};

class Pages {
public:
    Pages(const std::string& bytes, size_t pageSize, size_t usable)
        : bytes_(bytes), pageSize_(pageSize), usable_(usable), count_(bytes.size() / pageSize) {}

    size_t count() const { return count_; }
    size_t usable() const { return usable_; }
    // Page n, counted from 1; null when out of range.
    const unsigned char* page(uint64_t n) const {
        if (n < 1 || n > count_) return nullptr;
        return reinterpret_cast<const unsigned char*>(bytes_.data()) + (n - 1) * pageSize_;
    }

private:
    const std::string& bytes_;
    size_t pageSize_, usable_, count_;
};

uint32_t be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// SQLite's varint: up to 9 bytes, big-endian groups of 7 bits, the ninth byte whole. False when it
// would run past end.
bool varint(const unsigned char*& p, const unsigned char* end, uint64_t& out) {
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end) return false;
        unsigned char byte = *p++;
        if (i == 8) {
            out = out << 8 | byte;
            return true;
        }
        out = out << 7 | (byte & 0x7f);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

// The free pages the header's freelist names, when it can be walked; any break ends the walk.
std::set<uint64_t> freePages(const Pages& pages) {
    std::set<uint64_t> free;
    const unsigned char* first = pages.page(1);
    if (!first) return free;
    uint64_t trunk = be32(first + 32);
    for (size_t steps = 0; trunk && steps < pages.count(); ++steps) {
        const unsigned char* p = pages.page(trunk);
        if (!p || !free.insert(trunk).second) break;
        uint32_t leaves = be32(p + 4);
        if (leaves > pages.usable() / 4 - 2) break;
        // Only pages of the file: a damaged list naming millions of others must not fill the set.
        for (uint32_t i = 0; i < leaves; ++i) {
            uint32_t leaf = be32(p + 8 + 4 * i);
            if (pages.page(leaf)) free.insert(leaf);
        }
        trunk = be32(p);
    }
    return free;
}

// What one pass over the file may copy out of it. The rows of a file lie in bytes of their own, so
// they never need more than the file's size; cells that all point at one long cell, or at one long
// overflow chain, would otherwise copy it once each.
struct Budget {
    uint64_t left;
    bool spend(uint64_t bytes) {
        if (bytes > left) {
            left = 0;
            return false;
        }
        left -= bytes;
        return true;
    }
};

// A cell's payload: the bytes on its page, then the overflow chain. False on any break.
bool payloadOf(const Pages& pages, const unsigned char* cell, const unsigned char* end, uint64_t size, std::string& out,
               Budget& budget) {
    const uint64_t u = pages.usable();
    const uint64_t maxLocal = u - 35;
    uint64_t local = size;
    if (size > maxLocal) {
        uint64_t minLocal = (u - 12) * 32 / 255 - 23;
        uint64_t k = minLocal + (size - minLocal) % (u - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    bool overflows = local < size;
    if (static_cast<uint64_t>(end - cell) < local + (overflows ? 4 : 0) || !budget.spend(local)) return false;
    out.assign(reinterpret_cast<const char*>(cell), local);
    if (!overflows) return true;
    uint64_t next = be32(cell + local);
    std::set<uint64_t> seen;
    while (out.size() < size) {
        const unsigned char* p = pages.page(next);
        if (!p || !seen.insert(next).second) return false;
        uint64_t take = std::min<uint64_t>(size - out.size(), u - 4);
        if (!budget.spend(take)) return false;
        out.append(reinterpret_cast<const char*>(p + 4), take);
        next = be32(p);
    }
    return true;
}

// Length in the record body of a column of this serial type.
uint64_t columnLength(uint64_t type) {
    static const uint64_t fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return fixed[type];
    return (type - 12) / 2;
}

bool isText(uint64_t type) { return type >= 13 && type % 2 == 1; }

// A record of kv: two columns (files from before the check) or four, key and value text; anything
// else (the schema's own rows, damage) is refused before anything is copied. With a budget, the
// columns are paid for from it first.
bool decodeRecord(const unsigned char* begin, size_t size, StoredRow& row, Budget* budget) {
    const unsigned char* end = begin + size;
    const unsigned char* p = begin;
    uint64_t headerSize = 0;
    if (!varint(p, end, headerSize) || headerSize > size || headerSize < 3) return false;
    std::vector<uint64_t> types;
    while (p < begin + headerSize) {
        uint64_t type = 0;
        if (types.size() == 4 || !varint(p, begin + headerSize, type) || type == 10 || type == 11) return false;
        types.push_back(type);
    }
    if (p != begin + headerSize || (types.size() != 2 && types.size() != 4)) return false;
    if (!isText(types[0]) || !isText(types[1])) return false;
    if (types.size() == 4) {
        bool copyOk = types[2] == 0 || types[2] >= 12;
        bool checkOk = types[3] <= 6 || types[3] == 8 || types[3] == 9;
        if (!copyOk || !checkOk) return false;
    }
    // Like SQLite, bytes past the last column are ignored: a damaged payload size then loses nothing.
    // Each length is held to what is left, so that lengths near 2^63 cannot wrap their sum.
    uint64_t room = size - headerSize;
    for (uint64_t type : types) {
        if (columnLength(type) > room) return false;
        room -= columnLength(type);
    }
    if (budget && !budget->spend(size - headerSize - room)) return false;
    const char* data = reinterpret_cast<const char*>(begin + headerSize);
    auto take = [&](uint64_t type) {
        std::string column(data, columnLength(type));
        data += columnLength(type);
        return column;
    };
    row.key = take(types[0]);
    row.value = take(types[1]);
    if (types.size() == 4) {
        uint64_t copyType = types[2], checkType = types[3];
        if (copyType != 0) row.copy = take(copyType);
        if (checkType == 8 || checkType == 9) {
            row.check = checkType - 8;
        } else if (checkType != 0) {
            uint64_t length = columnLength(checkType), bits = 0;
            for (uint64_t i = 0; i < length; ++i) bits = bits << 8 | static_cast<unsigned char>(data[i]);
            if (length < 8 && (bits >> (8 * length - 1)) & 1) bits |= ~uint64_t{0} << (8 * length);  // negative
            row.check = static_cast<int64_t>(bits);
        }
    }
    return true;
}

std::vector<StoredRow> rowsOfLeaf(const Pages& pages, uint64_t n, Budget& budget) {
    std::vector<StoredRow> rows;
    const unsigned char* page = pages.page(n);
    const unsigned char* end = page + pages.usable();
    size_t header = n == 1 ? 100 : 0;
    if (page[header] != 0x0d) return rows;
    unsigned cells = be16(page + header + 3);
    for (unsigned i = 0; i < cells && budget.left > 0; ++i) {
        size_t slot = header + 8 + 2 * i;
        if (slot + 2 > pages.usable()) break;
        unsigned offset = be16(page + slot);
        if (offset < header + 8 || offset >= pages.usable()) continue;
        const unsigned char* p = page + offset;
        uint64_t size = 0, rowid = 0;
        std::string payload;
        if (!varint(p, end, size) || !varint(p, end, rowid)) continue;
        StoredRow row;
        row.rowid = static_cast<int64_t>(rowid);
        // A payload size too damaged to follow: the record's own header may still say where it ends.
        bool whole = size <= kMaxFile && payloadOf(pages, p, end, size, payload, budget) &&
                     decodeRecord(reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), row, nullptr);
        if (!whole) whole = decodeRecord(p, static_cast<size_t>(end - p), row, &budget);
        if (whole) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<StoredRow> salvageWith(const std::string& bytes, size_t pageSize, size_t reserved, bool headerSound,
                                   uint64_t fileBytes) {
    Pages pages(bytes, pageSize, pageSize - reserved);
    // Twice the file: room for stale rows of free pages sharing overflow pages with live ones.
    Budget budget{2 * fileBytes + 65536};
    std::set<uint64_t> free;
    if (headerSound) free = freePages(pages);
    std::vector<StoredRow> rows;
    for (uint64_t n = 1; n <= pages.count() && budget.left > 0; ++n) {
        if (free.count(n)) continue;
        for (StoredRow& row : rowsOfLeaf(pages, n, budget)) rows.push_back(std::move(row));
    }
    return rows;
}

size_t trusted(const std::vector<StoredRow>& rows) {
    size_t count = 0;
    for (const StoredRow& row : rows) count += checkRow(row).state != RowState::Lost;
    return count;
}

}  // namespace

std::vector<StoredRow> salvagePages(const std::string& path) {
    std::string bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return {};
    char buffer[65536];
    for (size_t n; bytes.size() < kMaxFile && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.append(buffer, std::min(n, kMaxFile - bytes.size()));
    std::fclose(in);

    // The header's page size and reserved space when its magic is intact; otherwise (and when the
    // size itself may be what is damaged) every size is tried and the one giving the most rows that
    // pass their check wins, the header's on a tie.
    bool magic = bytes.size() >= 100 && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
    auto header = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t stated = magic ? be16(header + 16) : 0;
    if (stated == 1) stated = 65536;
    size_t reserved = magic ? header[20] : 0;
    const uint64_t fileBytes = bytes.size();
    bytes.resize((bytes.size() + 65535) / 65536 * 65536, '\0');  // a cut-short last page keeps its cells
    std::vector<StoredRow> best;
    size_t bestTrusted = 0;
    std::set<size_t> tried;
    for (size_t size : {stated, size_t{4096}, size_t{512}, size_t{1024}, size_t{2048}, size_t{8192}, size_t{16384},
                        size_t{32768}, size_t{65536}}) {
        if (size < 512 || (size & (size - 1)) || size > 65536 || !tried.insert(size).second) continue;
        size_t spare = size == stated && reserved + 480 <= size ? reserved : 0;
        std::vector<StoredRow> rows = salvageWith(bytes, size, spare, magic && size == stated, fileBytes);
        size_t count = trusted(rows);
        if (best.empty() || count > bestTrusted) {
            bestTrusted = count;
            best = std::move(rows);
        }
    }
    return best;
}

}  // namespace store_file
}  // namespace engine
