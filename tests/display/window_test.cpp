// The real window under Xvfb: the game opens it, runs a bounded number of steps, shows the splash
// where it belongs, saves and exits cleanly. Fails when xvfb-run is missing (CI installs it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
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
    Picture splash;
    ASSERT_TRUE(splash.load(std::string(kResources) + "/res/zuno.png"));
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

}  // namespace
}  // namespace display_test
