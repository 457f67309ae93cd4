// UserDefault: the engine's persistent string key-value store, one SQLite file (table kv). Reads are
// served from memory; every set or removal is committed to the file at once, as a phone's store does.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace engine {

class UserDefault {
public:
    // Opens the store file on first use. A damaged file is moved aside and the store starts with the
    // rows that could still be read; a file that cannot be opened at all leaves the store working in
    // memory only; one that cannot be written (a read-only directory) is read, and changes stay in memory.
    static UserDefault* getInstance();

    // The file used by the next open ("UserDefault.sqlite" in FileUtils' writable directory by
    // default, or when set to "").
    // Call before the first getInstance(); an already open store keeps its file until reset().
    static void setStorePath(const std::string& file);
    static std::string getStorePath();

    // Closes the store and forgets the instance without flushing, as if the process had ended:
    // changes whose write failed are dropped. Pointers from earlier getInstance() calls become invalid.
    static void reset();

    std::string getStringForKey(const char* key, const std::string& def = "");
    // Both commit at once (synchronous=FULL). A change whose write fails stays in memory, is
    // retried with the next write or flush, and is logged once.
    void setStringForKey(const char* key, const std::string& value);
    // Sets every pair (a later one wins over an earlier one with its key) and commits them
    // together: one durable transaction, all of them or none, in place of one per key.
    void setStringsForKeys(const std::vector<std::pair<std::string, std::string>>& entries);
    void deleteValueForKey(const char* key);
    // Writes whatever an earlier failure left unwritten; the point where callers want their data safe.
    void flush();

    // Called before every write to the file (each set, removal and flush), outside the store's lock,
    // so it may use the store: the desktop checks there that its data directory is still its own.
    // An empty function removes it.
    static void setBeforeWrite(std::function<void()> check);

    // Opens the file at the store's path anew (creating it when it is gone) and writes every value
    // held in memory to it, so that it holds exactly those. False, with a log line, when it cannot;
    // the values stay in memory.
    bool rewriteFromMemory();
    // Closes the file for good: from now on values live in memory only and the file is not touched.
    void keepInMemory();

    // False when the file could not be used and values live in memory only, or when it is read only.
    bool isPersistent() const;
    // The file exists but cannot be written: its values were read, changes stay in memory.
    bool isReadOnly() const;
    size_t valueCount() const;
    // Changes whose write failed, kept in memory for the next write or flush.
    bool hasUnwrittenChanges() const;

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;
    ~UserDefault();

private:
    explicit UserDefault(const std::string& path);
    bool commitPending();
    bool failing_ = false;   // the last write failed and was logged
    bool readOnly_ = false;  // opened for reading only

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::map<std::string, std::string> values_;
    // Key -> new value, or nullopt for a removal, not yet in the file.
    std::map<std::string, std::optional<std::string>> pending_;
};

}  // namespace engine
