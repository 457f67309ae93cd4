// The real window under Xvfb: the game opens it, runs a bounded number of steps, shows the splash
// where it belongs, saves and exits cleanly. Fails when xvfb-run is missing (CI installs it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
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
};

class RealWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RealWindow, RunsAHundredAndTwentyStepsShowsTheSplashAndSaves) {
    ASSERT_TRUE(commandExists("xvfb-run")) << "xvfb-run is missing: install xvfb and xauth (scripts/setup)";
    const WindowCase& c = GetParam();
    TempDir dir;
    // The leak checker stops every thread with ptrace at exit; with the X server's GL driver threads
    // still winding down it can crash itself (seen on CI). Leaks in our code are checked by the
    // headless runs and the in-process tests, so the real-window run goes without it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
    std::vector<std::string> args = {"env", asanOptions, "xvfb-run", "-a", "-s", "-screen 0 1280x1200x24", kExe, "--frames", "120",
                                     "--data-dir", dir.file("data"), "--resources", kResources, "--mute",
                                     "--screenshot", dir.file("window.png"), "--stats"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    ProcessResult run = runProcess(args, false, 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WINDOW:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("window: 120 steps"), std::string::npos) << run.output;

    struct stat info;
    ASSERT_EQ(stat(dir.file("data/UserDefault.sqlite").c_str(), &info), 0) << "nothing was saved on the way out";
    EXPECT_GT(info.st_size, 0);

    Picture shot;
    ASSERT_TRUE(shot.load(dir.file("window.png")));
    ASSERT_EQ(shot.width, c.expectWidth);
    ASSERT_EQ(shot.height, c.expectHeight);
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
                                           WindowCase{"sizeGiven", {"--window", "480x800"}, 480, 800}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.label; });

}  // namespace
}  // namespace display_test
