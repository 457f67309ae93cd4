// Where files come from: a resource root, ordered search paths, the writable directory, and a cache
// of names already resolved to full paths.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();
    // Tests: forget search paths and caches, root back to the current directory, default writable dir.
    static void reset();

    // The absolute directory that relative search paths resolve against (default: current directory).
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const { return root_; }

    // Relative paths become root/path, absolute ones are kept; each ends with '/'. A path already in
    // the list is not added twice. With no search path at all, names are looked up in the root.
    void addSearchPath(const std::string& path);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // Ends with '/'. Default: $XDG_DATA_HOME/wallhoppers/, else ~/.local/share/wallhoppers/ (created on
    // first use). setWritablePath creates the directory.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

    // An absolute name is returned if that file exists; otherwise the first search path holding the
    // name wins. "" when nothing matches (no log here: callers decide what a miss means).
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& path) const;

    // Empty and one log line "FILE: cannot read <name>" when the file is missing or unreadable.
    std::vector<unsigned char> getDataFromFile(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;
    // The same without logging, for callers that report the failure their own way.
    bool tryGetDataFromFile(const std::string& name, std::vector<unsigned char>& out) const;

    // Replaces fullPath atomically (temporary file, fsync, rename, fsync of the directory); false and one
    // log line on failure. The new file gets `mode` less the umask; without one, a file inside the
    // writable directory is made 0600 (the player's own data) and any other 0644.
    bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath, unsigned mode) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;
    // mkdir -p, new directories 0700 (they hold the player's files); true when the directory exists afterwards.
    bool createDirectory(const std::string& path) const;

    // The loaders (pictures, plists, fonts, sounds) call this on each file they open and each name they
    // cannot find: an "asset" trace event {"name": the name asked for, "path": the file, null when
    // none}, so that a run can list what it loaded.
    static void reportAsset(const std::string& name, const std::string& fullPath);

    // Resolved names are cached (hits only); call after adding or removing files that shadow others.
    void purgeCachedEntries();

    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }
    // "a/b/c.png" -> "a/b/"; "c.png" -> "".
    static std::string directoryOf(const std::string& path);

private:
    FileUtils();
    std::string resolve(const std::string& dir) const;
    bool isInWritablePath(const std::string& path) const;

    std::string root_;
    std::vector<std::string> searchPaths_;
    mutable std::string writablePath_;
    mutable bool writableCreated_ = false;
    mutable std::unordered_map<std::string, std::string> fullPathCache_;
    mutable std::mutex mutex_;
};

}  // namespace engine
