// The `wallhoppers` executable: parses the flags, finds the assets and the data directory, and runs
// the game headless or in a window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/app_boot.h"
#include "desktop/headless_run.h"
#include "desktop/hitbox_overlay.h"
#include "desktop/options.h"
#include "desktop/window_run.h"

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
    std::string resources = runner::findResourcesDir(options.resourcesDir, argv[0]);
    if (resources.empty()) {
        std::fprintf(stderr, "wallhoppers: cannot find the Resources folder (use --resources DIR)\n");
        return 2;
    }
    std::string dataDir = options.dataDir.empty() ? runner::defaultDataDir() : options.dataDir;
    if (!runner::bootEngine(resources, dataDir, options.seed)) return 1;
    if (options.hitboxes) runner::enableHitboxes();

    if (options.headless) return runner::runHeadless(options);

    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        std::fprintf(stderr,
                     "wallhoppers: no display found; to run without a window: "
                     "%s --headless --frames 600 --events-file events.jsonl\n",
                     argv[0]);
        return 2;
    }
    return runner::runWindowed(options);
}
