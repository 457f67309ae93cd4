// The data directory's watch: the cheap check, and the repair when the directory went away.
#include "desktop/data_dir_watch.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "desktop/app_boot.h"
#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/store/user_default.h"
#include "platform/Analytics.h"
#include "platform/FileAnalytics.h"

namespace runner {
namespace {

// Notices that the lock file's path no longer names the file this run locked, then either rebuilds
// the directory or stops using it. The store's before-write hook and the frame loop's timer both
// lead to check(), which holds the mutex while repair() runs. A successful repair leaves the state
// at Watching, so a later removal is repaired too; giveUp() moves it to Yielded or Lost, and no
// path leads back. The active pointer is how the frame loop finds the watch, from its constructor
// to its destructor.
std::atomic<DataDirWatch*> active{nullptr};

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

void moveAnalytics(const std::string& dir) {
    // With no SDK set, or one of another type, the cast gives null and nothing is moved.
    if (auto* file = dynamic_cast<FileAnalytics*>(AnalyticsSdk::getInstance()))
        file->moveTo(dir + FileAnalytics::kFileName);
}

}  // namespace

DataDirWatch::DataDirWatch(const std::string& dir, DataDirLock* lock, LogOutput* log)
    : dir_(withSlash(dir)), lock_(lock), log_(log) {
    active.store(this);
    engine::UserDefault::setBeforeWrite([this] { check(); });
}

DataDirWatch::~DataDirWatch() {
    // Both ways into check() are cut before the mutex is taken; taking it then waits for a check
    // that already holds it, so the scratch directory is not removed halfway through giveUp().
    engine::UserDefault::setBeforeWrite(nullptr);
    active.store(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ignored;
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ignored);
}

void DataDirWatch::check() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A read-only directory has nothing to protect; a directory given up stays given up.
    if (state_ != State::Watching || !lock_->holdsLock() || lock_->isStillHeld()) return;
    repair();
}

void DataDirWatch::repair() {
    const char* dir = dir_.c_str();
    // The directory has to exist first, because acquire() creates the lock file inside it.
    if (!makeDataDirectory(dir_)) {
        giveUp(State::Lost, std::string("RUNNER: the data directory ") + dir +
                                " was removed while the game ran and cannot be made again; the settings are kept in "
                                "memory only and are lost when the game ends");
        return;
    }
    std::string why;
    switch (lock_->acquire(dir_, &why)) {
        case DataDirLock::Result::Locked: {
            log_->reopen();
            moveAnalytics(dir_);
            engine::UserDefault* store = engine::UserDefault::getInstance();
            // A failed rewrite does not give the directory up: the new lock is held, so the watch
            // goes on.
            bool written = store->rewriteFromMemory();
            if (written) {
                engine::log(
                    "RUNNER: the data directory %s was removed while the game ran; made it again, locked it again "
                    "and wrote the %zu settings from memory",
                    dir, store->valueCount());
            } else {
                engine::log(
                    "RUNNER: the data directory %s was removed while the game ran; made it again and locked it "
                    "again, but the settings could not be written there and stay in memory",
                    dir);
            }
            return;
        }
        case DataDirLock::Result::InUse:
            giveUp(State::Yielded, std::string("RUNNER: the data directory ") + dir +
                                       " was removed while the game ran, and another copy of the game now uses it; "
                                       "this copy keeps its settings in memory and writes nothing there");
            return;
        case DataDirLock::Result::ReadOnly:
            // acquire() fills in a reason only for Failed, so the message below needs one from
            // here.
            why = "it cannot be written";
            break;
        case DataDirLock::Result::Failed:
            break;
    }
    giveUp(State::Lost, std::string("RUNNER: the data directory ") + dir +
                            " was removed while the game ran and cannot be locked again (" + why +
                            "); the settings are kept in memory only and are lost when the game ends");
}

// Nothing more is written in the directory: the store keeps its values in memory, the log goes to
// the console, and the files the game writes by name (analytics, the leaderboard cache, cookies)
// go to a private scratch directory, removed at the end.
void DataDirWatch::giveUp(State state, const std::string& line) {
    // Set first, so that each later check() returns early.
    state_ = state;
    engine::UserDefault::getInstance()->keepInMemory();
    log_->stopFile();
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "wallhoppers-kept-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name. If it fails,
    // scratch_ stays empty and the destructor has nothing to remove.
    if (!error && mkdtemp(pattern.data())) {
        scratch_ = withSlash(pattern);
        engine::FileUtils::getInstance()->setWritablePath(scratch_);
        moveAnalytics(scratch_);
    }
    engine::log("%s", line.c_str());
}

void checkDataDirEverySecond() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;  // the frame loop's thread only
    DataDirWatch* watch = active.load();
    if (!watch) return;
    Clock::time_point now = Clock::now();
    // Measured from the last check that ran, not the last call: after one at 10.0 s, a call at
    // 10.9 s returns here and one at 11.0 s checks. Headless steps can run faster than real time,
    // so counting frames would not give this spacing.
    if (now - last < std::chrono::seconds(1)) return;
    last = now;
    watch->check();
}

}  // namespace runner
