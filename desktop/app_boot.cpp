// Engine start-up shared by the game executable and the tests.
#include "desktop/app_boot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/base/log.h"
#include "engine/base/private_file.h"
#include "engine/res/file_utils.h"
#include "engine/scene/engine_context.h"
#include "engine/store/user_default.h"
#include "game/GameRandom.h"
#include "sns/GuestHead.h"

namespace runner {
namespace {

// Finds the asset folder and sets the engine up for one run with its paths and seed.
// findResourcesDir tries its sources in order and returns the first that is a directory, closed
// with a slash. bootEngine makes the data directory before it resets the engine, so a failure
// there leaves the engine's state alone, and it sets paths and seed after the reset.
bool isDirectory(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeDirectories(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i) {
        partial += path[i];
        if ((path[i] == '/' || i + 1 == path.size()) && partial != "/") {
            // New directories hold the player's files: 0700, as the XDG rules ask of new base directories.
            if (!engine::private_file::makeDirectory(partial)) return false;
        }
    }
    return isDirectory(path);
}

std::string withSlash(std::string path) {
    // An empty path stays empty; a slash would turn it into the root.
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

std::string executablePath(const char* argv0) {
    // The kernel's link names the running file whatever PATH or symlinks led to it.
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<size_t>(length));
    return argv0 ? argv0 : "";
}

std::string findResourcesDir(const std::string& explicitDir, const std::string& exePath) {
    if (!explicitDir.empty()) return isDirectory(explicitDir) ? withSlash(explicitDir) : "";
    const char* env = std::getenv("WALLHOPPERS_RESOURCES");
    if (env && isDirectory(env)) return withSlash(env);
    size_t slash = exePath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : exePath.substr(0, slash);
    // An installed copy: PREFIX/bin/wallhoppers reads PREFIX/share/wallhoppers, wherever PREFIX is.
    if (isDirectory(dir + "/../share/wallhoppers")) return withSlash(dir + "/../share/wallhoppers");
#ifdef WALLHOPPERS_RESOURCES_DIR
    if (isDirectory(WALLHOPPERS_RESOURCES_DIR)) return withSlash(WALLHOPPERS_RESOURCES_DIR);
#endif
    for (const char* candidate : {"/Resources", "/../Resources", "/../../Resources", "/../../../Resources"}) {
        if (isDirectory(dir + candidate)) return withSlash(dir + candidate);
    }
    return "";
}

bool makeDataDirectory(const std::string& dir) { return makeDirectories(withSlash(dir)); }

bool bootEngine(const std::string& resourcesDir, const std::string& dataDir, std::optional<uint64_t> seed) {
    std::string data = withSlash(dataDir);
    if (!makeDirectories(data)) {
        engine::log("RUNNER: cannot create the data directory %s: %s", data.c_str(), std::strerror(errno));
        return false;
    }
    // Every run starts from the engine's start-up state, whatever ran in this process before.
    engine::EngineContext::reset();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(resourcesDir);
    files->setWritablePath(data);
    engine::UserDefault::setStorePath(data + "UserDefault.sqlite");
    GameRandom::setSeedOverride(seed);
    if (seed) srand48(static_cast<long>(*seed));
    guesthead::reseed(seed);
    return true;
}

}  // namespace runner
