// Private files: created 0600, tightened when found open to others.
#include "engine/base/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::private_file {
namespace {

constexpr mode_t kOthers = S_IRWXG | S_IRWXO;

bool wanted(const struct stat& info, bool directory) {
    return (directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) && (info.st_mode & kOthers) != 0;
}

// By name, without opening: a file its owner made unreadable is tightened too, a fifo does not block.
bool tightenByName(const std::string& path, bool directory) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
    return !wanted(info, directory) || ::chmod(path.c_str(), info.st_mode & 07777 & ~kOthers) == 0;
}

}  // namespace

int open(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, 0600);
    // Through the descriptor, so the file checked is the file changed.
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && wanted(info, false)) ::fchmod(fd, info.st_mode & 07777 & ~kOthers);
    return fd;
}

std::FILE* fopen(const std::string& path, const char* mode) {
    if (mode[0] != 'w' && mode[0] != 'a') {
        errno = EINVAL;
        return nullptr;
    }
    int flags = (mode[0] == 'w' ? O_TRUNC : O_APPEND) | (std::strchr(mode, '+') ? O_RDWR : O_WRONLY);
    int fd = open(path, flags);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool tighten(const std::string& path) { return tightenByName(path, false); }

bool tightenDirectory(const std::string& path) { return tightenByName(path, true); }

bool makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace engine::private_file
