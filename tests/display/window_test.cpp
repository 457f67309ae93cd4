// The real window under Xvfb: the game opens it, runs a bounded number of steps, shows the splash
// where it belongs, saves and exits cleanly; a window too large for the screen is shrunk and placed
// on it, and F11 there and back draws a picture that fills the window, with and without a window
// manager (openbox). Fails when xvfb-run, xdotool or openbox is missing (scripts/setup installs them).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "display_support.h"

namespace display_test {
namespace {

constexpr const char* kExe = WALLHOPPERS_EXE;
constexpr const char* kResources = WALLHOPPERS_RESOURCES_DIR;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct WindowCase {
    const char* label;
    std::vector<std::string> extraArgs;
    int expectWidth, expectHeight;
    // The game's picture inside the window, when the window's shape is outside 2:3 to 640:1136.
    int gameWidth = 0, gameHeight = 0;
    const char* screen = "1280x1200";
};

// Checks the splash at the visible centre of a window's screenshot: a picture laid out for another
// size than the window's is off centre or cut off.
void expectSplashCentred(const Picture& window) {
    Picture splash;
    ASSERT_TRUE(splash.load(std::string(kResources) + "/res/zuno.png"));
    Viewport viewport = Viewport::desktop(window.width, window.height);
    ModelNode node;
    node.width = float(splash.width);
    node.height = float(splash.height);
    node.world.tx = viewport.centre().x - node.width / 2;
    node.world.ty = viewport.centre().y - node.height / 2;
    SceneModel nothingAbove;
    PictureCheck check = checkPictureOnScreen(window, viewport, nothingAbove, node, splash);
    EXPECT_GE(check.sampled, 20);
    EXPECT_EQ(check.mismatched, 0) << check.firstMismatch;
}

class RealWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RealWindow, RunsAHundredAndTwentyStepsShowsTheSplashAndSaves) {
    ASSERT_TRUE(commandExists("xvfb-run")) << "xvfb-run is missing: install xvfb and xauth (scripts/setup)";
    const WindowCase& c = GetParam();
    TempDir dir;
    std::string screen = std::string("-screen 0 ") + c.screen + "x24";
    std::vector<std::string> args = {"xvfb-run",
                                     "-a",
                                     "-s",
                                     screen,
                                     kExe,
                                     "--frames",
                                     "120",
                                     "--data-dir",
                                     dir.file("data"),
                                     "--resources",
                                     kResources,
                                     "--mute",
                                     "--screenshot",
                                     dir.file("window.png"),
                                     "--stats"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    ProcessResult run = runProcess(args, false, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WINDOW:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("window: 120 steps"), std::string::npos) << run.output;

    struct stat info;
    ASSERT_EQ(stat(dir.file("data/UserDefault.sqlite").c_str(), &info), 0) << "nothing was saved on the way out";
    EXPECT_GT(info.st_size, 0);

    Picture window;
    ASSERT_TRUE(window.load(dir.file("window.png")));
    ASSERT_EQ(window.width, c.expectWidth);
    ASSERT_EQ(window.height, c.expectHeight);
    // A window wider than 2:3 shows the game in the middle with black bars beside it, one narrower
    // than the design with bars above and below.
    Viewport viewport = Viewport::desktop(window.width, window.height);
    EXPECT_EQ(viewport.frameWidth, c.gameWidth > 0 ? c.gameWidth : window.width);
    EXPECT_EQ(viewport.frameHeight, c.gameHeight > 0 ? c.gameHeight : window.height);
    int barX = viewport.offsetX, barY = viewport.offsetTop;
    for (int y = 0; barX > 0 && y < window.height; y += 50) {
        for (int x : {0, barX - 2, window.width - barX + 1, window.width - 1}) {
            EXPECT_EQ(distance(window.at(x, y), Rgb{0, 0, 0}), 0) << "bar pixel " << x << "," << y;
        }
    }
    for (int x = 0; barY > 0 && x < window.width; x += 50) {
        for (int y : {0, barY - 2, window.height - barY + 1, window.height - 1}) {
            EXPECT_EQ(distance(window.at(x, y), Rgb{0, 0, 0}), 0) << "bar pixel " << x << "," << y;
        }
    }
    // At step 120 the splash picture is still alone at the visible centre.
    expectSplashCentred(window);
}

// Without --data-dir the window plays on the player's own directory (here under XDG_DATA_HOME), which
// an older build left readable: it is made private at launch, every file in it too, and the log says
// where the run played, the backends it used, the save on quitting and the end.
TEST(RealWindowData, PlaysOnThePlayersOwnDirectoryAndMakesItPrivate) {
    ASSERT_TRUE(commandExists("xvfb-run")) << "xvfb-run is missing: install xvfb and xauth (scripts/setup)";
    TempDir dir;
    std::string data = dir.file("xdg/wallhoppers");
    ASSERT_EQ(mkdir(dir.file("xdg").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    for (const char* name : {"wallhoppers.log", "wallhoppers.lock", "analytics.jsonl"}) {
        std::string path = data + "/" + name;
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("from an older build\n", file);
        std::fclose(file);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }
    ProcessResult run =
        runProcess({"env", "XDG_DATA_HOME=" + dir.file("xdg"), "xvfb-run", "-a", "-s", "-screen 0 1280x1200x24", kExe,
                    "--frames", "120", "--resources", kResources, "--mute"},
                   false, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("fresh data directory"), std::string::npos) << run.output;

    struct stat info;
    ASSERT_EQ(stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    for (const char* name :
         {"UserDefault.sqlite", "wallhoppers.log", "wallhoppers.log.1", "wallhoppers.lock", "analytics.jsonl"}) {
        ASSERT_EQ(stat((data + "/" + name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }
    std::string log = readText(data + "/wallhoppers.log");
    for (const std::string& expected :
         {"started (window): data directory " + data + "/ (the player's own)", std::string("Renderer: "),
          std::string("; audio: "), std::string("Saved on quitting: "), std::string("quits (exit status 0)")})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    EXPECT_EQ(readText(data + "/wallhoppers.log.1"), "from an older build\n") << "the older log is kept as .1";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealWindow,
                         ::testing::Values(WindowCase{"firstStart", {}, 600, 900},
                                           WindowCase{"sizeGiven", {"--window", "480x800"}, 480, 800},
                                           WindowCase{"landscape", {"--window", "1200x600"}, 1200, 600, 400},
                                           WindowCase{"narrow", {"--window", "400x900"}, 400, 900, 400, 710},
                                           // The first window fits a small screen's usable area
                                           // (less room for the title bar), keeping 2:3.
                                           WindowCase{"smallScreen", {}, 485, 728, 0, 0, "1366x768"}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.label; });

// What the X server says of the game's window: its place and size, and the frame a window manager
// put around it (zero without one), as last read before the game exited.
struct ScreenRun {
    ProcessResult run;
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    bool seen = false;
};

constexpr int kScreenW = 1280, kScreenH = 1024;

// The game on a fresh 1280x1024 Xvfb screen, with openbox when asked: F11 pressed `presses` times
// once the window is up, the window read from the server every 0.2 s while the game runs.
ScreenRun runOnScreen(bool windowManager, int presses, const std::vector<std::string>& gameArgs) {
    std::string game = kExe;
    for (const std::string& arg : gameArgs) game += " '" + arg + "'";
    std::string script =
        "set -u\n"
        "if [ " +
        std::string(windowManager ? "1" : "0") +
        " = 1 ]; then openbox >/dev/null 2>&1 & WM=$!\n"
        "  for i in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; "
        "sleep 0.1; done; fi\n" +
        game +
        " & P=$!\n"
        "W=$(xdotool search --sync --onlyvisible --pid $P 2>/dev/null | head -1)\n"
        "xdotool mousemove --window $W 20 20\n"
        "for i in $(seq " +
        std::to_string(presses) +
        "); do sleep 0.3; xdotool key F11; done\n"
        "while kill -0 $P 2>/dev/null; do\n"
        "  g=$(xwininfo -id $W 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
        "/Width:/{w=$2} /Height:/{h=$2} END{if (w) print x, y, w, h}')\n"
        "  e=$(xprop -id $W _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)\n"
        "  [ -n \"$g\" ] && echo \"geometry $g\" && echo \"extents ${e:-0 0 0 0}\"\n"
        "  sleep 0.2\n"
        "done\n"
        "wait $P; code=$?\n"
        "[ -n \"${WM:-}\" ] && kill $WM\n"
        "exit $code\n";
    ScreenRun result;
    result.run = runProcess(
        {"xvfb-run", "-a", "-s", "-screen 0 " + std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24", "sh",
         "-c", script},
        false, 150);
    std::istringstream lines(result.run.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "geometry" && (fields >> result.x >> result.y >> result.width >> result.height)) result.seen = true;
        if (kind == "extents") fields >> result.left >> result.right >> result.top >> result.bottom;
    }
    return result;
}

bool toolsPresent() { return commandExists("xvfb-run") && commandExists("xdotool") && commandExists("openbox"); }

// The README's own example on a 1280x1024 screen: shrunk to fit, keeping its shape, and placed with
// the whole frame (the title bar) on the screen.
TEST(WindowOnScreen, ATallWindowIsShrunkAndPlacedInsideTheScreen) {
    ASSERT_TRUE(toolsPresent()) << "xvfb-run, xdotool or openbox is missing (scripts/setup)";
    for (bool wm : {false, true}) {
        SCOPED_TRACE(wm ? "openbox" : "no window manager");
        TempDir dir;
        ScreenRun screen = runOnScreen(wm, 0,
                                       {"--frames", "150", "--window", "720x1280", "--mute", "--data-dir",
                                        dir.file("data"), "--resources", kResources});
        ASSERT_EQ(screen.run.exitCode, 0) << screen.run.output;
        ASSERT_TRUE(screen.seen) << screen.run.output;
        EXPECT_NE(screen.run.output.find("WINDOW: a 720x1280 window does not fit the screen's usable area; opening "
                                         "it at 553x984"),
                  std::string::npos)
            << screen.run.output;
        EXPECT_EQ(screen.width, 553);
        EXPECT_EQ(screen.height, 984);
        EXPECT_EQ(screen.top > 0, wm) << "openbox gives the window a title bar, nothing else does";
        EXPECT_GE(screen.x - screen.left, 0);
        EXPECT_GE(screen.y - screen.top, 0) << "the title bar is above the screen";
        EXPECT_LE(screen.x + screen.width + screen.right, kScreenW);
        EXPECT_LE(screen.y + screen.height + screen.bottom, kScreenH);
    }
}

// F11 once (full screen, which without a window manager leaves the window as it was) and twice
// (back), within the splash's two seconds: the frame read back has the window's real size and the
// splash at its centre, not cut off.
TEST(WindowOnScreen, FullScreenAndBackDrawForTheWindowsRealSize) {
    ASSERT_TRUE(toolsPresent()) << "xvfb-run, xdotool or openbox is missing (scripts/setup)";
    struct Case {
        bool wm;
        int presses;
        int width, height;  // the window at the end
    };
    for (const Case& c : {Case{false, 1, 900, 600}, Case{false, 2, 900, 600}, Case{true, 1, kScreenW, kScreenH},
                          Case{true, 2, 900, 600}}) {
        SCOPED_TRACE(std::string(c.wm ? "openbox" : "no window manager") + ", F11 x" + std::to_string(c.presses));
        TempDir dir;
        ScreenRun screen =
            runOnScreen(c.wm, c.presses,
                        {"--frames", "120", "--window", "900x600", "--mute", "--data-dir", dir.file("data"),
                         "--resources", kResources, "--screenshot", dir.file("shot.png")});
        ASSERT_EQ(screen.run.exitCode, 0) << screen.run.output;
        ASSERT_TRUE(screen.seen) << screen.run.output;
        EXPECT_EQ(screen.width, c.width);
        EXPECT_EQ(screen.height, c.height);
        Picture shot;
        ASSERT_TRUE(shot.load(dir.file("shot.png")));
        EXPECT_EQ(shot.width, screen.width);
        EXPECT_EQ(shot.height, screen.height);
        expectSplashCentred(shot);
    }
}

}  // namespace
}  // namespace display_test
