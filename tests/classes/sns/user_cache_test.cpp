// The user cache "sns_user_db": its exact format, the save/restart cycle, the atomic replacement,
// files that are truncated, bit-flipped or hold values of the wrong type, and the previous copy
// that a damaged file or a save cut short falls back to.
#include "sns/UserCache.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Classes/store/CCrypto.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/res/file_utils.h"
#include "sns/CUser.h"

namespace fs = std::filesystem;

namespace {

// Runs the user cache against real files in a temporary directory of each test's own. A test fills
// records, saves them, then reads or rewrites the raw bytes through scramble() and loads the
// result into fresh records, so that nothing it checks can be left over from the saving side. The
// log sink collects each line in logs_, and the tests tell by it which path a load took. The
// derived fixture further down adds numbered versions of one account, for the tests that must know
// which of two saves came back.
class UserCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern must be a writable string, and the
        // directory's real name is read from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "wh-usercache-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        engine::FileUtils::reset();
        engine::setLogToStderr(false);
        // The sink holds this fixture's address and the logger outlives the fixture, so the
        // returned id is kept for TearDown to remove it by.
        sink_ = engine::addLogSink([this](const std::string& line) { logs_.push_back(line); });
        path_ = (dir_ / usercache::kFileName).string();
    }
    void TearDown() override {
        // Gives back the reference that user() took; the one create() left in the pool goes with
        // the clear on the next step.
        for (CUser* user : users_) user->release();
        engine::AutoreleasePool::getInstance().clear();  // no frame loop here drains it
        // Must come before the fixture is destroyed, or the next line logged would be appended to
        // a vector that no longer exists.
        engine::removeLogSink(sink_);
        engine::setLogToStderr(true);
        engine::FileUtils::reset();
        fs::remove_all(dir_);
    }

    // Hands out a record that lives until TearDown: the extra reference outlasts the pool's own,
    // so tests may keep the pointer and never release it.
    CUser* user() {
        CUser* u = CUser::create();
        u->retain();
        users_.push_back(u);
        return u;
    }
    // Returns an empty string when the file cannot be opened, so a missing file and an empty one
    // look the same here.
    std::string readBytes() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Overwrites the cache alone, in place and past the cache's own code: a checksum or previous
    // copy beside it stays as it was and no longer fits the new bytes.
    void writeBytes(const std::string& bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Works both ways, since encoding twice gives the text back: tests use it to read a saved file
    // and to forge one. The length does not change, as the bytes are changed in place.
    static std::string scramble(std::string text) {
        CCrypto::GetInstance()->encode(text.data(), text.size(), DES_KEY, DES_KEY_LEN);
        return text;
    }
    bool logged(const std::string& fragment) const {
        for (const std::string& line : logs_)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
    // A player with scores on levels 1 to 5, ranks and an endless best.
    static void fill(CUser& u) {
        // maxLevel is left alone on purpose of the tests below: a save works it out from the
        // scores, here 5 for the five levels filled.
        u.uid = 7;
        u.m_i64Id = 1234567890123456789LL;
        u.utype = 0;
        u.headId = 4;
        u.pluginId = "plug";
        u.email = "bo@example.org";
        u.name = "Bo \xE4\xB8\xAD";
        u.photoUrl = "http://127.0.0.1/p.jpg";
        for (int i = 0; i < 5; ++i) {
            // Scores run from 100 to 104, friend ranks from 1 to 5 and world ranks from 50 to 54,
            // so no value of one array can pass for one of another.
            u.m_vScore[size_t(i)] = 100 + i;
            u.friendSort[size_t(i)] = i + 1;
            u.worldSort[size_t(i)] = 50 + i;
        }
        u.arcadeLevel = 4;
        u.arcadeScore = 950;
        u.arcadeSort = 12;
    }

    fs::path dir_;
    std::string path_;
    std::vector<std::string> logs_;
    std::vector<CUser*> users_;
    int sink_ = 0;
};

// A first launch has no cache: the game's own line about the file stays, and the next one says that
// this is normal. A cache that is there but cannot be read gets no such reassurance.
TEST_F(UserCacheTest, AFirstLaunchSaysThatHavingNoCacheYetIsNormal) {
    CUser* my = user();
    CUser* cache = user();
    int guest = 0;
    EXPECT_FALSE(usercache::load(path_, *my, *cache, guest));
    // Exactly two lines, in this order; a further message on a plain first launch would fail here.
    ASSERT_EQ(logs_.size(), 2u);
    EXPECT_EQ(logs_[0], "Get data from file(" + path_ + ") failed!");
    EXPECT_NE(logs_[1].find("No leaderboard cache yet, as for every new player"), std::string::npos) << logs_[1];

    logs_.clear();
    // A directory in the file's place exists but cannot be read as a file, which separates "not
    // there" from "there and unreadable".
    fs::create_directory(path_);  // there, but no file that can be read
    EXPECT_FALSE(usercache::load(path_, *my, *cache, guest));
    EXPECT_TRUE(logged("Get data from file(" + path_ + ") failed!"));
    EXPECT_FALSE(logged("No leaderboard cache yet"));
}

TEST_F(UserCacheTest, TheFileIsCompactScrambledJsonWithSixteenElementArrays) {
    CUser* my = user();
    fill(*my);
    // The file gets element 4 as 2, and only then does the record become 5. The second save at the
    // end of the test is the one that writes 5.
    my->maxLevel = 2;  // stale: the save writes it and then corrects the record
    CUser* cache = user();
    ASSERT_TRUE(usercache::save(path_, *my, *cache, 42));
    EXPECT_EQ(my->maxLevel, 5);

    std::string bytes = readBytes();
    EXPECT_EQ(bytes.find("sns_user_my"), std::string::npos) << "the file is scrambled";
    std::string text = scramble(bytes);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It pins the first seven elements: uid, m_i64Id, utype, headId, maxLevel, pluginId and
    // email.
    EXPECT_EQ(text.rfind("{\"sns_user_my\":[7,1234567890123456789,0,4,2,\"plug\",\"bo@example.org\",", 0), 0u)
        << text.substr(0, 80);
    EXPECT_EQ(text.find(' ', text.find("photoUrl")), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    ASSERT_TRUE(doc.IsObject());
    // Walks the members in file order, which a lookup by name would not check.
    auto it = doc.MemberBegin();
    EXPECT_STREQ((it++)->name.GetString(), "sns_user_my");
    EXPECT_STREQ((it++)->name.GetString(), "sns_user_my_cache");
    EXPECT_STREQ((it++)->name.GetString(), "sns_user_guestUID_cache");
    const rapidjson::Value& a = doc["sns_user_my"];
    ASSERT_EQ(a.Size(), 16u);
    // Elements 10, 11 and 12 are the friend ranks, the scores and the world ranks. The whole array
    // of 250 is written although only five levels are filled.
    EXPECT_EQ(a[10].Size(), 250u);
    EXPECT_EQ(a[11][4].GetInt(), 104);
    EXPECT_EQ(a[12][0].GetInt(), 50);
    // The order of the last three is easy to get wrong: arcade level, then rank, then score (4,
    // 12, 950).
    EXPECT_EQ(a[13].GetInt(), 4);
    EXPECT_EQ(a[14].GetInt(), 12);
    EXPECT_EQ(a[15].GetInt(), 950);
    // The guest id is wrapped in an array of one element, not stored as a bare number.
    EXPECT_EQ(doc["sns_user_guestUID_cache"][0].GetInt(), 42);

    // The next save writes the corrected value.
    ASSERT_TRUE(usercache::save(path_, *my, *cache, 42));
    doc.Parse(scramble(readBytes()).c_str());
    EXPECT_EQ(doc["sns_user_my"][4].GetInt(), 5);
}

TEST_F(UserCacheTest, ARestartLoadsTheOwnRecordWithoutRanksAndTheCachedOneWithThem) {
    CUser* my = user();
    CUser* cache = user();
    fill(*my);
    fill(*cache);
    ASSERT_TRUE(usercache::save(path_, *my, *cache, 42));

    // Both records are filled alike before the save, so any difference between these two comes
    // from the loading: world ranks and the arcade rank are dropped for the first and kept for the
    // second.
    CUser* my2 = user();
    CUser* cache2 = user();
    int guest = 0;
    ASSERT_TRUE(usercache::load(path_, *my2, *cache2, guest));
    EXPECT_EQ(guest, 42);
    EXPECT_EQ(my2->uid, 7);
    EXPECT_EQ(my2->m_i64Id, 1234567890123456789LL);
    EXPECT_EQ(my2->utype, 0);
    EXPECT_EQ(my2->headId, 4);
    EXPECT_EQ(my2->name, "Bo \xE4\xB8\xAD");
    EXPECT_EQ(my2->email, "bo@example.org");
    EXPECT_EQ(my2->photoUrl, "http://127.0.0.1/p.jpg");
    EXPECT_EQ(my2->pluginId, "plug");
    EXPECT_EQ(my2->m_vScore[4], 104);
    // Friend ranks are not among the ranks dropped: the own record gets them back.
    EXPECT_EQ(my2->friendSort[2], 3);
    EXPECT_EQ(my2->maxLevel, 5);
    EXPECT_EQ(my2->arcadeLevel, 4);
    EXPECT_EQ(my2->arcadeScore, 950);
    EXPECT_EQ(my2->worldSort[0], 0) << "the own record is loaded without ranks";
    EXPECT_EQ(my2->arcadeSort, 0);
    EXPECT_EQ(cache2->worldSort[0], 50);
    EXPECT_EQ(cache2->arcadeSort, 12);
}

TEST_F(UserCacheTest, ASaveReplacesTheFileAtomically) {
    CUser* my = user();
    CUser* cache = user();
    fill(*my);
    ASSERT_TRUE(usercache::save(path_, *my, *cache, 1));
    std::string before = readBytes();

    // The temporary file cannot be made: the save fails and the old file is whole, not truncated.
    fs::create_directory(path_ + ".tmp");
    my->name = "Someone else";
    EXPECT_FALSE(usercache::save(path_, *my, *cache, 1));
    EXPECT_EQ(readBytes(), before);
    // The directory is empty, so a plain remove is enough; with it gone the same save goes
    // through.
    fs::remove(path_ + ".tmp");

    ASSERT_TRUE(usercache::save(path_, *my, *cache, 1));
    EXPECT_NE(readBytes(), before);
    const std::string name = usercache::kFileName;
    // Four names may stay after a save: the cache, its previous copy and a checksum for each.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        std::string file = entry.path().filename();
        EXPECT_TRUE(file == name || file == name + ".sum" || file == name + ".prev" || file == name + ".prev.sum")
            << file << ": no temporary file is left behind";
        // The word struct is needed, because the function stat hides the type of that name.
        struct stat info;
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        // The mask drops the file-type bits and leaves the permissions; 0600 is read and write for
        // the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file << " is private";
    }
}

TEST_F(UserCacheTest, AMissingOrDamagedFileLeavesTheRecordsAsTheyWere) {
    CUser* good = user();
    CUser* goodCache = user();
    fill(*good);
    fill(*goodCache);
    ASSERT_TRUE(usercache::save(path_, *good, *goodCache, 42));
    const std::string valid = readBytes();
    const std::string plain = scramble(valid);
    // A file with no copy beside it (as an earlier build left it): nothing to fall back to.
    fs::remove(usercache::checksumPath(path_));
    fs::remove(usercache::previousPath(path_));
    fs::remove(usercache::checksumPath(usercache::previousPath(path_)));

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = valid;
    flipped[1] = char(flipped[1] ^ 0x04);  // '"' becomes '&': no longer JSON
    // Holds 13 elements, up to the third array, and is left open: the case that uses it appends
    // elements 13 to 15 and the closing brackets, so the null lands on the arcade level.
    const std::string prefix = "{\"sns_user_my\":[7,1,0,4,0,\"\",\"\",\"Bo\",\"\",\"\",[1],[1],[1]";
    const Case cases[] = {
        {"truncated in the middle", valid.substr(0, valid.size() / 2)},
        {"truncated to nothing", ""},
        {"bit-flipped", flipped},
        {"not scrambled", plain},
        {"not an object", scramble("[1,2,3]")},
        {"a name that is a number", scramble("{\"sns_user_my\":[7,1,0,4,0,\"\",\"\",5,\"\",\"\",[],[],[],0,0,0]}")},
        {"a uid that is a text", scramble("{\"sns_user_my\":[\"7\",1,0,4,0,\"\",\"\",\"Bo\",\"\",\"\",[],[],[]]}")},
        {"scores shorter than their ranks",
         scramble("{\"sns_user_my\":[7,1,0,4,0,\"\",\"\",\"Bo\",\"\",\"\",[1,2],[1],[1,2]]}")},
        {"a score that is a float", scramble("{\"sns_user_my\":[7,1,0,4,0,\"\",\"\",\"Bo\",\"\",\"\",[1],[1.5],[1]]}")},
        {"an arcade value that is null", scramble(prefix + ",null,0,0]}")},
        {"too few elements", scramble("{\"sns_user_my\":[7,1,0,4,0,\"\",\"\",\"Bo\"]}")},
        {"a guest id that is a text", scramble("{\"sns_user_guestUID_cache\":[\"42\"]}")},
    };
    for (const Case& c : cases) {
        writeBytes(c.bytes);
        // Fresh records for each case, marked with values that no case contains, so that even a
        // partly applied load shows.
        CUser* my = user();
        CUser* cache = user();
        my->name = "kept";
        my->uid = 3;
        cache->arcadeSort = 9;
        int guest = 5;
        EXPECT_FALSE(usercache::load(path_, *my, *cache, guest)) << c.what;
        EXPECT_EQ(my->name, "kept") << c.what;
        EXPECT_EQ(my->uid, 3) << c.what;
        // The float case has a sound name and uid before the bad score, so an unchanged record
        // shows that a member is checked whole before any of it is applied.
        EXPECT_EQ(my->m_vScore[0], 0) << c.what;
        EXPECT_EQ(cache->arcadeSort, 9) << c.what;
        EXPECT_EQ(guest, 5) << c.what;
    }
    EXPECT_TRUE(logged("SNS: the user cache"));

    fs::remove(path_);
    CUser* my = user();
    int guest = 5;
    // One record serves as both the own and the cached one, as a missing file must touch neither.
    EXPECT_FALSE(usercache::load(path_, *my, *my, guest));
    EXPECT_EQ(guest, 5);
    EXPECT_TRUE(my->name.empty());
}

TEST_F(UserCacheTest, AShortArrayFillsWhatItHasAndADamagedMemberSparesTheOthers) {
    CUser* my = user();
    CUser* cache = user();
    // Set beforehand to show that elements absent from the file leave the record's value standing:
    // it is still 3 after the load.
    my->arcadeLevel = 3;
    int guest = 0;
    // 13 elements: no arcade values; element 4 (maxLevel) is recomputed from the scores.
    std::string text =
        "{\"sns_user_my\":[7,0,1,2,99,\"\",\"\",\"Ann\",\"\",\"\",[0,0],[5,0],[9,9]],"
        "\"sns_user_my_cache\":\"broken\",\"sns_user_guestUID_cache\":[]}";
    writeBytes(scramble(text));
    // False does not mean that nothing was loaded. Each member is judged by itself, so the own
    // record is filled although the cached one, a text instead of an array, is rejected.
    EXPECT_FALSE(usercache::load(path_, *my, *cache, guest));  // the cached record was not clean
    EXPECT_EQ(my->name, "Ann");
    EXPECT_EQ(my->uid, 7);
    EXPECT_EQ(my->m_vScore[0], 5);
    // The 99 in the file is ignored: of the scores [5,0] only level 1 has one, which gives 1.
    EXPECT_EQ(my->maxLevel, 1);
    EXPECT_EQ(my->arcadeLevel, 3);
    // The file says 9, but the own record never takes its world ranks from it.
    EXPECT_EQ(my->worldSort[0], 0);
    EXPECT_EQ(guest, 0);
}

TEST_F(UserCacheTest, AFileWrittenByAnEarlierBuildStillLoads) {
    // Bytes as a build of last release wrote them: the scrambler's key belongs to the file format, so a
    // new key would cost every returning player their account.
    const char kFile[] =
        "\x21\xE1\x64\xE0\x17\x05\xB6\x64\xEB\x16\x05\xAE\x6E\xAC\x5E\x01\xF4\x3B\xBE"
        "\x48\x6B\xEF\x24\xA2\x54\x76\xE1\x35\xA2\x46\x78\xEF\x35\xCF\x0A\x34\xE1\x3B"
        "\xAC\x46\x76\xE1\x35\xA2\x3F\x6A\xEF\x27\xD3\x48\x01\xF0\x27\xBE\x48\x6A\x9E"
        "\x3B\xD5\x54\x76\xF3\x4A\xA2\x56\x76\xF3\x3B\xBA\x54\x07\xEF\x35\xFD\x0A\x29"
        "\x9C\x62\xFD\x01\x28\x9C\x7A\xF7\x3B\x39\xA2\x74\xE6\x01\x78\xF9\x4C\xB9\x48"
        "\x6A\xEF\x26\xA2\x57\x76\xF3\x3B\xAC\x46\x76\xE1\x35\xA2\x46\x1B\xAD\x79\xAC"
        "\x48\x78\xE1\x3B\xAC\x46\x76\x98\x27\xD3\x48\x01\xF0\x27\xBE\x39\x76\x98\x2E"
        "\xD3\x48\x68\xEF\x23\xA2\x50\x6A\x9E\x3B\xAC\x17\x34\xB0\x48\xFB\x17\x3F\xB1"
        "\x48\xE9\x11\x3F\xB0\x63\xDB\x2D\x1E\x9C\x74\xEF\x07\x32\xA6\x35\xB4\x3F\x6A"
        "\x9E\x6A";
    // The length is passed because the bytes are binary; minus 1 leaves out the terminator that
    // the literal adds.
    writeBytes(std::string(kFile, sizeof kFile - 1));
    CUser* my = user();
    CUser* cache = user();
    int guest = 5;
    ASSERT_TRUE(usercache::load(path_, *my, *cache, guest));
    EXPECT_EQ(my->uid, 7);
    EXPECT_EQ(my->name, "Ann");
    EXPECT_EQ(my->headId, 3);
    EXPECT_EQ(my->m_vScore[0], 300);
    EXPECT_EQ(my->maxLevel, 1);
    EXPECT_EQ(my->arcadeLevel, 2);
    EXPECT_EQ(my->arcadeScore, 40);
    EXPECT_EQ(cache->worldSort[0], 9);
    EXPECT_EQ(cache->arcadeSort, 4);
    EXPECT_EQ(guest, 0);

    // Its first load gave it a checksum and a copy: a flipped bit no longer costs the account.
    EXPECT_EQ(readBytes(), std::string(kFile, sizeof kFile - 1)) << "the file itself is left as it was";
    std::string flipped = readBytes();
    // The checksum written at the first load no longer fits, so the next load must turn to the
    // copy. Without that load there would be no copy to turn to.
    flipped[40] = char(flipped[40] ^ 0x10);
    writeBytes(flipped);
    CUser* my2 = user();
    ASSERT_TRUE(usercache::load(path_, *my2, *user(), guest));
    EXPECT_EQ(my2->uid, 7);
    EXPECT_EQ(my2->name, "Ann");
    EXPECT_EQ(readBytes(), std::string(kFile, sizeof kFile - 1)) << "the copy was put in the file's place";
}

// Three saves of one account: version v carries guest id v and a best score of 100 * v on level 1.
class UserCacheCopyTest : public UserCacheTest {
protected:
    // Sets the same fields as saveVersion() but returns the text unsaved, for planSave() to split
    // into writes. The two must stay alike, or loadedVersion() would reject the planned version.
    std::string text(int version) {
        CUser* my = user();
        fill(*my);
        my->name = "Ann";
        my->m_vScore[0] = 100 * version;
        return usercache::buildJson(*my, *user(), version);
    }
    void saveVersion(int version) {
        CUser* my = user();
        fill(*my);
        my->name = "Ann";
        my->m_vScore[0] = 100 * version;
        // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
        ASSERT_TRUE(usercache::save(path_, *my, *user(), version));
    }
    // The version that loads (-1: none), after checking that a loaded one holds the whole account.
    int loadedVersion() {
        CUser* my = user();
        int guest = -1;
        if (!usercache::load(path_, *my, *user(), guest)) return -1;
        EXPECT_EQ(my->uid, 7);
        EXPECT_EQ(my->name, "Ann");
        EXPECT_EQ(my->email, "bo@example.org");
        // Ties the two members together: guest id 2 beside a score of 100 would mean a mixture of
        // two versions.
        EXPECT_EQ(my->m_vScore[0], 100 * guest);
        EXPECT_EQ(my->arcadeScore, 950);
        return guest;
    }
    // The offset must lie inside the file: past its end the read fails, the stream refuses the
    // write too, and the file stays undamaged without a word.
    void flipBit(const std::string& path, size_t at) const {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(std::streamoff(at));
        char c = 0;
        file.get(c);
        // Reading the byte moved the position on by one, and a file stream needs a seek between a
        // read and a write anyway.
        file.seekp(std::streamoff(at));
        file.put(char(c ^ 0x08));
    }
};

TEST_F(UserCacheCopyTest, ADamagedCacheFallsBackToItsPreviousCopyWithOneLine) {
    const std::string sum = usercache::checksumPath(path_);
    const std::string prev = usercache::previousPath(path_);
    const std::string prevSum = usercache::checksumPath(prev);
    // The damage is a function because it can run only after both saves, when the files exist. The
    // expected version is that of the file still sound: 1 is the previous copy, 2 the cache
    // itself.
    struct Case {
        const char* what;
        std::function<void()> damage;
        int loads;  // the version loaded, -1 for none
        const char* line;
    } cases[] = {
        {"a flipped bit in the cache", [&] { flipBit(path_, 300); }, 1, "its checksum does not match"},
        {"a flipped bit in its checksum", [&] { flipBit(sum, 7); }, 1, "its checksum does not match"},
        {"the cache cut short", [&] { fs::resize_file(path_, 100); }, 1, "its checksum does not match"},
        {"the cache missing", [&] { fs::remove(path_); }, 1, "it is missing"},
        {"the checksum missing", [&] { fs::remove(sum); }, 1, "its checksum is missing"},
        {"a flipped bit in the previous copy", [&] { flipBit(prev, 300); }, 2, "previous copy is damaged"},
        {"the previous copy's checksum missing", [&] { fs::remove(prevSum); }, 2, "previous copy is damaged"},
        {"both damaged",
         [&] {
             flipBit(path_, 300);
             flipBit(prev, 500);
         },
         -1, "both damaged"},
        {"the cache damaged with no previous copy",
         [&] {
             flipBit(path_, 300);
             fs::remove(prev);
             fs::remove(prevSum);
         },
         -1, "both damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        saveVersion(1);
        saveVersion(2);  // the cache holds version 2, its previous copy version 1
        c.damage();
        // Drops what the two saves logged, so that the count below covers the load alone.
        logs_.clear();
        EXPECT_EQ(loadedVersion(), c.loads);
        ASSERT_EQ(logs_.size(), 1u) << (logs_.empty() ? "" : logs_[0]);
        EXPECT_NE(logs_[0].find(c.line), std::string::npos) << logs_[0];
        // With nothing sound left there is nothing to mend from, so a clean second load is not
        // expected.
        if (c.loads < 0) continue;
        // Mended at that load: the next one is clean and gives the same.
        logs_.clear();
        EXPECT_EQ(loadedVersion(), c.loads);
        EXPECT_TRUE(logs_.empty()) << logs_[0];
    }
}

TEST_F(UserCacheCopyTest, ASaveCutShortAtAnyWriteLeavesTheOldOrTheNewVersion) {
    struct Start {
        const char* what;
        std::function<void()> make;
        int old;  // the version loaded before the save (-1: none)
    } starts[] = {
        {"a sound cache and copy",
         [&] {
             saveVersion(0);
             saveVersion(1);
         },
         1},
        {"no cache yet", [] {}, -1},
        {"a damaged cache",
         [&] {
             // Version 1 is saved first, so it becomes the previous copy when 0 replaces it. The
             // flip then ruins 0, and 1 is what loads before the save under test.
             saveVersion(1);
             saveVersion(0);
             flipBit(path_, 300);
         },
         1},
    };
    for (const Start& start : starts) {
        const std::string newText = text(2);
        size_t writes = 0;
        // Covers every point between two writes, both ends included: a plan of four writes gives
        // five rounds, from none done to all done.
        for (size_t done = 0; done == 0 || done <= writes; ++done) {
            SCOPED_TRACE(std::string(start.what) + ", killed after write " + std::to_string(done));
            for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
            start.make();
            // Planned afresh in each round, after the start state is rebuilt, since the plan is
            // for the files as they then lie on disk.
            std::vector<usercache::FileWrite> plan = usercache::planSave(path_, newText);
            writes = plan.size();
            ASSERT_GE(writes, 4u) << "the file, the copy and a checksum for each";
            // Carries out only the first writes of the plan, in order, as if the process had died
            // after them. Each write is whole, so what is tested is the order of the steps.
            for (size_t i = 0; i < done; ++i)
                ASSERT_TRUE(engine::FileUtils::getInstance()->writeDataToFile(plan[i].bytes, plan[i].path));
            int loaded = loadedVersion();
            // Once all writes are done the old version is no longer acceptable; before that either
            // will do, but never a damaged or mixed one.
            if (done == writes) {
                EXPECT_EQ(loaded, 2);
            } else {
                EXPECT_TRUE(loaded == start.old || loaded == 2) << "loaded " << loaded;
            }
        }
    }
}

// No fixture here, so the test balances its own references and empties the pool at the end. A
// reset returns utype to 1 and clears uid and scores, but pluginId survives it.
TEST(CUserTest, ResetAndGuestCreation) {
    CUser* u = CUser::create();
    u->retain();
    u->pluginId = "p";
    u->uid = 9;
    u->utype = 0;
    u->m_vScore[3] = 5;
    u->initData();
    EXPECT_EQ(u->uid, 0);
    EXPECT_EQ(u->utype, 1);
    EXPECT_EQ(u->m_vScore[3], 0);
    EXPECT_EQ(u->pluginId, "p");

    // The head is the draw times 12 with the fraction dropped: 0.0833 gives 0.9996 and so 0,
    // 0.0834 gives 1.0008 and so 1, and 0.99999 still stays at 11.
    const std::pair<double, int> draws[] = {{0.0, 0}, {0.0833, 0}, {0.0834, 1}, {0.5, 6}, {0.99999, 11}};
    for (auto [r, head] : draws) {
        // Dirtied again in each round, so that the checks show the guest creation itself doing the
        // reset.
        u->uid = 4;
        u->utype = 0;
        u->email = "x";
        u->initZUNOData("Ann", r);
        EXPECT_EQ(u->headId, head) << r;
        EXPECT_EQ(u->uid, 0);
        EXPECT_EQ(u->utype, 1);
        EXPECT_EQ(u->name, "Ann");
        EXPECT_TRUE(u->email.empty());
    }
    u->release();
    engine::AutoreleasePool::getInstance().clear();
}

}  // namespace
