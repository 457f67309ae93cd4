// Hostile page layouts through the page-level salvage: record headers whose column lengths wrap
// around are refused without reading past the record, and cells that many slots share are copied
// out no more than the file's own size allows, whether they lie on their page or in an overflow chain,
// and a free list naming millions of pages the file does not have costs no memory for them.
#include "engine/store/page_salvage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/store/user_default.h"
#include "store_test_support.h"

namespace fs = std::filesystem;
using engine::store_file::salvagePages;
using engine::store_file::StoredRow;
using store_test::kPage;
using store_test::readFile;
using store_test::writeFile;

namespace {

// SQLite's varint.
std::string varint(uint64_t v) {
    if (v > 0x00ffffffffffffffull) {
        std::string out(9, '\0');
        out[8] = static_cast<char>(v & 0xff);
        v >>= 8;
        for (int i = 7; i >= 0; --i, v >>= 7) out[size_t(i)] = static_cast<char>((v & 0x7f) | 0x80);
        return out;
    }
    std::string out(1, static_cast<char>(v & 0x7f));
    for (v >>= 7; v; v >>= 7) out.insert(out.begin(), static_cast<char>((v & 0x7f) | 0x80));
    return out;
}

void put16(std::string& bytes, size_t at, size_t value) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xff);
}

size_t get16(const std::string& bytes, size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

// A table leaf page holding the given cells, each at the end of the page's content area.
std::string leafPage(const std::vector<std::string>& cells) {
    std::string page(kPage, '\0');
    page[0] = 0x0d;
    put16(page, 3, cells.size());
    size_t top = kPage;
    for (size_t i = 0; i < cells.size(); ++i) {
        top -= cells[i].size();
        page.replace(top, cells[i].size(), cells[i]);
        put16(page, 8 + 2 * i, top);
    }
    put16(page, 5, top);
    return page;
}

std::string cellOf(const std::string& payload, uint64_t rowid) {
    return varint(payload.size()) + varint(rowid) + payload;
}

// A kv record as files from before the checks hold it: key and value text.
std::string oldRecord(const std::string& key, const std::string& value) {
    std::string types = varint(13 + 2 * key.size()) + varint(13 + 2 * value.size());
    return varint(types.size() + 1) + types + key + value;
}

size_t rowBytes(const std::vector<StoredRow>& rows) {
    size_t total = 0;
    for (const StoredRow& row : rows) total += row.key.size() + row.value.size() + (row.copy ? row.copy->size() : 0);
    return total;
}

class PageSalvageTest : public store_test::StoreDirTest {
protected:
    PageSalvageTest() : StoreDirTest("wh-page-salvage") {}
};

TEST_F(PageSalvageTest, ColumnLengthsThatWrapAroundAreRefusedNotReadPast) {
    // Key 14 bytes, value and copy 2^63 - 7 each, a one-byte check: the lengths add up to 1 modulo
    // 2^64, and the record holds a single byte after its header.
    std::string types = varint(13 + 2 * 14) + varint(~uint64_t{0}) + varint(~uint64_t{0} - 1) + varint(1);
    std::string hostile = varint(types.size() + 1) + types + std::string(1, '\0');
    std::string sound = oldRecord("bestCoin1", "MTM=");
    writeFile(path_, std::string(kPage, '\0') + leafPage({cellOf(hostile, 1), cellOf(sound, 2)}));

    std::vector<StoredRow> rows = salvagePages(path_.string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, "bestCoin1");
    EXPECT_EQ(rows[0].value, "MTM=");

    // The launch that meets the file keeps the readable row and sets the file aside.
    auto* store = engine::UserDefault::getInstance();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->getStringForKey("bestCoin1"), "MTM=");
    EXPECT_TRUE(fs::exists(path_.string() + ".corrupt"));
}

TEST_F(PageSalvageTest, ACellThatEverySlotPointsAtIsCopiedOutBoundedly) {
    // One value on its page, one long enough for an overflow chain of several pages.
    for (size_t length : {size_t{1500}, size_t{20000}}) {
        SCOPED_TRACE(length);
        fs::remove(path_);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA page_size=4096; CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);"
                               "INSERT INTO kv VALUES('a', 'small');",
                               0, 0, 0),
                  SQLITE_OK);
        std::string insert = "INSERT INTO kv VALUES('long', '" + std::string(length, 'L') + "')";
        ASSERT_EQ(sqlite3_exec(db, insert.c_str(), 0, 0, 0), SQLITE_OK);
        sqlite3_close(db);

        // The header made unreadable, and every slot of the table's leaf page aimed at the long cell.
        std::string bytes = readFile(path_);
        bytes[0] ^= 0x20;
        size_t leaf = 0;
        for (size_t at = kPage; at + kPage <= bytes.size() && !leaf; at += kPage)
            if (bytes[at] == 0x0d) leaf = at;
        ASSERT_NE(leaf, 0u);
        // The long row's cell: the last one that starts before its key.
        size_t longKey = bytes.find("long", leaf);
        ASSERT_LT(longKey, leaf + kPage);
        size_t target = 0;
        for (size_t i = 0; i < get16(bytes, leaf + 3); ++i) {
            size_t offset = get16(bytes, leaf + 8 + 2 * i);
            if (leaf + offset < longKey) target = std::max(target, offset);
        }
        ASSERT_GT(target, 8u);
        size_t slots = (target - 8) / 2;
        put16(bytes, leaf + 3, slots);
        for (size_t i = 0; i < slots; ++i) put16(bytes, leaf + 8 + 2 * i, target);
        writeFile(path_, bytes);

        std::vector<StoredRow> rows = salvagePages(path_.string());
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].key, "long");
        EXPECT_EQ(rows[0].value, std::string(length, 'L'));
        // Without a bound, each of several hundred slots copies the whole value out again.
        EXPECT_LE(rowBytes(rows), 2 * bytes.size() + 65536) << rows.size() << " rows from " << slots << " slots";
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WALLHOPPERS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WALLHOPPERS_SANITIZED 1
#endif
#endif

#ifndef WALLHOPPERS_SANITIZED
rlim_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        unsigned long kib = 0;
        if (std::sscanf(line.c_str(), "VmSize: %lu kB", &kib) == 1) return static_cast<rlim_t>(kib) * 1024;
    }
    return 0;
}

// In a child: an address space that leaves a few hundred MB, room for the file, its pages and a
// set of its own page numbers. 0 when the one row came out.
int salvageWithLittleRoom(const std::string& path) {
    rlim_t mapped = mappedBytes();
    rlimit limit{mapped + (rlim_t{400} << 20), RLIM_INFINITY};
    if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    std::vector<StoredRow> rows = salvagePages(path);
    return rows.size() == 1 && rows[0].key == "bestCoin1" ? 0 : 4;
}
#endif

TEST_F(PageSalvageTest, AFreeListOfPagesTheFileLacksCostsNoMemory) {
#ifdef WALLHOPPERS_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#else
    // A sound header over 512-byte pages, then 120,000 free-list trunk pages naming 126 pages each,
    // none of which the file has: 60 MB, and 15 million page numbers.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size=512; CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);"
                           "INSERT INTO kv VALUES('bestCoin1', 'MTM=');",
                           0, 0, 0),
              SQLITE_OK);
    sqlite3_close(db);
    std::string bytes = readFile(path_);
    const uint32_t first = static_cast<uint32_t>(bytes.size() / 512) + 1, trunks = 120000;
    auto put32 = [](std::string& out, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<char>(value >> (24 - 8 * i));
    };
    std::string trunk(512, '\0');
    put32(trunk, 4, 126);
    for (uint32_t n = first; n < first + trunks; ++n) {
        put32(trunk, 0, n + 1 < first + trunks ? n + 1 : 0);
        for (uint32_t j = 0; j < 126; ++j) put32(trunk, 8 + 4 * j, 0x10000000u + (n - first) * 126 + j);
        bytes += trunk;
    }
    put32(bytes, 28, first + trunks - 1);  // pages in the file
    put32(bytes, 32, first);               // the first trunk
    put32(bytes, 36, trunks * 127);        // free pages
    writeFile(path_, bytes);

    // In a child whose address space leaves a few hundred MB: the file, its pages, and the page set.
    EXPECT_EXIT(std::_Exit(salvageWithLittleRoom(path_.string())), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
