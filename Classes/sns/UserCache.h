// The leaderboard user cache "sns_user_db": the own record, the cached ranks and the guest id as one
// compact JSON object, scrambled with CCrypto. Every value read back is type-checked first: a
// record that is damaged in any way is treated as a missing one and stays as it was.
#pragma once

#include <string>

#include <rapidjson/document.h>

class CUser;

namespace usercache {

constexpr const char* kFileName = "sns_user_db";
constexpr int kUserArrayLength = 16;

// Appends the 16 elements of a user array to `array` (made an array). Element 4 is maxLevel as it was;
// afterwards the record's maxLevel is 1 + the last level with a positive score.
void GetUserJsonValue(CUser& user, rapidjson::Value& array, rapidjson::Document::AllocatorType& allocator);
// Fills a record from a user array; false, and the record unchanged, unless the value is a well-typed
// user array (at least 13 elements; the arcade values only from a 16-element one).
bool SetUserJsonValue(CUser& user, const rapidjson::Value& array, bool withRanks);

// The plain JSON text of the file.
std::string buildJson(CUser& mySelf, CUser& myCache, int guestUid);
// Applies a plain JSON text. Not a JSON object, or past the size or nesting limit: nothing changes. A member that is absent or not a
// well-typed user array leaves its record alone (one "SNS:" log line). False unless all was clean.
bool applyJson(const char* text, size_t length, CUser& mySelf, CUser& myCache, int& guestUid);

// Writes the scrambled file in place of the old one (temporary file, fsync, rename).
bool save(const std::string& fullPath, CUser& mySelf, CUser& myCache, int guestUid);
// Reads and applies the scrambled file; false when it is missing, damaged or too long (not read).
bool load(const std::string& fullPath, CUser& mySelf, CUser& myCache, int& guestUid);

}  // namespace usercache
