// Search-path resolution, the writable directory and whole-file reads and atomic writes.
#include "engine/res/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/log.h"
#include "engine/base/private_file.h"
#include "engine/base/trace.h"

namespace engine {
namespace {

// Stored directories end in a slash, so a name can be appended directly and a prefix test cannot
// match half a folder name.
std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// Falls back to a relative "./" when getcwd fails, for instance because the path does not fit the
// buffer.
std::string currentDirectory() {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer)) return withSlash(buffer);
    return "./";
}

// Only absolute values of the variables are accepted; an unset, empty or relative one falls
// through to the next choice. Nothing is created here.
std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return withSlash(xdg) + "wallhoppers/";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return withSlash(home) + ".local/share/wallhoppers/";
    return "/tmp/wallhoppers/";
}

// stat follows symbolic links, so a link to a file counts, while a directory does not.
bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

// Restores the state the constructor sets up. The writable directory is not made here; the cleared
// flag leaves that to the next getWritablePath().
void FileUtils::reset() {
    FileUtils* files = getInstance();
    std::lock_guard<std::mutex> lock(files->mutex_);
    files->root_ = currentDirectory();
    files->searchPaths_.clear();
    files->writablePath_ = defaultWritablePath();
    files->writableCreated_ = false;
    files->fullPathCache_.clear();
}

FileUtils::FileUtils() : root_(currentDirectory()), writablePath_(defaultWritablePath()) {}

// Keeps the slash so a file name can be appended: "fonts/a.fnt" gives "fonts/", and "a.fnt" gives
// an empty string.
std::string FileUtils::directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads root_ without locking, because its callers already hold mutex_ and a std::mutex must not
// be locked twice by one thread. The result is final: a later change of root does not move search
// paths already added.
std::string FileUtils::resolve(const std::string& dir) const {
    return withSlash(isAbsolutePath(dir) ? dir : root_ + dir);
}

// A relative directory is taken from the current directory, not from the previous root.
void FileUtils::setResourceRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = withSlash(isAbsolutePath(dir) ? dir : currentDirectory() + dir);
    fullPathCache_.clear();
}

void FileUtils::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string full = resolve(path);
    for (const auto& existing : searchPaths_) {
        if (existing == full) return;
    }
    searchPaths_.push_back(full);
    // The first path added switches lookups from root_ to the list, so names already found under
    // root_ must be resolved again.
    fullPathCache_.clear();
}

// The given order is the search order; a repeated path keeps its first place.
void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (const auto& path : paths) {
        std::string full = resolve(path);
        bool seen = false;
        for (const auto& existing : searchPaths_) seen = seen || existing == full;
        if (!seen) searchPaths_.push_back(full);
    }
    fullPathCache_.clear();
}

// The flag is claimed under the lock so that one call makes the directory, and the disk work then
// runs with the mutex released.
std::string FileUtils::getWritablePath() const {
    std::string path;
    bool create = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path = writablePath_;
        create = !writableCreated_;
        writableCreated_ = true;
    }
    if (create) createDirectory(path);
    return path;
}

// Creates the directory at once instead of on first use. The path is adopted even if that fails,
// and the set flag keeps getWritablePath() from trying again.
void FileUtils::setWritablePath(const std::string& dir) {
    std::string path = withSlash(isAbsolutePath(dir) ? dir : currentDirectory() + dir);
    if (!createDirectory(path)) log("FILE: cannot create writable directory %s", path.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = path;
    writableCreated_ = true;
    fullPathCache_.clear();
}

// Returns an empty string when nothing is found. Absolute names skip both the search paths and the
// cache.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (isAbsolutePath(name)) return isRegularFile(name) ? name : "";

    std::lock_guard<std::mutex> lock(mutex_);
    // A hit is returned without another look at the disk, so whatever changes files or paths has
    // to clear the cache.
    auto cached = fullPathCache_.find(name);
    if (cached != fullPathCache_.end()) return cached->second;
    // Misses are not cached: files appear in the writable directory while the game runs.
    if (searchPaths_.empty()) {
        // The root itself is searched only while the list is empty; once paths are set, it takes
        // part only if it was added as one.
        std::string candidate = root_ + name;
        if (!isRegularFile(candidate)) return "";
        fullPathCache_[name] = candidate;
        return candidate;
    }
    // The first directory holding the file wins: with "/a/" before "/b/", a name present in both
    // resolves to the one in "/a/".
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) {
            fullPathCache_[name] = candidate;
            return candidate;
        }
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

// Relative paths are taken from the root alone; the search paths play no part.
bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::string full = isAbsolutePath(path) ? path : root_ + path;
    struct stat info;
    return ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An empty fullPath means the asset was not found and is emitted as a null path. The early return
// avoids building fields nobody receives.
void FileUtils::reportAsset(const std::string& name, const std::string& fullPath) {
    if (!trace::hasListeners()) return;
    trace::emit("asset", trace::Fields().add("name", name).add("path", fullPath.empty() ? nullptr : fullPath.c_str()));
}

// On false, out is empty, whether the file was not found, could not be opened or failed midway. An
// empty file returns true, which is how a caller tells the two apart.
bool FileUtils::tryGetDataFromFile(const std::string& name, std::vector<unsigned char>& out) const {
    out.clear();
    std::string full = fullPathForFilename(name);
    std::FILE* file = full.empty() ? nullptr : std::fopen(full.c_str(), "rb");
    if (!file) return false;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.insert(out.end(), buffer, buffer + got);
    // fread returns 0 both at the end of the file and on an error; only ferror separates them.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) out.clear();
    return !failed;
}

// The caller gets an empty vector both for an empty file and for a failure; tryGetDataFromFile()
// tells which.
std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) const {
    std::vector<unsigned char> data;
    if (!tryGetDataFromFile(name, data)) log("FILE: cannot read %s", name.c_str());
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::vector<unsigned char> data = getDataFromFile(name);
    return std::string(data.begin(), data.end());
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) const {
    // The player's files are theirs alone; a file the user named elsewhere (a screenshot) gets the usual mode.
    return writeDataToFile(data, fullPath, isInWritablePath(fullPath) ? 0600 : 0644);
}

// The data goes to a temporary file beside the target, is synced and is then renamed over it, so a
// reader finds either the old content or the complete new one. A failure on the way leaves the old
// file in place.
bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath,
                                unsigned mode) const {
    std::string temp = fullPath + ".tmp";
    auto fail = [&](int fd) {
        // Saved first, because close and unlink can overwrite errno before it is logged.
        int error = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        log("FILE: cannot write %s: %s", fullPath.c_str(), std::strerror(error));
        return false;
    };
    // A temporary file left by an earlier run may carry other permissions: start from a new one.
    ::unlink(temp.c_str());
    // O_EXCL makes the open fail if something has taken the name since the unlink, so the mode,
    // less the umask, always applies to a new file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0) return fail(-1);
    size_t done = 0;
    while (done < data.size()) {
        // write may take less than asked: if 4 of 10 bytes go through, the next round starts at
        // byte 4. Empty data skips the loop and produces an empty file.
        ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return fail(fd);
        done += size_t(wrote);
    }
    // Must come before the rename; otherwise a crash could leave the final name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) return fail(fd);
    // Passes -1 because the descriptor must not be closed a second time, even when close reports
    // an error.
    if (::close(fd) != 0) return fail(-1);
    if (::rename(temp.c_str(), fullPath.c_str()) != 0) return fail(-1);
    // The rename itself is durable only once the directory is: a later write must not reach the disk
    // before it (best effort; some file systems cannot sync a directory).
    std::string dir = directoryOf(fullPath);
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Taken only for the cache, so lookups on other threads do not wait for the disk work above.
    std::lock_guard<std::mutex> lock(mutex_);
    fullPathCache_.clear();  // the new file may shadow one found before
    return true;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeDataToFile(std::vector<unsigned char>(text.begin(), text.end()), fullPath);
}

// Returns false if the file was not there. The cache is cleared in that case too, since it may
// still hold the vanished path.
bool FileUtils::removeFile(const std::string& fullPath) const {
    bool ok = ::unlink(fullPath.c_str()) == 0;
    std::lock_guard<std::mutex> lock(mutex_);
    fullPathCache_.clear();
    return ok;
}

// Makes each parent in turn: "/a/b" tries "/a", then "/a/b", skipping the empty piece before the
// first slash. Single results are ignored, as a parent may already exist; the stat at the end
// decides.
bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::string partial;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty()) private_file::makeDirectory(partial);
        start = slash + 1;
    }
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The trailing slash of writablePath_ matters here: with "/d/save/" as the writable path,
// "/d/save2/x" does not match. A relative path is completed from the current directory, as open()
// would do.
bool FileUtils::isInWritablePath(const std::string& path) const {
    std::string full = isAbsolutePath(path) ? path : currentDirectory() + path;
    std::lock_guard<std::mutex> lock(mutex_);
    return full.compare(0, writablePath_.size(), writablePath_) == 0;
}

// For files changed by other means than this class, whose own writes and removals clear the cache
// themselves.
void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(mutex_);
    fullPathCache_.clear();
}

}  // namespace engine
