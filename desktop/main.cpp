// The `wallhoppers` executable: parses the flags, finds the assets and the data directory, takes the
// directory's lock, sends the log to its file, and runs the game headless or in a window. Any
// exception that would escape, on any thread, ends the run with one line and exit status 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/app_boot.h"
#include "desktop/bot.h"
#include "desktop/data_dir.h"
#include "desktop/data_dir_watch.h"
#include "desktop/headless_run.h"
#include "desktop/hitbox_overlay.h"
#include "desktop/log_output.h"
#include "desktop/options.h"
#include "desktop/replay_session.h"
#include "desktop/run_log.h"
#include "desktop/unexpected_error.h"
#include "desktop/window_run.h"
#include "app/Settings.h"
#include "engine/base/log.h"
#include "engine/base/private_file.h"
#include "net/CHttpClient.h"
#include "engine/res/image.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"

namespace {

// A mkdtemp pattern in the temporary directory; one that does not exist makes mkdtemp fail, in one line.
std::string scratchPattern(const char* name) {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    if (error) {
        const char* tmpdir = std::getenv("TMPDIR");
        dir = tmpdir && *tmpdir ? tmpdir : "/tmp";
    }
    return (dir / name).string();
}

// --bot: every round on a scratch data directory unless one is given, so the player's bests stay theirs.
int runBot(const runner::Options& options, const std::string& resources) {
    std::string dir = options.dataDir;
    std::string scratch;
    if (dir.empty()) {
        std::string pattern = scratchPattern("wallhoppers-bot-XXXXXX");
        if (!mkdtemp(pattern.data())) {
            const char* why = std::strerror(errno);
            std::fprintf(stderr, "wallhoppers: cannot make a data directory for the bot in %s: %s\n",
                         std::filesystem::path(pattern).parent_path().c_str(), why);
            return 1;
        }
        dir = scratch = pattern;
    }
    runner::BotOptions bot;
    bot.firstSeed = options.seed.value_or(1);
    bot.seeds = options.botSeeds;
    bot.recordDir = options.botRecordDir;
    std::error_code made;
    if (!bot.recordDir.empty() && !std::filesystem::create_directories(bot.recordDir, made) && made) {
        std::fprintf(stderr, "wallhoppers: cannot make the directory %s for the bot's replays: %s\n",
                     bot.recordDir.c_str(), made.message().c_str());
        return 1;
    }
    // Every round launches the game, which logs as a launch does; the bot's output is its CSV and summary.
    engine::setLogToStderr(false);
    std::vector<runner::BotRound> rounds = runner::playBotRounds(bot, resources, dir);
    std::printf("%s\n", runner::botCsvHeader().c_str());
    int exitCode = 0;
    for (const auto& round : rounds) {
        std::printf("%s\n", runner::botCsvLine(round).c_str());
        if (!bot.recordDir.empty() && round.replay.empty()) exitCode = 1;
    }
    std::fputs(runner::botSummary(rounds).c_str(), stderr);
    if (!scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return exitCode;
}

// A data directory of the run's own, removed however the run ends.
struct ScratchDir {
    std::string path;
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// Headless runs and replays without --data-dir: the player's save is neither read nor changed. A
// fresh directory (0700, as mkdtemp makes it) holds this run's store, log and lock, said in one line.
bool useScratchDir(ScratchDir* scratch, std::string* dataDir) {
    std::string pattern = scratchPattern("wallhoppers-run-XXXXXX");
    if (!mkdtemp(pattern.data())) {
        const char* why = std::strerror(errno);
        std::fprintf(stderr, "wallhoppers: cannot make a data directory for this run in %s: %s\n",
                     std::filesystem::path(pattern).parent_path().c_str(), why);
        return false;
    }
    scratch->path = *dataDir = pattern;
    std::fprintf(stderr,
                 "wallhoppers: no --data-dir, so this run uses a fresh data directory, removed at its end: %s\n",
                 pattern.c_str());
    return true;
}

// The executable's own path, so that the hint can be pasted anywhere (argv[0] is relative to where
// the game was started, as scripts/run starts it).
std::string executablePath(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && self.is_absolute()) return self.string();
    std::filesystem::path given = std::filesystem::absolute(argv0, error);
    return error ? std::string(argv0) : given.lexically_normal().string();
}

int run(int argc, char** argv) {
    runner::setRunStage("reading the flags");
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
    if (options.bot) {
        runner::setRunStage("playing bot rounds");
        std::string resources = runner::findResourcesDir(options.resourcesDir, runner::executablePath(argv[0]));
        if (resources.empty()) {
            std::fprintf(stderr, "wallhoppers: cannot find the Resources folder (use --resources DIR)\n");
            return 2;
        }
        return runBot(options, resources);
    }
    if (!options.headless) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland)) {
            std::fprintf(stderr,
                         "wallhoppers: no display found; to run without a window: "
                         "%s --headless --frames 600 --events-file events.jsonl\n",
                         executablePath(argv[0]).c_str());
            return 2;
        }
    }
    std::string resources = runner::findResourcesDir(options.resourcesDir, runner::executablePath(argv[0]));
    if (resources.empty()) {
        std::fprintf(stderr, "wallhoppers: cannot find the Resources folder (use --resources DIR)\n");
        return 2;
    }
    runner::Replay replay;
    ScratchDir scratchDir;
    if (!options.replayFile.empty()) {
        runner::setRunStage("reading the replay");
        if (!runner::loadReplay(options.replayFile, &replay, &error) ||
            !runner::applyReplayOptions(replay, &options, &error)) {
            std::fprintf(stderr, "wallhoppers: cannot replay %s: %s\n", options.replayFile.c_str(), error.c_str());
            return 2;
        }
    }
    // Refused before anything is made.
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
    // Before the data directory is chosen: the window plays the player's own game, tools never do.
    const char* whose = options.dataDir.empty() ? "the player's own" : "given with --data-dir";
    if ((options.headless || !options.replayFile.empty()) && options.dataDir.empty()) {
        if (!useScratchDir(&scratchDir, &options.dataDir)) return 1;
        whose = "a fresh one for this run";
    }
    // Declared after the scratch directory, so that it stops watching before that is removed.
    std::unique_ptr<runner::DataDirWatch> watch;
    auto finish = [&](int code) {
        // The run has saved and delivered what it waited for: later hand-overs are dropped, with a line.
        engine::Director::getMainThreadQueue().close();
        if (watch) runner::logQuit(code);
        return code;
    };
    runner::setRunStage("starting the game");
    if (!options.recordFile.empty() && !options.seed) options.seed = runner::freshSeed();
    std::string dataDir, note;
    if (!runner::chooseDataDir(options.dataDir, &dataDir, &note, &error)) {
        std::fprintf(stderr, "wallhoppers: %s\n", error.c_str());
        return finish(2);
    }
    if (!runner::bootEngine(resources, dataDir, options.seed)) return finish(1);
    // The default directory is the game's own and holds only the player's files: no one else may look
    // in. A directory named with --data-dir is the user's to share as they like; its files are 0600.
    if (options.dataDir.empty()) engine::private_file::tightenDirectory(dataDir);
    if (!options.leaderboardUrl.empty()) settings::setLeaderboardUrlOverride(options.leaderboardUrl);

    // Before anything is read or the log file is touched: a second copy leaves both alone. The
    // lock and the log output live to the very end of the process (static objects are destroyed
    // after main returns, worker threads may log until then).
    static runner::DataDirLock* lock = new runner::DataDirLock();
    switch (lock->acquire(dataDir, &error)) {
        case runner::DataDirLock::Result::InUse:
            std::fprintf(stderr, "wallhoppers: the data directory %s is in use by another copy of the game\n",
                         dataDir.c_str());
            return finish(1);
        case runner::DataDirLock::Result::Failed:
            std::fprintf(stderr, "wallhoppers: cannot lock the data directory (%s)\n", error.c_str());
            return finish(1);
        case runner::DataDirLock::Result::Locked:
        case runner::DataDirLock::Result::ReadOnly:
            break;
    }
    // The cookie jar is opened (and made private) only by a leaderboard request; a launch that sends
    // none must not leave an older build's readable jar as it was.
    engine::private_file::tighten(dataDir + CHttpClient::kCookieFileName);
    static runner::LogOutput* logOutput = new runner::LogOutput();
    bool writable = runner::isWritableDir(dataDir);
    logOutput->start(writable ? dataDir : "", options.verbose);
    if (!writable) {
        engine::log(
            "RUNNER: the log cannot be written in %s (the directory is read-only); warnings still reach "
            "the console, --verbose shows every line",
            dataDir.c_str());
    }
    if (!note.empty()) engine::log("RUNNER: %s; the data directory is %s", note.c_str(), dataDir.c_str());
    engine::log("runner: the assets are read from %s", resources.c_str());
    runner::logStarted(options.headless ? "headless" : "window", dataDir, whose);
    watch.reset(new runner::DataDirWatch(dataDir, lock, logOutput));

    if (options.hitboxes) runner::enableHitboxes();
    if (!options.replayFile.empty()) runner::applyReplayStore(replay);
    const runner::Replay* playing = options.replayFile.empty() ? nullptr : &replay;
    runner::setRunStage("running the game");
    if (options.headless) return finish(runner::runHeadless(options, playing));
    return finish(runner::runWindowed(options, playing));
}

}  // namespace

int main(int argc, char** argv) {
    runner::reportUnexpectedOnTerminate();
    return runner::runReportingUnexpected([&] { return run(argc, argv); });
}
