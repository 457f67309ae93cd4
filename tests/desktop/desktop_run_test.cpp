// The desktop executable as a player meets it, through real processes: one copy per data
// directory, a read-only directory, the log file and the console, the rules that pick the data
// directory, and flags that are refused before the first frame.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "desktop/data_dir.h"
#include "desktop/log_output.h"
#include "engine/store/user_default.h"
#include "game_process.h"
#include "store/ConfigureReader.h"

namespace desktop_test {
namespace {

GameProcess game(const TempDir& dir, std::vector<std::string> args) {
    GameProcess process;
    process.outputDir = dir.path();
    process.args = {"--headless", "--resources", WALLHOPPERS_RESOURCES_DIR, "--mute", "--seed", "3"};
    process.args.insert(process.args.end(), args.begin(), args.end());
    return process;
}

std::string encoded(const std::string& text) {
    return ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

TEST(DataDirectory, ASecondCopyOnTheSameDirectorySaysSoAndLeavesItAlone) {
    TempDir dir;
    std::string data = dir.file("data");
    // The first copy runs until it is told to stop, as a player's window does.
    GameProcess first = game(dir, {"--data-dir", data, "--events-file", dir.file("first.jsonl")});
    pid_t firstPid = first.start();
    ASSERT_GT(firstPid, 0);
    // A failed check below must not leave it running.
    struct StopOnExit {
        pid_t pid;
        ~StopOnExit() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) GameProcess::wait(pid);
        }
    } stopOnExit{firstPid};
    // Its steps are running, so it ends on SIGTERM by saving however slowly it started: an event
    // of a step after the start-up (step 0) is recorded.
    auto stepping = [&] {
        for (const std::string& line : lines(readFile(dir.file("first.jsonl")))) {
            if (line.rfind("{\"frame\":", 0) == 0 && line.rfind("{\"frame\":0,", 0) != 0) return true;
        }
        return false;
    };
    for (int i = 0; i < 3000 && !stepping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(stepping()) << "the first copy never ran a step";
    ASSERT_TRUE(lockIsHeld(data + "/wallhoppers.lock")) << "the first copy does not hold the lock";
    std::string logBefore = readFile(data + "/wallhoppers.log");

    TempDir secondOut;
    GameProcess second = game(secondOut, {"--data-dir", data, "--frames", "30"});
    EXPECT_EQ(second.run(), 1);
    std::vector<std::string> said = lines(second.stderrText());
    ASSERT_EQ(said.size(), 1u) << second.stderrText();
    EXPECT_NE(said[0].find("is in use by another copy of the game"), std::string::npos) << said[0];
    EXPECT_EQ(readFile(data + "/wallhoppers.log").substr(0, logBefore.size()), logBefore)
        << "the second copy touched the first one's log";

    // A run with its own directory is not held up.
    TempDir otherOut;
    GameProcess other = game(otherOut, {"--data-dir", otherOut.file("data"), "--frames", "30"});
    EXPECT_EQ(other.run(), 0) << other.stderrText();

    kill(firstPid, SIGTERM);
    EXPECT_EQ(GameProcess::wait(firstPid), 0) << "the first copy saves and ends on SIGTERM";
    stopOnExit.pid = 0;
    GameProcess third = game(secondOut, {"--data-dir", data, "--frames", "30"});
    EXPECT_EQ(third.run(), 0) << "the lock goes with the copy that held it: " << third.stderrText();
}

TEST(DataDirectory, AReadOnlyDirectoryIsReadAndTheGameSaysOnceThatNothingWillBeSaved) {
    TempDir dir;
    std::string data = dir.file("data");
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath(data + "/UserDefault.sqlite");
    ConfigureReader::setIntForKey(500, "bestCoin1");
    engine::UserDefault::reset();
    engine::UserDefault::setStorePath("");
    // The files are private: they must be the player's, who runs the game below.
    if (getuid() == 0) {
        for (const auto& entry : std::filesystem::directory_iterator(data))
            ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
        ASSERT_EQ(chown(data.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(data.c_str(), 0555), 0);

    // Run as a user who cannot write there (the test may run as root, who can).
    GameProcess run = game(dir, {"--data-dir", data, "--frames", "60", "--events-file", dir.file("events.jsonl")});
    run.asNobody = true;
    ASSERT_EQ(run.run(), 0) << run.stderrText();
    std::string said = run.stderrText();
    size_t first = said.find("nothing will be saved");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("nothing will be saved", first + 1), std::string::npos) << "said more than once:\n" << said;

    // On the way out the game writes the best it holds: the stored 500, not a default 0.
    std::string events = readFile(dir.file("events.jsonl"));
    std::string bestWrite = "\"key\":\"" + encoded("bestCoin1") + "\",\"value\":\"" + encoded("500") + "\"";
    EXPECT_NE(events.find(bestWrite), std::string::npos) << events;
    struct stat info;
    EXPECT_NE(stat((data + "/wallhoppers.log").c_str(), &info), 0) << "no log file in a read-only directory";
    // ... and the game says so, once.
    const std::string noLog = "RUNNER: the log cannot be written in " + data + "/ (the directory is read-only)";
    size_t noLogAt = said.find(noLog);
    ASSERT_NE(noLogAt, std::string::npos) << said;
    EXPECT_EQ(said.find(noLog, noLogAt + 1), std::string::npos) << said;
}

TEST(LogOutput, TheConsoleGetsWarningsTheFileEverythingAndVerboseEverything) {
    TempDir dir;
    std::string data = dir.file("data");
    GameProcess quiet = game(dir, {"--data-dir", data, "--frames", "30", "--events-file", dir.file("events.jsonl")});
    ASSERT_EQ(quiet.run(), 0);
    EXPECT_EQ(quiet.stderrText(), "") << "a start without trouble prints nothing";
    std::string log = readFile(data + "/wallhoppers.log");
    EXPECT_NE(log.find("no report server is configured"), std::string::npos) << log;
    // What a person reads first and last: the start, with the directory and the backends; the save; the end.
    for (const std::string& expected :
         {"started (headless): data directory " + data + "/ (given with --data-dir)",
          std::string("Renderer: none (headless); audio: none"), "Saved at the end of the run: 4 settings in " + data,
          std::string("quits (exit status 0)")})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    EXPECT_NE(readFile(dir.file("events.jsonl")).find("no report server is configured"), std::string::npos)
        << "the events file still records every log line";

    GameProcess verbose = game(dir, {"--data-dir", data, "--frames", "30", "--verbose"});
    ASSERT_EQ(verbose.run(), 0);
    EXPECT_NE(verbose.stderrText().find("no report server is configured"), std::string::npos);
    EXPECT_EQ(readFile(data + "/wallhoppers.log.1"), log) << "the last run's log is kept as .1";

    // A warning reaches the console: a store file that is not a database is moved aside.
    ASSERT_EQ(mkdir(dir.file("broken").c_str(), 0755), 0);
    FILE* junk = std::fopen(dir.file("broken/UserDefault.sqlite").c_str(), "w");
    ASSERT_NE(junk, nullptr);
    std::fputs("this is not a database, not at all, and long enough to be looked at by SQLite", junk);
    std::fclose(junk);
    GameProcess third = game(dir, {"--data-dir", dir.file("broken"), "--frames", "30"});
    ASSERT_EQ(third.run(), 0);
    EXPECT_NE(third.stderrText().find("STORE: "), std::string::npos) << third.stderrText();
    EXPECT_EQ(third.stderrText().find("device report"), std::string::npos) << third.stderrText();
}

TEST(LogOutput, WarningsAreTheTaggedLinesOfTheEngineAndTheAssertions) {
    struct Case {
        const char* line;
        bool warning;
    } cases[] = {{"STORE: cannot open x (disk I/O error); settings kept in memory only", true},
                 {"AUDIO: no audio device (none); running silent", true},
                 {"GL2: something", true},
                 {"Assert failed: fabs(vx2) > 0.00001f (Classes/ConfigureReader)", true},
                 {"imei=&ptcode=20181107KPZA&phoneType=2&clcode=1002", false},
                 {"ZunoHelper: device report request finished (code 0)", false},
                 {"ERROR BUFFER:no HTTP transport in this build", false},
                 {": empty tag", false},
                 {"STORE:no space after the tag", false}};
    for (const Case& c : cases) EXPECT_EQ(runner::LogOutput::isWarning(c.line), c.warning) << c.line;
}

// The rules that pick the window's data directory (headless runs never use them: they run on a
// fresh directory unless one is given).
TEST(DataDirectory, TheDefaultFollowsTheStatedRulesAndNeverGuessesSilently) {
    struct Case {
        const char* what;
        std::optional<std::string> xdg, home;
        std::string dataDir;  // "" when there is none
        const char* says;     // the note or the error, "" for nothing
    } cases[] = {
        {"absolute XDG_DATA_HOME", std::string("/x/data"), std::string("/h"), "/x/data/wallhoppers/", ""},
        {"relative XDG_DATA_HOME is ignored", std::string("relative/data"), std::string("/h"),
         "/h/.local/share/wallhoppers/", "XDG_DATA_HOME 'relative/data' is not an absolute path and is ignored"},
        {"an empty XDG_DATA_HOME is unset", std::string(""), std::string("/h/"), "/h/.local/share/wallhoppers/", ""},
        {"no XDG_DATA_HOME", std::nullopt, std::string("/h"), "/h/.local/share/wallhoppers/", ""},
        {"no HOME either", std::nullopt, std::nullopt, "", "HOME is not set"},
        {"a relative HOME", std::nullopt, std::string("somewhere"), "", "HOME 'somewhere' is not an absolute path"},
    };
    auto setOrUnset = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    };
    std::optional<std::string> savedXdg, savedHome;
    if (const char* v = getenv("XDG_DATA_HOME")) savedXdg = v;
    if (const char* v = getenv("HOME")) savedHome = v;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setOrUnset("XDG_DATA_HOME", c.xdg);
        setOrUnset("HOME", c.home);
        std::string dir, note, error;
        bool chosen = runner::chooseDataDir("", &dir, &note, &error);
        EXPECT_EQ(chosen, !c.dataDir.empty()) << error;
        if (chosen) {
            EXPECT_EQ(dir, c.dataDir);
            EXPECT_EQ(note, c.says);
        } else {
            EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
            EXPECT_NE(error.find("use --data-dir DIR"), std::string::npos) << error;
        }
    }
    setOrUnset("XDG_DATA_HOME", savedXdg);
    setOrUnset("HOME", savedHome);
    std::string dir, note, error;
    ASSERT_TRUE(runner::chooseDataDir("given", &dir, &note, &error));
    EXPECT_EQ(dir, "given/");

    TempDir out;
    GameProcess empty = game(out, {"--data-dir", ""});
    EXPECT_EQ(empty.run(), 2);
    EXPECT_NE(empty.stderrText().find("--data-dir wants a directory"), std::string::npos) << empty.stderrText();
}

// A headless run without --data-dir: neither HOME nor XDG_DATA_HOME matter, the run says in one line
// where it runs, logs there, and removes it at the end.
TEST(DataDirectory, AHeadlessRunWithoutOneUsesAFreshDirectoryAndSaysSo) {
    TempDir out;
    GameProcess run = game(out, {"--frames", "30", "--verbose"});
    run.env["HOME"] = std::nullopt;
    run.env["XDG_DATA_HOME"] = std::nullopt;
    ASSERT_EQ(run.run(), 0) << run.stderrText();
    std::vector<std::string> said = lines(run.stderrText());
    ASSERT_FALSE(said.empty());
    const std::string notice =
        "wallhoppers: no --data-dir, so this run uses a fresh data directory, removed at its end: ";
    ASSERT_EQ(said[0].rfind(notice, 0), 0u) << said[0];
    std::string used = said[0].substr(notice.size());
    EXPECT_FALSE(std::filesystem::exists(used)) << used;
    // --verbose shows the log's lines: the run logged in that directory, from start to quit.
    std::string verbose = run.stderrText();
    EXPECT_NE(verbose.find("started (headless): data directory " + used + "/ (a fresh one for this run)"),
              std::string::npos)
        << verbose;
    EXPECT_NE(verbose.find("Saved at the end of the run: "), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("quits (exit status 0)"), std::string::npos) << verbose;
}

// Started by a relative path (as scripts/run starts it) on a machine without a display: the hint's
// command works from anywhere.
TEST(NoDisplay, TheHintNamesTheExecutableByItsAbsolutePath) {
    TempDir out;
    std::filesystem::path exe = WALLHOPPERS_EXE;
    std::string command = "cd " + exe.parent_path().parent_path().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                          exe.parent_path().filename().string() + "/" + exe.filename().string() + " 2>" +
                          out.file("err.txt");
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string said = readFile(out.file("err.txt"));
    const std::string hint = "to run without a window: ";
    size_t at = said.find(hint);
    ASSERT_NE(at, std::string::npos) << said;
    std::string shown = said.substr(at + hint.size(), said.find(' ', at + hint.size()) - at - hint.size());
    EXPECT_EQ(shown, std::filesystem::canonical(exe).string()) << said;
}

TEST(ScreenshotFlag, WhatCannotBeCapturedOrWrittenIsRefusedBeforeTheFirstFrame) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--window", "16384x16384", "--screenshot", dir.file("big.png")}, "cannot capture a 16384x16384 frame"},
        {{"--window", "8193x8192", "--screenshot", dir.file("big.png")}, "cannot capture a 8193x8192 frame"},
        {{"--screenshot", dir.file("no/such/dir/shot.png")}, "cannot write the screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = {"--frames",   "100000",        "--dump-scene",
                                         "1",          "--dump-file",   dir.file("dump.jsonl"),
                                         "--data-dir", dir.file("data")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameProcess run = game(dir, args);
        EXPECT_EQ(run.run(), 2);
        EXPECT_NE(run.stderrText().find(c.says), std::string::npos) << run.stderrText();
        EXPECT_EQ(readFile(dir.file("dump.jsonl")), "") << "a frame ran before the refusal";
    }

    // Without --data-dir too: the refusal is the one line, before any fresh directory is made.
    GameProcess fresh = game(dir, {"--frames", "10", "--window", "16384x16384", "--screenshot", dir.file("big.png")});
    EXPECT_EQ(fresh.run(), 2);
    EXPECT_EQ(lines(fresh.stderrText()).size(), 1u) << fresh.stderrText();

    // The window reads its screenshot back from GL just the same: the size is refused before any
    // window is made (the display named here does not exist, so the refusal must come first).
    GameProcess window;
    window.outputDir = dir.path();
    window.env["DISPLAY"] = ":4093";
    window.args = {
        "--resources", WALLHOPPERS_RESOURCES_DIR, "--mute",       "--frames",         "5", "--window", "16384x16384",
        "--data-dir",  dir.file("data"),          "--screenshot", dir.file("big.png")};
    EXPECT_EQ(window.run(), 2);
    EXPECT_NE(window.stderrText().find("cannot capture a 16384x16384 frame"), std::string::npos) << window.stderrText();
}

// Headless frames are laid out as the window lays them out: a frame outside the allowed shapes
// gives exactly the scene of the allowed picture inside it (the bars are not part of the game).
TEST(Layout, AFrameOutsideTheAllowedShapesIsLaidOutAsThePictureInsideIt) {
    struct Case {
        const char* frame;
        const char* picture;
    } cases[] = {{"1280x720", "480x720"}, {"400x900", "400x710"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        std::string dumps[2];
        const char* sizes[2] = {c.frame, c.picture};
        for (int i = 0; i < 2; ++i) {
            TempDir dir;
            GameProcess run = game(dir, {"--frames", "400", "--window", sizes[i], "--dump-scene", "400", "--dump-file",
                                         dir.file("dump.jsonl"), "--data-dir", dir.file("data")});
            ASSERT_EQ(run.run(), 0) << run.stderrText();
            dumps[i] = readFile(dir.file("dump.jsonl"));
        }
        EXPECT_NE(dumps[0].find("Tap to play"), std::string::npos) << "the title is on screen by step 400";
        EXPECT_EQ(dumps[0], dumps[1]);
    }
}

// Headless steps are drawn only for --stats: whether the draw pass runs must not change a byte of
// what the game does, through the launch, a round with its trail, bounces and the game-over page.
// Both runs start from the same empty data directory (the same path, so logged paths agree).
TEST(HeadlessDrawing, DrawingEveryStepOrNotGivesTheSameEventsFile) {
    TempDir dir;
    std::string data = dir.file("data");
    auto run = [&](const std::string& events, bool stats) {
        std::filesystem::remove_all(data);
        GameProcess process;
        process.outputDir = dir.path();
        process.args = {
            "--headless", "--resources", WALLHOPPERS_RESOURCES_DIR, "--seed",         "7",     "--frames", "900",
            "--data-dir", data,          "--events-file",           dir.file(events), "--tap", "330"};
        for (int f = 345; f < 520; f += 17) process.args.insert(process.args.end(), {"--tap", std::to_string(f)});
        if (stats) process.args.push_back("--stats");
        EXPECT_EQ(process.run(), 0) << process.stderrText();
        if (stats) {
            EXPECT_NE(process.stderrText().find("quads"), std::string::npos) << "--stats drew the steps";
        }
        return readFile(dir.file(events));
    };
    std::string drawn = run("drawn.jsonl", true);
    std::string skipped = run("skipped.jsonl", false);
    EXPECT_EQ(drawn, skipped);
    // The run reached the round: the jumps were played.
    EXPECT_NE(skipped.find("jump.mp3"), std::string::npos);
}

}  // namespace
}  // namespace desktop_test
