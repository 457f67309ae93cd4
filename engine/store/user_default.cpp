// UserDefault: the in-memory view of the store, its write-through to the file, and the process-wide instance.
#include "engine/store/user_default.h"

#include <unistd.h>

#include <memory>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/res/file_utils.h"
#include "engine/store/store_file.h"

namespace engine {
namespace {

// These slots are function-local statics, built on first use, so a static initialiser elsewhere
// can already use the store.
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<UserDefault>& instanceSlot() {
    static std::unique_ptr<UserDefault> slot;
    return slot;
}
// Empty until set: the writable directory's "UserDefault.sqlite".
std::string& storePath() {
    static std::string path;
    return path;
}
std::mutex& beforeWriteMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void()>& beforeWriteSlot() {
    static std::function<void()> check;
    return check;
}
// Copies the check under its lock and runs the copy after release, so a check may call
// setBeforeWrite() without deadlock. The writers call this before taking mutex_, which lets the
// check read the store as well.
void beforeWrite() {
    std::function<void()> check;
    {
        std::lock_guard<std::mutex> lock(beforeWriteMutex());
        check = beforeWriteSlot();
    }
    if (check) check();
}
// The caller must hold instanceMutex(), since storePath() is a plain string with no lock of its
// own.
std::string effectivePath() {
    return storePath().empty() ? FileUtils::getInstance()->getWritablePath() + "UserDefault.sqlite" : storePath();
}

}  // namespace

// The path is read only when the slot is empty, so a later setStorePath() has no effect until
// reset(). Opening happens under the lock, so two threads cannot both open the file.
UserDefault* UserDefault::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new UserDefault(effectivePath()));
    return slot.get();
}

void UserDefault::setStorePath(const std::string& file) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (instanceSlot() && instanceSlot()->path_ != (file.empty() ? effectivePath() : file)) {
        log("STORE: store path set to %s while %s is open; it takes effect after a reset", file.c_str(),
            instanceSlot()->path_.c_str());
    }
    storePath() = file;
}

std::string UserDefault::getStorePath() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    return effectivePath();
}

void UserDefault::setBeforeWrite(std::function<void()> check) {
    std::lock_guard<std::mutex> lock(beforeWriteMutex());
    beforeWriteSlot() = std::move(check);
}

// Destroys the instance, so pointers from an earlier getInstance() dangle afterwards. The
// destructor only closes the connection; it does not commit pending_.
void UserDefault::reset() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    instanceSlot().reset();
}

namespace {

// An existing file this process cannot change, or one in a directory where SQLite cannot keep its
// journal, is opened for reading only.
bool cannotWrite(const std::string& path) {
    // A missing file counts as writable, so the constructor goes on to open(), which creates it.
    if (access(path.c_str(), F_OK) != 0) return false;
    size_t slash = path.rfind('/');
    // "/data/a.sqlite" gives "/data", "/a.sqlite" gives "/" and a bare "a.sqlite" gives ".".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // Creating a journal beside the file takes both write and search permission on the directory.
    return access(path.c_str(), W_OK) != 0 || access(dir.c_str(), W_OK | X_OK) != 0;
}

}  // namespace

UserDefault::UserDefault(const std::string& path) : path_(path) {
    if (cannotWrite(path_)) {
        db_ = store_file::openReadOnly(path_, values_);
        readOnly_ = true;
    } else {
        db_ = store_file::open(path_, values_);
    }
}

UserDefault::~UserDefault() { store_file::close(db_); }

bool UserDefault::isPersistent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return db_ != nullptr && !readOnly_;
}

bool UserDefault::isReadOnly() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readOnly_;
}

size_t UserDefault::valueCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.size();
}

// Changes stay pending only after a commit that failed without damage; the other outcomes empty
// the map.
bool UserDefault::hasUnwrittenChanges() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pending_.empty();
}

bool UserDefault::rewriteFromMemory() {
    std::lock_guard<std::mutex> lock(mutex_);
    store_file::close(db_);
    readOnly_ = false;
    failing_ = false;
    // The file's rows go into a separate map so that they cannot overwrite values_, which is the
    // side that wins here.
    store_file::Rows found;
    db_ = store_file::open(path_, found);
    if (!db_) return false;
    // The file gets exactly what memory holds: rows it had that memory does not are removed.
    pending_.clear();
    for (const auto& [key, value] : values_) pending_[key] = value;
    // With a=1, b=2 in memory and b=9, c=3 in the file, the batch sets a=1 and b=2 and removes c.
    for (const auto& [key, value] : found)
        if (!values_.count(key)) pending_[key] = std::nullopt;
    return commitPending();
}

// With db_ null, reads are still served from values_, and commitPending() drops each later change
// instead of queueing it.
void UserDefault::keepInMemory() {
    std::lock_guard<std::mutex> lock(mutex_);
    store_file::close(db_);
    db_ = nullptr;
    pending_.clear();
    failing_ = false;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& def) {
    if (!key) return def;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!key) {
        log("STORE: set with a null key ignored");
        return;
    }
    beforeWrite();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Memory changes before the commit, so readers see the value even if the write fails, and
        // a rewrite from values_ already includes it.
        values_[key] = value;
        pending_[key] = value;
        commitPending();
    }
    // Outside the lock: a listener may read the store.
    trace::emit("store", trace::Fields().add("op", "set").add("key", key).add("value", value));
}

// The batch shares one check and one transaction. A key given twice keeps its last value, though
// both entries are traced.
void UserDefault::setStringsForKeys(const std::vector<std::pair<std::string, std::string>>& entries) {
    beforeWrite();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, value] : entries) {
            values_[key] = value;
            pending_[key] = value;
        }
        commitPending();
    }
    for (const auto& [key, value] : entries) {
        trace::emit("store", trace::Fields().add("op", "set").add("key", key).add("value", value));
    }
}

void UserDefault::deleteValueForKey(const char* key) {
    if (!key) return;
    beforeWrite();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.erase(key);
        // The removal is queued even when memory lacks the key, and it replaces a set of the same
        // key still waiting from a failed commit.
        pending_[key] = std::nullopt;
        commitPending();
    }
    trace::emit("store", trace::Fields().add("op", "delete").add("key", key));
}

// Retries what an earlier failed commit left; with nothing pending the file is not touched.
void UserDefault::flush() {
    beforeWrite();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commitPending();
    }
    trace::emit("store", trace::Fields().add("op", "flush"));
}

// The caller must hold mutex_. pending_ has one entry per key, so if k=1 fails and k=2 follows,
// the retry writes only k=2.
bool UserDefault::commitPending() {
    if (pending_.empty()) return true;
    if (!db_ || readOnly_) {
        // Memory-only or read-only store: nothing can be made durable, so keeping the changes would only grow.
        pending_.clear();
        return false;
    }
    std::string error;
    bool damaged = false;
    if (!store_file::commit(db_, pending_, error, &damaged)) {
        if (damaged) {
            // Memory holds every value: a new file written from it loses nothing that was set.
            log("STORE: write to %s met damage (%s); writing the store anew from memory", path_.c_str(), error.c_str());
            // rewrite() closes the old connection, so db_ must take its result even when that is
            // null. The pending sets and removals are already reflected in values_, so the queue
            // can go.
            db_ = store_file::rewrite(path_, db_, values_);
            pending_.clear();
            failing_ = false;
            return db_ != nullptr;
        }
        // Only the first failure in a row is logged: three failed commits and then a success give
        // two lines, this one and the recovery.
        if (!failing_) {
            log("STORE: write to %s failed (%s); changes kept in memory and retried", path_.c_str(), error.c_str());
        }
        failing_ = true;
        return false;
    }
    if (failing_) log("STORE: %s written again", path_.c_str());
    failing_ = false;
    pending_.clear();
    return true;
}

}  // namespace engine
