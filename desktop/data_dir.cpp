// The data directory rules and the lock file.
#include "desktop/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/base/private_file.h"

namespace runner {
namespace {

// Picks the directory for the player's data, probes whether paths can be written, and holds a
// flock on a file in that directory. The chooser hands out directories ending in a slash, so a
// file name can be appended directly. acquire() sets the descriptor, the path and the locked flag
// together, and isStillHeld() later compares that descriptor with whatever the path names by then.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

bool chooseDataDir(const std::string& given, std::string* dir, std::string* note, std::string* error) {
    note->clear();
    if (!given.empty()) {
        *dir = withSlash(given);
        return true;
    }
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty value counts as unset and leaves no note. A relative one such as "data" sets the
    // note and falls through to HOME, so a note can accompany a true result.
    if (xdg && *xdg) {
        if (xdg[0] == '/') {
            *dir = withSlash(xdg) + "wallhoppers/";
            return true;
        }
        *note = std::string("XDG_DATA_HOME '") + xdg + "' is not an absolute path and is ignored";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        *dir = withSlash(home) + ".local/share/wallhoppers/";
        return true;
    }
    *error = std::string(home && *home ? "HOME '" + std::string(home) + "' is not an absolute path"
                                       : std::string("HOME is not set")) +
             ", so there is no default data directory (use --data-dir DIR)";
    return false;
}

bool canWriteFile(const std::string& path, std::string* why) {
    // Asked before the open, because O_CREAT makes a missing file and only one made by this probe
    // may be unlinked.
    bool existed = access(path.c_str(), F_OK) == 0;
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    close(fd);
    if (!existed) unlink(path.c_str());
    return true;
}

bool isWritableDir(const std::string& dir) {
    struct stat info;
    return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

DataDirLock::~DataDirLock() {
    // Closing the descriptor drops the lock; the file stays, so a lock is never lost to a race
    // between removing the file and another copy opening it.
    if (fd_ >= 0) close(fd_);
}

DataDirLock::Result DataDirLock::acquire(const std::string& dir, std::string* why) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    locked_ = false;
    std::string path = path_ = withSlash(dir) + kFileName;
    bool writable = isWritableDir(dir);
    // Without O_CREAT a missing lock file in a read-only directory just fails to open, which is
    // reported as ReadOnly, not Failed.
    fd_ = writable ? engine::private_file::open(path, O_RDWR) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (!writable) return Result::ReadOnly;
        *why = path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno.
        int error = errno;
        close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) return Result::InUse;
        *why = path + ": " + std::strerror(error);
        return Result::Failed;
    }
    locked_ = writable;
    return writable ? Result::Locked : Result::ReadOnly;
}

bool DataDirLock::isStillHeld() const {
    struct stat named, held;
    // Device and inode together identify a file. The open descriptor keeps the old inode in use,
    // so a new file at the same path cannot have the same pair.
    return fd_ >= 0 && stat(path_.c_str(), &named) == 0 && fstat(fd_, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

}  // namespace runner
