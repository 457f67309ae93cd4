// The real window under Xvfb: the game opens it, runs a bounded number of steps, shows the splash
// where it belongs, saves and exits cleanly. Fails when xvfb-run is missing (CI installs it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "display_support.h"

namespace display_test {
namespace {

constexpr const char* kExe = WALLHOPPERS_EXE;
constexpr const char* kResources = WALLHOPPERS_RESOURCES_DIR;

struct WindowCase {
    const char* label;
    std::vector<std::string> extraArgs;
    int expectWidth, expectHeight;
    int gameWidth = 0;  // the width the game is laid out for, when the window is wider than 2:3
};

// The columns [x, x + width) of a picture.
Picture columns(const Picture& picture, int x, int width) {
    Picture part;
    part.width = width;
    part.height = picture.height;
    for (int row = 0; row < picture.height; ++row) {
        auto begin = picture.pixels.begin() + (size_t(row) * picture.width + x) * 4;
        part.pixels.insert(part.pixels.end(), begin, begin + size_t(width) * 4);
    }
    return part;
}

class RealWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RealWindow, RunsAHundredAndTwentyStepsShowsTheSplashAndSaves) {
    ASSERT_TRUE(commandExists("xvfb-run")) << "xvfb-run is missing: install xvfb and xauth (scripts/setup)";
    const WindowCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = {"xvfb-run", "-a",     "-s",           "-screen 0 1280x1200x24", kExe,
                                     "--frames", "120",    "--data-dir",   dir.file("data"),         "--resources",
                                     kResources, "--mute", "--screenshot", dir.file("window.png"),   "--stats"};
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
    // A landscape window shows the portrait game in the middle, black bars beside it.
    int gameWidth = c.gameWidth > 0 ? c.gameWidth : window.width;
    int bar = (window.width - gameWidth) / 2;
    for (int y = 0; bar > 0 && y < window.height; y += 50) {
        for (int x : {0, bar - 2, window.width - bar + 1, window.width - 1}) {
            EXPECT_EQ(distance(window.at(x, y), Rgb{0, 0, 0}), 0) << "bar pixel " << x << "," << y;
        }
    }
    Picture shot = bar > 0 ? columns(window, bar, gameWidth) : window;
    // At step 120 the splash picture is still alone at the visible centre.
    Picture splash;
    ASSERT_TRUE(splash.load(std::string(kResources) + "/res/zuno.png"));
    Viewport viewport = Viewport::noBorder(shot.width, shot.height);
    ModelNode node;
    node.width = float(splash.width);
    node.height = float(splash.height);
    node.world.tx = viewport.centre().x - node.width / 2;
    node.world.ty = viewport.centre().y - node.height / 2;
    SceneModel nothingAbove;
    PictureCheck check = checkPictureOnScreen(shot, viewport, nothingAbove, node, splash);
    EXPECT_GE(check.sampled, 20);
    EXPECT_EQ(check.mismatched, 0) << check.firstMismatch;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealWindow,
                         ::testing::Values(WindowCase{"firstStart", {}, 600, 900},
                                           WindowCase{"sizeGiven", {"--window", "480x800"}, 480, 800},
                                           WindowCase{"landscape", {"--window", "1200x600"}, 1200, 600, 400}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.label; });

}  // namespace
}  // namespace display_test
