// The cache file's format, its checks, and its atomic replacement.
#include "sns/UserCache.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Classes/store/CCrypto.h"
#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "net/BoundedJson.h"
#include "sns/CUser.h"

namespace usercache {
namespace {

using rapidjson::Value;

bool isIntArray(const Value& v, rapidjson::SizeType atLeast) {
    if (!v.IsArray() || v.Size() < atLeast) return false;
    for (const Value& e : v.GetArray())
        if (!e.IsInt()) return false;
    return true;
}

// Every element a load will read has the type it is read as.
bool isUserArray(const Value& a) {
    if (!a.IsArray() || a.Size() < 13) return false;
    if (!a[0].IsInt() || !a[1].IsInt64() || !a[2].IsInt() || !a[3].IsInt() || !a[4].IsInt()) return false;
    for (rapidjson::SizeType i = 5; i <= 9; ++i)
        if (!a[i].IsString()) return false;
    if (!isIntArray(a[10], 0)) return false;
    rapidjson::SizeType n = a[10].Size() < CUser::kLevels ? a[10].Size() : CUser::kLevels;
    if (!isIntArray(a[11], n) || !isIntArray(a[12], n)) return false;
    if (a.Size() >= kUserArrayLength && (!a[13].IsInt() || !a[14].IsInt() || !a[15].IsInt())) return false;
    return true;
}

void pushString(Value& array, const std::string& text, rapidjson::Document::AllocatorType& allocator) {
    array.PushBack(Value(text.data(), rapidjson::SizeType(text.size()), allocator), allocator);
}

std::string stringOf(const Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

}  // namespace

void GetUserJsonValue(CUser& user, Value& array, rapidjson::Document::AllocatorType& allocator) {
    if (!array.IsArray()) array.SetArray();
    array.PushBack(user.uid, allocator);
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
    int lastScored = -1;
    for (int i = 0; i < CUser::kLevels; ++i) {
        friendSort.PushBack(user.friendSort[size_t(i)], allocator);
        scores.PushBack(user.m_vScore[size_t(i)], allocator);
        worldSort.PushBack(user.worldSort[size_t(i)], allocator);
        if (user.m_vScore[size_t(i)] > 0) lastScored = i;
    }
    user.maxLevel = lastScored + 1;
    array.PushBack(friendSort, allocator);
    array.PushBack(scores, allocator);
    array.PushBack(worldSort, allocator);
    array.PushBack(user.arcadeLevel, allocator);
    array.PushBack(user.arcadeSort, allocator);
    array.PushBack(user.arcadeScore, allocator);
}

bool SetUserJsonValue(CUser& user, const Value& a, bool withRanks) {
    if (!isUserArray(a)) return false;
    user.uid = a[0].GetInt();
    user.m_i64Id = a[1].GetInt64();
    user.utype = a[2].GetInt();
    user.headId = a[3].GetInt();
    user.maxLevel = a[4].GetInt();
    user.pluginId = stringOf(a[5]);
    user.email = stringOf(a[6]);
    user.name = stringOf(a[7]);
    user.reserved = stringOf(a[8]);
    user.photoUrl = stringOf(a[9]);
    rapidjson::SizeType n = a[10].Size() < CUser::kLevels ? a[10].Size() : CUser::kLevels;
    int lastScored = -1;
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        user.friendSort[i] = a[10][i].GetInt();
        user.m_vScore[i] = a[11][i].GetInt();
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
    bool clean = true;
    auto fill = [&](const char* key, CUser& user, bool withRanks) {
        const Value* value = member(key);
        if (value && !SetUserJsonValue(user, *value, withRanks)) {
            engine::log("SNS: the user cache's \"%s\" is not a well-typed user array; that record is left as it was",
                        key);
            clean = false;
        }
    };
    fill("sns_user_my", mySelf, false);
    fill("sns_user_my_cache", myCache, true);
    const Value* guest = member("sns_user_guestUID_cache");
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

bool save(const std::string& fullPath, CUser& mySelf, CUser& myCache, int guestUid) {
    std::string text = buildJson(mySelf, myCache, guestUid);
    std::vector<unsigned char> bytes(text.begin(), text.end());
    CCrypto::GetInstance()->encode(reinterpret_cast<char*>(bytes.data()), bytes.size(), DES_KEY, DES_KEY_LEN);
    return engine::FileUtils::getInstance()->writeDataToFile(bytes, fullPath);
}

bool load(const std::string& fullPath, CUser& mySelf, CUser& myCache, int& guestUid) {
    // Not even read when it is too long to be ours.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(fullPath, error);
    if (!error && bytes > engine::limits::kMaxCacheFileBytes) {
        engine::log("SNS: the user cache is refused (%ju bytes, over the limit of %zu); starting without it", bytes,
                    engine::limits::kMaxCacheFileBytes);
        return false;
    }
    unsigned long size = 0;
    std::unique_ptr<char[]> data(CCrypto::GetInstance()->decode(fullPath.c_str(), &size, DES_KEY, DES_KEY_LEN));
    if (!data) return false;
    return applyJson(data.get(), size, mySelf, myCache, guestUid);
}

}  // namespace usercache
