// The `wallhoppers` executable: parses the flags, finds the assets and the data directory, takes the
// directory's lock, sends the log to its file, and runs the game headless or in a window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/app_boot.h"
#include "desktop/data_dir.h"
#include "desktop/headless_run.h"
#include "desktop/hitbox_overlay.h"
#include "desktop/log_output.h"
#include "desktop/options.h"
#include "desktop/window_run.h"
#include "app/Settings.h"
#include "engine/base/log.h"
#include "engine/res/image.h"

int main(int argc, char** argv) {
    runner::Options options;
    std::string error;
    if (!runner::parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "wallhoppers: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(runner::usageText().c_str(), stdout);
        return 0;
    }
    if (!options.headless) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland)) {
            std::fprintf(stderr,
                         "wallhoppers: no display found; to run without a window: "
                         "%s --headless --frames 600 --events-file events.jsonl\n",
                         argv[0]);
            return 2;
        }
    }
    std::string resources = runner::findResourcesDir(options.resourcesDir, argv[0]);
    if (resources.empty()) {
        std::fprintf(stderr, "wallhoppers: cannot find the Resources folder (use --resources DIR)\n");
        return 2;
    }
    std::string dataDir, note;
    if (!runner::chooseDataDir(options.dataDir, &dataDir, &note, &error)) {
        std::fprintf(stderr, "wallhoppers: %s\n", error.c_str());
        return 2;
    }
    if (!options.screenshotFile.empty() && !runner::canWriteFile(options.screenshotFile, &error)) {
        std::fprintf(stderr, "wallhoppers: cannot write the screenshot %s: %s\n", options.screenshotFile.c_str(),
                     error.c_str());
        return 2;
    }
    // Window and headless runs alike: a frame too large to capture is refused before it is drawn
    // (the read-back alone would need gigabytes, and the picture could not be made anyway).
    if (!options.screenshotFile.empty() &&
        size_t(options.windowWidth) * size_t(options.windowHeight) > engine::Image::kMaxPixels) {
        std::fprintf(stderr,
                     "wallhoppers: --screenshot cannot capture a %dx%d frame (at most %zu pixels, as 8192x8192)\n",
                     options.windowWidth, options.windowHeight, engine::Image::kMaxPixels);
        return 2;
    }
    if (!runner::bootEngine(resources, dataDir, options.seed)) return 1;
    if (!options.leaderboardUrl.empty()) settings::setLeaderboardUrlOverride(options.leaderboardUrl);

    // Before anything is read or the log file is touched: a second copy leaves both alone. The
    // lock and the log output live to the very end of the process (static objects are destroyed
    // after main returns, worker threads may log until then).
    static runner::DataDirLock* lock = new runner::DataDirLock();
    switch (lock->acquire(dataDir, &error)) {
        case runner::DataDirLock::Result::InUse:
            std::fprintf(stderr, "wallhoppers: the data directory %s is in use by another copy of the game\n",
                         dataDir.c_str());
            return 1;
        case runner::DataDirLock::Result::Failed:
            std::fprintf(stderr, "wallhoppers: cannot lock the data directory (%s)\n", error.c_str());
            return 1;
        case runner::DataDirLock::Result::Locked:
        case runner::DataDirLock::Result::ReadOnly:
            break;
    }
    static runner::LogOutput* logOutput = new runner::LogOutput();
    logOutput->start(runner::isWritableDir(dataDir) ? dataDir : "", options.verbose);
    if (!note.empty()) engine::log("RUNNER: %s; the data directory is %s", note.c_str(), dataDir.c_str());

    if (options.hitboxes) runner::enableHitboxes();
    if (options.headless) return runner::runHeadless(options);
    return runner::runWindowed(options);
}
