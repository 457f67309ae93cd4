// The real game drawn offscreen (`wallhoppers --headless --screenshot`, no X server): the splash,
// the loading scene and the title at several window shapes, each picture checked pixel by pixel
// where the layout puts it and the scene graph says it is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "display_support.h"

namespace display_test {
namespace {

// Starts the real game as a child process and checks its drawing against two sources: the scene
// dump of the same step and the layout worked out by Viewport. shoot fills a Shot, the tests look
// up nodes in its model, expectAt compares their positions in design points, and expectDrawn
// compares their pictures with the screenshot's pixels. The title test first calls
// gameSceneShownAt to learn which step to capture. Output goes to a temporary directory, so it has
// to be loaded into memory before that directory is destroyed.
constexpr const char* kExe = WALLHOPPERS_EXE;
constexpr const char* kResources = WALLHOPPERS_RESOURCES_DIR;

// Tries the folders in order and stops at the first that loads, so a name present in two of them
// resolves to the earlier one. A miss is not reported here; callers check empty() before using the
// result.
Picture resourcePicture(const std::string& name) {
    Picture picture;
    for (const char* folder : {"res/", "roles/", "fonts/"}) {
        if (picture.load(std::string(kResources) + "/" + folder + name)) break;
    }
    return picture;
}

// Holds one run's results in memory, independent of the deleted files. Node pointers obtained from
// the model are usable only while the Shot lives.
struct Shot {
    Picture screenshot;
    SceneModel model;
    Viewport viewport;
    std::string output;
};

// Runs the game for `frames` steps in a window of w x h pixels and takes the frame after the last
// step together with the scene graph of that step.
::testing::AssertionResult shoot(uint64_t frames, int w, int h, Shot* shot, const std::string& extraDumps = "") {
    TempDir dir;
    // The list is comma-separated and extraDumps is appended directly after the number, so it has
    // to begin with a comma: 60 with ",30" gives "60,30".
    std::string dumps = std::to_string(frames) + extraDumps;
    ProcessResult run = runProcess({kExe,           "--headless",
                                    "--frames",     std::to_string(frames),
                                    "--window",     std::to_string(w) + "x" + std::to_string(h),
                                    "--screenshot", dir.file("shot.png"),
                                    "--dump-scene", dumps,
                                    "--dump-file",  dir.file("dump.jsonl"),
                                    "--data-dir",   dir.file("data"),
                                    "--resources",  kResources,
                                    "--seed",       "7",
                                    "--mute",       "--stats"});
    // Stored before the checks so the output stays available to the caller; the draw call test
    // parses its statistics line.
    shot->output = run.output;
    if (run.exitCode != 0) {
        return ::testing::AssertionFailure() << "wallhoppers exited with " << run.exitCode << ":\n" << run.output;
    }
    if (!shot->screenshot.load(dir.file("shot.png"))) return ::testing::AssertionFailure() << "no screenshot written";
    // The viewport below is computed from the requested size, so a picture of another size would
    // make the pixel lookups land in the wrong places.
    if (shot->screenshot.width != w || shot->screenshot.height != h) {
        return ::testing::AssertionFailure() << "screenshot is " << shot->screenshot.width << "x"
                                             << shot->screenshot.height << ", not the frame size";
    }
    std::string error;
    if (!loadDump(dir.file("dump.jsonl"), frames, &shot->model, &error)) return ::testing::AssertionFailure() << error;
    shot->viewport = Viewport::desktop(w, h);
    return ::testing::AssertionSuccess();
}

// The node's picture shows on screen: enough texels compared, none wrong.
void expectDrawn(const Shot& shot, const ModelNode* node, const std::string& picture, int minimumSamples = 20,
                 int radius = 3) {
    // A fatal assertion in a helper leaves only the helper, so the calling test carries on; the
    // return here protects the dereference of node below.
    ASSERT_NE(node, nullptr) << picture << " is not in the scene";
    Picture art = resourcePicture(picture);
    ASSERT_FALSE(art.empty()) << "cannot read " << picture;
    PictureCheck check = checkPictureOnScreen(shot.screenshot, shot.viewport, shot.model, *node, art, radius);
    // Without a minimum the next check would pass on nothing: a node that is off screen or fully
    // covered gives 0 samples and 0 mismatches.
    EXPECT_GE(check.sampled, minimumSamples) << picture << ": too little of it can be checked";
    EXPECT_EQ(check.mismatched, 0) << picture << ": " << check.mismatched << " of " << check.sampled
                                   << " texels differ; first: " << check.firstMismatch;
}

// Compares the place where the anchor point lands, not the corner of the box, and allows half a
// design point for float rounding through the parent transforms.
void expectAt(const ModelNode* node, float x, float y, const char* what) {
    ASSERT_NE(node, nullptr) << what;
    engine::Vec2 at = node->worldPosition();
    EXPECT_NEAR(at.x, x, 0.5f) << what;
    EXPECT_NEAR(at.y, y, 0.5f) << what;
}

// Share of the pixels in a design-space box within `tolerance` of `color`.
double shareNear(const Shot& shot, float minX, float minY, float maxX, float maxY, Rgb color, int tolerance) {
    // Design y grows upwards and pixel rows grow downwards, so the top-left pixel comes from minX
    // with maxY and the bottom-right one from maxX with minY.
    engine::Vec2 a = shot.viewport.toPixel(engine::Vec2(minX, maxY)),
                 b = shot.viewport.toPixel(engine::Vec2(maxX, minY));
    int near = 0, total = 0;
    // The box is clipped to the picture, so parts outside it are left out of the total. The upper
    // ends are exclusive.
    for (int y = std::max(0, int(a.y)); y < std::min(shot.screenshot.height, int(b.y)); ++y) {
        for (int x = std::max(0, int(a.x)); x < std::min(shot.screenshot.width, int(b.x)); ++x) {
            ++total;
            near += distance(shot.screenshot.at(x, y), color) <= tolerance ? 1 : 0;
        }
    }
    // A box with no pixel on screen gives 0 instead of dividing by zero.
    return total ? double(near) / total : 0;
}

struct Window {
    int width, height;
};

// Each test body runs once per window listed in the instantiation below, with a game process of
// its own.
class GameScreens : public ::testing::TestWithParam<Window> {};

TEST_P(GameScreens, SplashShowsItsPictureAtTheVisibleCentreOnBlack) {
    Shot shot;
    ASSERT_TRUE(shoot(60, GetParam().width, GetParam().height, &shot));
    engine::Vec2 centre = shot.viewport.centre();
    const ModelNode* splash = shot.model.findByTexture("zuno.png");
    expectAt(splash, centre.x, centre.y, "the splash picture");
    expectDrawn(shot, splash, "zuno.png");
    // Two opposite corners, one pixel in from the edges, have to stay near black.
    for (Rgb corner :
         {shot.screenshot.at(1, 1), shot.screenshot.at(shot.screenshot.width - 2, shot.screenshot.height - 2)}) {
        EXPECT_LE(distance(corner, Rgb{0, 0, 0}), 2) << "the clear colour around the splash";
    }
}

TEST_P(GameScreens, LoadingSceneShowsBackgroundBirdAndLabelAroundTheCentre) {
    Shot shot;
    ASSERT_TRUE(shoot(200, GetParam().width, GetParam().height, &shot));
    engine::Vec2 centre = shot.viewport.centre();

    const ModelNode* background = shot.model.findByTexture("background.png");
    expectAt(background, centre.x, centre.y, "the loading background");
    expectDrawn(shot, background, "background.png");

    const ModelNode* bird = nullptr;
    // The bird is animated and the step decides which of its four pictures is up, so whichever is
    // found is accepted. The pixel check then uses bird->texture to compare with that same
    // picture.
    for (int picture = 1; picture <= 4 && !bird; ++picture) {
        bird = shot.model.findByTexture("skinani0_1_" + std::to_string(picture) + ".png");
    }
    ASSERT_NE(bird, nullptr) << "the flapping bird";
    expectAt(bird, centre.x, centre.y + 115, "the flapping bird");
    EXPECT_FLOAT_EQ(bird->rotation, -10);
    expectDrawn(shot, bird, bird->texture);

    const ModelNode* label = shot.model.findByType("Label");
    ASSERT_NE(label, nullptr);
    expectAt(label, centre.x, centre.y, "the Loading label");
    // The glyphs are tinted brown: the label's box is full of it, the background just below is not.
    Rgb brown{72, 38, 26};
    engine::Vec2 at = label->worldPosition();
    // The box extends by half the size on both sides of the anchor point, which treats that point
    // as the label's centre.
    float halfW = label->width / 2, halfH = label->height / 2;
    // A tolerance of 40 also accepts partly blended glyph edges: red 32 to 112, green up to 78,
    // blue up to 66.
    double inside = shareNear(shot, at.x - halfW, at.y - halfH, at.x + halfW, at.y + halfH, brown, 40);
    // A strip as large as the label's box, half a label height beneath it. For a label 40 high
    // centred at y 568 the box spans 548 to 588 and the strip 488 to 528.
    double below = shareNear(shot, at.x - halfW, at.y - 4 * halfH, at.x + halfW, at.y - 2 * halfH, brown, 40);
    EXPECT_GT(inside, 0.1) << "share of brown in the label's box";
    EXPECT_LT(below, 0.01) << "share of brown under the label";
}

// The step at which the game scene's entrance fade has finished (from a dump of every step).
uint64_t gameSceneShownAt(const Window& window) {
    TempDir dir;
    std::string steps;
    // Builds "200,201,...,400", so a single run dumps all the candidate steps.
    for (int step = 200; step <= 400; ++step) steps += (steps.empty() ? "" : ",") + std::to_string(step);
    ProcessResult run = runProcess({kExe, "--headless", "--frames", "400", "--window",
                                    std::to_string(window.width) + "x" + std::to_string(window.height), "--dump-scene",
                                    steps, "--dump-file", dir.file("dump.jsonl"), "--data-dir", dir.file("data"),
                                    "--resources", kResources, "--seed", "7", "--mute"});
    // 0 stands for failure, which cannot be confused with a result because the search starts at
    // 200.
    if (run.exitCode != 0) return 0;
    for (uint64_t step = 200; step <= 400; ++step) {
        SceneModel model;
        std::string error;
        if (!loadDump(dir.file("dump.jsonl"), step, &model, &error)) return 0;
        // The root has to be a plain Scene and contain the Hello node; the first step meeting both
        // is returned.
        if (model.root().type == "Scene" && model.findByName("Hello")) return step;
    }
    return 0;
}

TEST_P(GameScreens, TitleShowsBackgroundStartLineWallsAndTheBirdOnTheLine) {
    const Window& window = GetParam();
    // The step is measured per window instead of fixed. The second run uses the same window size
    // and seed, so the step found here can be applied to it.
    uint64_t shown = gameSceneShownAt(window);
    ASSERT_GT(shown, 0u) << "the game scene never appeared";
    Shot shot;
    // 1.2 s after the game scene appears the bird runs along the start line.
    ASSERT_TRUE(shoot(shown + 72, window.width, window.height, &shot));
    const Viewport& v = shot.viewport;

    const ModelNode* background = shot.model.findByTexture("background.png");
    // Half of 640 x 1136: the backdrop is fixed to the design's centre, while the start line below
    // follows the visible origin.
    expectAt(background, 320, 568, "the backdrop");
    expectDrawn(shot, background, "background.png");

    const ModelNode* line = shot.model.findByTexture("line.png");
    expectAt(line, 320, v.origin.y + 200, "the start line");
    // The line is thin, so a flat area of radius 3 would leave too few texels; radius 1 is used.
    expectDrawn(shot, line, "line.png", 20, 1);

    // Walls: anchored at their bottom-right corner, the left pair mirrored onto the left edge; the
    // wall scrolling keeps the lower tiles at height 0 while the view is at the start.
    const ModelNode* left = shot.model.findByName("edge1");
    const ModelNode* right = shot.model.findByName("edge2");
    expectAt(left, v.origin.x, 0, "the left wall");
    expectAt(right, v.origin.x + v.size.width, 0, "the right wall");
    expectDrawn(shot, left, "edge1.png");
    expectDrawn(shot, right, "edge1.png");

    // The running bird alternates between two pictures, so either may be up at this step.
    const ModelNode* bird = shot.model.findByTexture("skinani0_1_9.png");
    if (!bird) bird = shot.model.findByTexture("skinani0_1_10.png");
    ASSERT_NE(bird, nullptr) << "the bird is not shown " << 72 << " steps after the game scene appeared";
    // The bird's anchor is 5 points below the line's own anchor at 200. Its x changes as it runs,
    // so that is only bounded by the visible width.
    EXPECT_NEAR(bird->worldPosition().y, v.origin.y + 195, 0.5f) << "the bird stands on the start line";
    EXPECT_GT(bird->worldPosition().x, v.origin.x);
    EXPECT_LT(bird->worldPosition().x, v.origin.x + v.size.width);
    expectDrawn(shot, bird, bird->texture);
}

// Width to height ratios of 0.67, 0.56 (the design's own), 0.5 and 0.9 cover shapes both narrower
// and wider than the design. The size becomes the test's suffix, such as 600x900.
INSTANTIATE_TEST_SUITE_P(Windows, GameScreens,
                         ::testing::Values(Window{600, 900}, Window{640, 1136}, Window{450, 900}, Window{720, 800}),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(GameScreenshot, TheTitleNeedsAHandfulOfDrawCalls) {
    Shot shot;
    ASSERT_TRUE(shoot(420, 600, 900, &shot));
    unsigned draws = 0, quads = 0, groups = 0, pages = 0;
    size_t at = shot.output.find("screenshot: ");
    ASSERT_NE(at, std::string::npos) << shot.output;
    // sscanf returns the number of converted fields, so a changed wording of the line fails here
    // before unset counts are judged.
    ASSERT_EQ(
        std::sscanf(shot.output.c_str() + at, "screenshot: %u draw calls, %u quads, %u clipping groups, %u atlas pages",
                    &draws, &quads, &groups, &pages),
        4);
    // The lower bound on quads keeps the draw call limit from passing on a nearly empty scene.
    EXPECT_GE(quads, 20u) << "the title has its logo, label, buttons, walls, line and bird";
    EXPECT_LE(draws, 8u) << quads << " quads";
}

TEST(GameScreenshot, WithoutOffscreenGLTheRunFailsLoudly) {
    // The surfaceless platform is found through Mesa's EGL vendor file; hiding every vendor
    // leaves EGL without a driver.
    TempDir dir;
    // env sets the variable for the game process alone, and the fresh directory it names contains
    // no vendor files.
    ProcessResult run =
        runProcess({"env", "__EGL_VENDOR_LIBRARY_DIRS=" + dir.path(), kExe, "--headless", "--frames", "1",
                    "--screenshot", dir.file("shot.png"), "--data-dir", dir.file("data"), "--resources", kResources});
    // Exactly 1 means the game ended by itself; a killed or unstarted process would give -1.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("EGL: "), std::string::npos) << run.output;
    Picture none;
    EXPECT_FALSE(none.load(dir.file("shot.png")));
}

}  // namespace
}  // namespace display_test
