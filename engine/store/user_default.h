// UserDefault: the engine's persistent string key-value store, one SQLite file (table kv). Reads are
// served from memory; sets stay pending until flush() commits them durably in one transaction.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {

class UserDefault {
public:
    // Opens the store file on first use. A damaged file is moved aside and the store starts empty;
    // a file that cannot be opened at all leaves the store working in memory only.
    static UserDefault* getInstance();

    // The file used by the next open (the current directory's "UserDefault.sqlite" by default).
    // Call before the first getInstance(); an already open store keeps its file until reset().
    static void setStorePath(const std::string& file);
    static std::string getStorePath();

    // Closes the store and forgets the instance without flushing, as if the process had ended:
    // pending sets are dropped. Pointers from earlier getInstance() calls become invalid.
    static void reset();

    std::string getStringForKey(const char* key, const std::string& def = "");
    void setStringForKey(const char* key, const std::string& value);
    // Removal is pending like a set until the next flush.
    void deleteValueForKey(const char* key);
    // Commits every pending change (synchronous=FULL). On failure the changes stay pending.
    void flush();

    // False when the file could not be used and values live in memory only.
    bool isPersistent() const;

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;
    ~UserDefault();

private:
    explicit UserDefault(const std::string& path);
    bool commitPending();

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::map<std::string, std::string> values_;
    // Key -> new value, or nullopt for a removal, not yet committed.
    std::map<std::string, std::optional<std::string>> pending_;
};

}  // namespace engine
