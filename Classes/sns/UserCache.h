// The leaderboard user cache "sns_user_db": the own record, the cached ranks and the guest id as one
// compact JSON object, scrambled with CCrypto. Every value read back is type-checked first: a
// record that is damaged in any way is treated as a missing one and stays as it was.
//
// Beside the file, in files of their own so that the file itself keeps its format: its checksum
// ("sns_user_db.sum"), and the previous good copy with its checksum ("sns_user_db.prev", ".prev.sum").
// A checksum file is one line "crc32 XXXXXXXX N": the CRC-32 and byte count of the plain JSON text.
// It is there to notice damage (a flipped bit, a cut file), not forgery. A damaged file is replaced
// by the previous copy; a file without any checksum (written before they existed) loads as it is.
#pragma once

#include <string>
#include <vector>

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

std::string checksumPath(const std::string& fullPath);
std::string previousPath(const std::string& fullPath);
// The checksum line of a plain JSON text.
std::string checksumLine(const std::string& text);

// One whole-file replacement (temporary file, fsync, rename), of a file or of its checksum.
struct FileWrite {
    std::string path;
    std::vector<unsigned char> bytes;
};
// The replacements that saving `text` makes, in order. Whatever prefix of them is done when the
// process dies, one copy and its checksum are whole: the one before the save or the new one. When the
// file is sound it becomes the previous copy first; otherwise both get the new text.
std::vector<FileWrite> planSave(const std::string& fullPath, const std::string& text);

// Writes the scrambled file and its side files (new files are private: 0600).
bool save(const std::string& fullPath, CUser& mySelf, CUser& myCache, int guestUid);
// Reads and applies the scrambled file, or its previous copy when the file is damaged, missing or too
// long to be read (one log line; the copy is then written in its place). False when neither loads cleanly.
bool load(const std::string& fullPath, CUser& mySelf, CUser& myCache, int& guestUid);

}  // namespace usercache
