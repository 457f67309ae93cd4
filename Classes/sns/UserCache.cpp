// The cache file's format, its checks, its previous copy and its atomic replacement.
#include "sns/UserCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Classes/store/CCrypto.h"
#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "engine/base/private_file.h"
#include "engine/res/file_utils.h"
#include "net/BoundedJson.h"
#include "sns/CUser.h"

namespace usercache {
namespace {

using rapidjson::Value;

// The whole array is checked, elements past atLeast included, so one string or fraction at the far
// end refuses it. With atLeast 0 an empty array passes.
bool isIntArray(const Value& v, rapidjson::SizeType atLeast) {
    if (!v.IsArray() || v.Size() < atLeast) return false;
    for (const Value& e : v.GetArray())
        if (!e.IsInt()) return false;
    return true;
}

// Every element a load will read has the type it is read as.
bool isUserArray(const Value& a) {
    // These tests run from left to right and the size comes first, so no index below reaches past
    // the end of the array.
    if (!a.IsArray() || a.Size() < 13) return false;
    if (!a[0].IsInt() || !a[1].IsInt64() || !a[2].IsInt() || !a[3].IsInt() || !a[4].IsInt()) return false;
    for (rapidjson::SizeType i = 5; i <= 9; ++i)
        if (!a[i].IsString()) return false;
    if (!isIntArray(a[10], 0)) return false;
    // The length of element 10 sets how many levels a load reads, cut to kLevels. With 3 entries
    // there, elements 11 and 12 need at least 3 each, because SetUserJsonValue indexes all three
    // arrays with the same counter.
    rapidjson::SizeType n = a[10].Size() < CUser::kLevels ? a[10].Size() : CUser::kLevels;
    if (!isIntArray(a[11], n) || !isIntArray(a[12], n)) return false;
    // An array of 13 to 15 elements skips this test and still passes; its arcade elements are then
    // not read, so their types do not matter.
    if (a.Size() >= kUserArrayLength && (!a[13].IsInt() || !a[14].IsInt() || !a[15].IsInt())) return false;
    return true;
}

// Passing the allocator makes the value own a copy of the text, so the JSON may outlive the
// record. The explicit length keeps any 0 byte inside the text.
void pushString(Value& array, const std::string& text, rapidjson::Document::AllocatorType& allocator) {
    array.PushBack(Value(text.data(), rapidjson::SizeType(text.size()), allocator), allocator);
}

std::string stringOf(const Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

}  // namespace

void GetUserJsonValue(CUser& user, Value& array, rapidjson::Document::AllocatorType& allocator) {
    // A value that is already an array keeps its elements and is appended to, so pass a fresh one
    // to get the 16-element layout that isUserArray checks by position.
    if (!array.IsArray()) array.SetArray();
    array.PushBack(user.uid, allocator);
    // isUserArray asks for a 64-bit integer at this position, while the other numbers must fit an
    // int.
    array.PushBack(int64_t(user.m_i64Id), allocator);
    array.PushBack(user.utype, allocator);
    array.PushBack(user.headId, allocator);
    array.PushBack(user.maxLevel, allocator);
    pushString(array, user.pluginId, allocator);
    pushString(array, user.email, allocator);
    pushString(array, user.name, allocator);
    pushString(array, user.reserved, allocator);
    pushString(array, user.photoUrl, allocator);
    Value friendSort(rapidjson::kArrayType), scores(rapidjson::kArrayType), worldSort(rapidjson::kArrayType);
    // Stays -1 when no level has a positive score, which makes maxLevel 0 below. Scores 120, 0, 45
    // and then only zeros leave it at 2, so maxLevel becomes 3: a gap does not end the count.
    int lastScored = -1;
    for (int i = 0; i < CUser::kLevels; ++i) {
        friendSort.PushBack(user.friendSort[size_t(i)], allocator);
        scores.PushBack(user.m_vScore[size_t(i)], allocator);
        worldSort.PushBack(user.worldSort[size_t(i)], allocator);
        if (user.m_vScore[size_t(i)] > 0) lastScored = i;
    }
    // Saving therefore changes the record, which is why it is taken by non-const reference.
    // Element 4 was pushed before this and keeps the former value; a load recomputes maxLevel from
    // the scores anyway.
    user.maxLevel = lastScored + 1;
    // PushBack moves the value in and leaves friendSort null, so the three arrays must be complete
    // before this point and cannot be used after it.
    array.PushBack(friendSort, allocator);
    array.PushBack(scores, allocator);
    array.PushBack(worldSort, allocator);
    array.PushBack(user.arcadeLevel, allocator);
    array.PushBack(user.arcadeSort, allocator);
    array.PushBack(user.arcadeScore, allocator);
}

bool SetUserJsonValue(CUser& user, const Value& a, bool withRanks) {
    // Must stay ahead of the first assignment: the getters below rely on the types checked here,
    // and a refusal has to leave the record untouched.
    if (!isUserArray(a)) return false;
    user.uid = a[0].GetInt();
    user.m_i64Id = a[1].GetInt64();
    user.utype = a[2].GetInt();
    user.headId = a[3].GetInt();
    // Only provisional, as the value derived from the loaded scores replaces it below.
    user.maxLevel = a[4].GetInt();
    user.pluginId = stringOf(a[5]);
    user.email = stringOf(a[6]);
    user.name = stringOf(a[7]);
    user.reserved = stringOf(a[8]);
    user.photoUrl = stringOf(a[9]);
    // The same bound as in isUserArray; the two must change together, or the loop could read
    // entries that were not checked. Levels from n on keep what the record already held.
    rapidjson::SizeType n = a[10].Size() < CUser::kLevels ? a[10].Size() : CUser::kLevels;
    int lastScored = -1;
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        user.friendSort[i] = a[10][i].GetInt();
        user.m_vScore[i] = a[11][i].GetInt();
        // Without withRanks the world ranks, and arcadeSort further down, keep their present
        // values, while friendSort is loaded either way.
        if (withRanks) user.worldSort[i] = a[12][i].GetInt();
        if (user.m_vScore[i] >= 1) lastScored = int(i);
    }
    user.maxLevel = lastScored + 1;
    if (a.Size() > 15) {
        user.arcadeLevel = a[13].GetInt();
        user.arcadeScore = a[15].GetInt();
        if (withRanks) user.arcadeSort = a[14].GetInt();
    }
    return true;
}

// Both records get their maxLevel recomputed on the way, through GetUserJsonValue. The member
// names here must match the ones applyJson looks up.
std::string buildJson(CUser& mySelf, CUser& myCache, int guestUid) {
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& allocator = doc.GetAllocator();
    Value my(rapidjson::kArrayType), cache(rapidjson::kArrayType), guest(rapidjson::kArrayType);
    GetUserJsonValue(mySelf, my, allocator);
    GetUserJsonValue(myCache, cache, allocator);
    guest.PushBack(guestUid, allocator);
    doc.AddMember("sns_user_my", my, allocator);
    doc.AddMember("sns_user_my_cache", cache, allocator);
    doc.AddMember("sns_user_guestUID_cache", guest, allocator);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool applyJson(const char* text, size_t length, CUser& mySelf, CUser& myCache, int& guestUid) {
    rapidjson::Document doc;
    // The byte limit is the one readCopy applies to the file on disk, so text that arrives by
    // another route is bounded as well.
    const boundedjson::Result parsed = boundedjson::parse(doc, text, length, engine::limits::kMaxCacheFileBytes);
    if (parsed.pastLimit()) {
        engine::log("SNS: the user cache is refused (%s); starting without it", parsed.reason().c_str());
        return false;
    }
    if (!parsed.ok()) {
        engine::log("GetParseError%s\n", parsed.reason().c_str());
        engine::log("SNS: the user cache is not JSON; starting without it");
        return false;
    }
    // FindMember may only be called on an object, so an array or a bare number has to be turned
    // away before the lookups.
    if (!doc.IsObject()) {
        engine::log("SNS: the user cache is not a JSON object; starting without it");
        return false;
    }
    // Each record is checked whole before it changes, so a damaged member never leaves a half-loaded
    // record; it is skipped as a missing one would be.
    auto member = [&doc](const char* key) -> const Value* {
        auto it = doc.FindMember(key);
        return it == doc.MemberEnd() ? nullptr : &it->value;
    };
    // An absent member does not clear this: an empty object "{}" changes nothing and returns true.
    // A false result does not mean that nothing changed, since one record may have been filled
    // before or after the other was skipped.
    bool clean = true;
    auto fill = [&](const char* key, CUser& user, bool withRanks) {
        const Value* value = member(key);
        if (value && !SetUserJsonValue(user, *value, withRanks)) {
            engine::log("SNS: the user cache's \"%s\" is not a well-typed user array; that record is left as it was",
                        key);
            clean = false;
        }
    };
    // The own record is loaded without world ranks; only the cached one takes them from the file.
    fill("sns_user_my", mySelf, false);
    fill("sns_user_my_cache", myCache, true);
    const Value* guest = member("sns_user_guestUID_cache");
    // A member that is not an array, or an empty one, is passed over like an absent one; the Empty
    // test also guards the access to element 0.
    if (guest && guest->IsArray() && !guest->Empty()) {
        if ((*guest)[0].IsInt()) {
            guestUid = (*guest)[0].GetInt();
        } else {
            engine::log("SNS: the user cache's guest id is not an int; it is left as it was");
            clean = false;
        }
    }
    return clean;
}

namespace {

constexpr mode_t kPrivate = 0600;
// A checksum line is about 25 bytes; anything much longer is not one.
constexpr size_t kMaxChecksumBytes = 64;

// One copy as found on disk: the file's plain text and whether its checksum vouches for it.
struct Copy {
    // Set when decode delivered the content or when the file was refused for its length; a file
    // that decode could not read leaves it false.
    bool exists = false;
    bool tooLong = false;  // not read: longer than any cache we write
    bool hasChecksum = false;
    // True only when the checksum file equals, byte for byte, the line computed from text.
    // planSave and load choose between the copies by this flag.
    bool verified = false;
    std::string text;
};

// lstat looks at the entry itself, so a symbolic link counts as present even when its target is
// gone.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The checksum file's content, at most kMaxChecksumBytes + 1 bytes of it; false when it is absent.
bool readChecksum(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // O_NOFOLLOW makes the open fail on a symbolic link, which then counts as a checksum with
    // empty content: hasChecksum is set, verified is not, and load does not take the file for one
    // from before checksums.
    if (fd < 0) return exists(path);  // present but unreadable: a checksum that vouches for nothing
    char buffer[kMaxChecksumBytes + 1];
    // The one byte over the maximum means that a file with trailing extra content never compares
    // equal to a proper line. A failed read gives an empty text, which does not match either.
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    out.assign(buffer, got > 0 ? size_t(got) : 0);
    return true;
}

// A missing file is logged (as the file form of decode does) only when `logMissing`.
Copy readCopy(const std::string& path, bool logMissing) {
    Copy copy;
    // With logMissing set, a missing file goes on to decode on purpose, since that call writes the
    // log line.
    if (!exists(path) && !logMissing) return copy;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    // Tested before decode, which would read the whole file into memory. An error from file_size,
    // as for a missing file, is left for decode to deal with.
    if (!error && bytes > engine::limits::kMaxCacheFileBytes) {
        engine::log("SNS: the user cache file %s is refused (%ju bytes, over the limit of %zu)", path.c_str(), bytes,
                    engine::limits::kMaxCacheFileBytes);
        copy.exists = copy.tooLong = true;
        return copy;
    }
    unsigned long size = 0;
    std::unique_ptr<char[]> data(CCrypto::GetInstance()->decode(path.c_str(), &size, DES_KEY, DES_KEY_LEN));
    if (!data) {
        // The line above is the game's own and reads as a fault; at a first launch it is not one.
        if (!exists(path))
            engine::log("No leaderboard cache yet, as for every new player: it is written once the player signs in");
        return copy;
    }
    copy.exists = true;
    copy.text.assign(data.get(), size);
    std::string checksum;
    copy.hasChecksum = readChecksum(checksumPath(path), checksum);
    // The checksum covers the unscrambled text, so it can only be compared after decode.
    copy.verified = copy.hasChecksum && checksum == checksumLine(copy.text);
    return copy;
}

void addCopy(std::vector<FileWrite>& writes, const std::string& path, const std::string& text) {
    // encode works in place, so it gets a copy; the plain text is still needed for the checksum
    // line. The overload with a length is required because scrambled bytes may be 0.
    std::vector<unsigned char> bytes(text.begin(), text.end());
    CCrypto::GetInstance()->encode(reinterpret_cast<char*>(bytes.data()), bytes.size(), DES_KEY, DES_KEY_LEN);
    writes.push_back({path, std::move(bytes)});
    std::string line = checksumLine(text);
    // The checksum follows its data file. Between the two replacements this copy does not verify,
    // so the other copy has to be sound at that moment; planSave orders its writes for that.
    writes.push_back({checksumPath(path), std::vector<unsigned char>(line.begin(), line.end())});
}

// Stops at the first failure because later writes rely on earlier ones: if the previous copy could
// not be stored, replacing the main file could lose the last sound text.
bool perform(const std::vector<FileWrite>& writes) {
    for (const FileWrite& write : writes)
        if (!engine::FileUtils::getInstance()->writeDataToFile(write.bytes, write.path, kPrivate)) return false;
    return true;
}

bool writeCopy(const std::string& path, const std::string& text) {
    std::vector<FileWrite> writes;
    addCopy(writes, path, text);
    return perform(writes);
}

bool apply(const Copy& copy, CUser& mySelf, CUser& myCache, int& guestUid) {
    return applyJson(copy.text.data(), copy.text.size(), mySelf, myCache, guestUid);
}

}  // namespace

std::string checksumPath(const std::string& fullPath) { return fullPath + ".sum"; }

// Combined with checksumPath the order matters: the previous copy's checksum is the path plus
// ".prev" and then ".sum".
std::string previousPath(const std::string& fullPath) { return fullPath + ".prev"; }

std::string checksumLine(const std::string& text) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
    char line[kMaxChecksumBytes];
    // The nine bytes "123456789" give "crc32 cbf43926 9" and a newline. readCopy compares the
    // whole line, so any change to this format makes existing checksum files stop matching.
    std::snprintf(line, sizeof line, "crc32 %08lx %zu\n", static_cast<unsigned long>(crc), text.size());
    return line;
}

// Only plans, touching the disk just to read both copies. With A sound in the file and an older
// text in the previous copy, saving B gives four writes: A and its checksum as the previous copy,
// then B and its checksum. Saving B again gives two, which bring the previous copy up to B, and a
// third time none.
std::vector<FileWrite> planSave(const std::string& fullPath, const std::string& text) {
    Copy current = readCopy(fullPath, false);
    Copy previous = readCopy(previousPath(fullPath), false);
    std::vector<FileWrite> writes;
    if (current.verified) {
        // Until the new text and its checksum are both in place, the old text is the sound copy.
        if (!previous.verified || previous.text != current.text) addCopy(writes, previousPath(fullPath), current.text);
        if (current.text != text) addCopy(writes, fullPath, text);
    } else {
        // Nothing sound to keep: the previous copy (if sound) covers the file's replacement, and the
        // new text then covers the previous copy's.
        addCopy(writes, fullPath, text);
        addCopy(writes, previousPath(fullPath), text);
    }
    return writes;
}

// False means that some replacement failed; the ones before it stay done, and the order of the
// plan keeps one copy whole.
bool save(const std::string& fullPath, CUser& mySelf, CUser& myCache, int guestUid) {
    return perform(planSave(fullPath, buildJson(mySelf, myCache, guestUid)));
}

bool load(const std::string& fullPath, CUser& mySelf, CUser& myCache, int& guestUid) {
    // Files an older build left readable; a save replaces them 0600.
    for (const std::string& path :
         {fullPath, checksumPath(fullPath), previousPath(fullPath), checksumPath(previousPath(fullPath))})
        engine::private_file::tighten(path);
    const std::string previousFile = previousPath(fullPath);
    Copy previous = readCopy(previousFile, false);
    // The previous copy is read first so that a missing main file is logged only when there is no
    // previous copy either.
    Copy current = readCopy(fullPath, !previous.exists);
    // A matching checksum shows only that the bytes are as written; apply may still refuse the
    // content, and the previous copy is then tried.
    if (current.verified && apply(current, mySelf, myCache, guestUid)) {
        if (!previous.verified) {
            // Damaged, or cut short by a save that was killed: the current copy takes its place.
            if (previous.exists) engine::log("SNS: the user cache's previous copy is damaged; the cache replaces it");
            writeCopy(previousFile, current.text);
        }
        return true;
    }
    // Comes before the case of a file without a checksum, so a sound previous copy wins over a
    // main file that nothing vouches for.
    if (previous.verified) {
        // The first true condition decides, so the order matters. A verified file gets this far
        // only when apply has refused it.
        const char* why = !current.exists       ? "it is missing"
                          : current.tooLong     ? "it is too long"
                          : current.verified    ? "it does not load"
                          : current.hasChecksum ? "its checksum does not match"
                                                : "its checksum is missing";
        engine::log("SNS: the user cache is damaged (%s); its previous copy is loaded and put in its place", why);
        // The main file is overwritten only after the previous copy has loaded, so content that
        // does not apply is never copied over it.
        if (!apply(previous, mySelf, myCache, guestUid)) return false;
        writeCopy(fullPath, previous.text);
        return true;
    }
    if (current.exists && !current.tooLong && !current.hasChecksum) {
        // Written before checksums existed: loaded as it stands, and protected from now on.
        if (!apply(current, mySelf, myCache, guestUid)) return false;
        std::string line = checksumLine(current.text);
        // The main file already holds this text, so only its checksum is written, followed by a
        // full previous copy. The result of perform is not used, as the records are loaded by
        // then.
        std::vector<FileWrite> writes = {
            {checksumPath(fullPath), std::vector<unsigned char>(line.begin(), line.end())}};
        addCopy(writes, previousFile, current.text);
        perform(writes);
        return true;
    }
    if (current.exists || previous.exists)
        engine::log("SNS: the user cache and its previous copy are both damaged; starting without them");
    return false;
}

}  // namespace usercache
