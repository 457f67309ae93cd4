// Where the player's data lives on the desktop, and the lock that keeps two copies of the game
// from writing over each other's results there.
#pragma once

#include <string>

namespace runner {

// The data directory: --data-dir when given, else $XDG_DATA_HOME/wallhoppers/ when that is an
// absolute path (a relative one is ignored, as the XDG rules say, with a note), else
// $HOME/.local/share/wallhoppers/ when HOME is an absolute path. False with a one-line reason when
// none of these gives a directory. `note` is set when a setting was passed over.
bool chooseDataDir(const std::string& given, std::string* dir, std::string* note, std::string* error);

// True when the file can be written: an existing file is opened for appending, a missing one is
// created and removed again. Otherwise false with the reason.
bool canWriteFile(const std::string& path, std::string* why);

// True when files can be created in the directory (it exists and is writable by this process).
bool isWritableDir(const std::string& dir);

// An exclusive lock on "wallhoppers.lock" in the data directory, held until destroyed (or the
// process ends, whichever way). In a directory nothing can be written to there is nothing to
// protect, and the lock is taken on an existing lock file only.
class DataDirLock {
public:
    enum class Result { Locked, InUse, ReadOnly, Failed };
    static constexpr const char* kFileName = "wallhoppers.lock";

    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // `why` says what failed for Failed. A lock held before (on a file since removed) is let go first.
    Result acquire(const std::string& dir, std::string* why);

    // True while a lock is held and the lock file's path still names the file locked here: false
    // once the directory or the file was removed or replaced. One stat.
    bool isStillHeld() const;
    bool holdsLock() const { return fd_ >= 0 && locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;  // an exclusive lock (not a read-only directory's file)
    std::string path_;
};

}  // namespace runner
