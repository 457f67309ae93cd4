// The design resolution on frames of other shapes: the visible rectangle of the no-border policy
// and the mapping of frame pixels to design points.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/headless/headless_glview.h"
#include "engine/scene/glview.h"
#include "scene_test_env.h"

namespace {

using engine::GLView;
using engine::ResolutionPolicy;
using engine::Size;
using engine::Vec2;

struct FrameCase {
    float frameW, frameH;
    Vec2 origin;
    Size visible;
};

class NoBorderPolicy : public scene_test::EngineTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(NoBorderPolicy, CropsTheOverflowingAxisSymmetrically) {
    const FrameCase& c = GetParam();
    GLView* view = GLView::createWithRect("t", engine::Rect(0, 0, c.frameW, c.frameH));
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
    director()->setOpenGLView(view);

    EXPECT_NEAR(director()->getVisibleOrigin().x, c.origin.x, 1e-2);
    EXPECT_NEAR(director()->getVisibleOrigin().y, c.origin.y, 1e-2);
    EXPECT_NEAR(director()->getVisibleSize().width, c.visible.width, 1e-2);
    EXPECT_NEAR(director()->getVisibleSize().height, c.visible.height, 1e-2);
    EXPECT_EQ(director()->getWinSize(), Size(640, 1136));

    // The frame's corners land on the visible rectangle's corners.
    Vec2 topLeft = view->frameToDesign(Vec2(0, 0));
    Vec2 bottomRight = view->frameToDesign(Vec2(c.frameW, c.frameH));
    EXPECT_NEAR(topLeft.x, c.origin.x, 1e-2);
    EXPECT_NEAR(topLeft.y, c.origin.y + c.visible.height, 1e-2);
    EXPECT_NEAR(bottomRight.x, c.origin.x + c.visible.width, 1e-2);
    EXPECT_NEAR(bottomRight.y, c.origin.y, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Frames, NoBorderPolicy,
                         ::testing::Values(
                             // Wider than the design: the height is cropped.
                             FrameCase{600, 900, {0, 88}, {640, 960}}, FrameCase{640, 1136, {0, 0}, {640, 1136}},
                             // Slightly narrower: a sliver of width is cropped.
                             FrameCase{1080, 1920, {0.5f, 0}, {639, 1136}},
                             FrameCase{768, 1024, {0, 141.3333f}, {640, 853.3333f}}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return std::to_string(int(info.param.frameW)) + "x" +
                                    std::to_string(int(info.param.frameH));
                         });

class ResolutionPolicies : public scene_test::EngineTest {};

TEST_F(ResolutionPolicies, ShowAllAndExactFitKeepTheWholeDesignVisible) {
    GLView* view = GLView::createWithRect("t", engine::Rect(0, 0, 600, 900));
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view->getVisibleOrigin(), Vec2());
    EXPECT_EQ(view->getVisibleSize(), Size(640, 1136));
    // Letterboxed: scale 900/1136, the design area centred across the frame's width.
    EXPECT_NEAR(view->getScaleX(), 900.0f / 1136.0f, 1e-5);
    EXPECT_NEAR(view->frameToDesign(Vec2(300, 450)).x, 320, 1e-2);
    EXPECT_NEAR(view->frameToDesign(Vec2(300, 450)).y, 568, 1e-2);

    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view->getVisibleSize(), Size(640, 1136));
    EXPECT_NEAR(view->frameToDesign(Vec2(600, 0)).x, 640, 1e-2);
    EXPECT_NEAR(view->frameToDesign(Vec2(600, 0)).y, 1136, 1e-2);
}

TEST_F(ResolutionPolicies, ResizingTheFrameMovesTheVisibleRectangle) {
    GLView* view = director()->getOpenGLView();
    view->setFrameSize(600, 900);
    EXPECT_NEAR(director()->getVisibleOrigin().y, 88, 1e-2);
    view->setFrameSize(640, 1136);
    EXPECT_NEAR(director()->getVisibleOrigin().y, 0, 1e-2);
}

// A window resized after the layout: the frame keeps its visible rectangle and is shown scaled to
// fit, centred; window pixels map through that picture.
TEST_F(ResolutionPolicies, APresentationLargerThanTheFrameShowsItScaledWithBars) {
    GLView* view = GLView::createWithRect("t", engine::Rect(0, 0, 600, 900));
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
    const Vec2 origin = view->getVisibleOrigin();
    view->setPresentationSize(1600, 900);  // a wide window: bars left and right
    EXPECT_EQ(view->getVisibleOrigin(), origin);
    engine::Rect shown = view->getPresentRect(view->getPresentationSize());
    EXPECT_FLOAT_EQ(shown.origin.x, 500);
    EXPECT_FLOAT_EQ(shown.size.width, 600);
    // The drawable of a high-density window has twice the pixels in the same shape.
    EXPECT_FLOAT_EQ(view->getPresentRect(Size(3200, 1800)).origin.x, 1000);
    // The picture's top-left corner is the visible rectangle's top-left corner.
    Vec2 topLeft = view->frameToDesign(Vec2(500, 0));
    EXPECT_NEAR(topLeft.x, origin.x, 1e-3);
    EXPECT_NEAR(topLeft.y, origin.y + view->getVisibleSize().height, 1e-3);

    view->setPresentationSize(300, 900);  // narrow: bars above and below, half the scale
    Vec2 centre = view->frameToDesign(Vec2(150, 450));
    EXPECT_NEAR(centre.x, 320, 1e-3);
    EXPECT_NEAR(centre.y, 568, 1e-3);
    EXPECT_FLOAT_EQ(view->getPresentRect(Size(300, 900)).origin.y, 225);
}

TEST_F(ResolutionPolicies, TheInstalledFactoryMakesTheViewsUntilRemoved) {
    int made = 0;
    GLView::setFactory([&made](const std::string& title, const engine::Rect& frame) -> GLView* {
        ++made;
        return engine::HeadlessGLView::create("backend " + title, frame);
    });
    GLView* view = GLView::createWithRect("My Game", engine::Rect(0, 0, 600, 900));
    GLView::setFactory(nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(view->getTitle(), "backend My Game");
    EXPECT_EQ(view->getFrameSize(), Size(600, 900));
    EXPECT_EQ(GLView::createWithRect("plain", engine::Rect(0, 0, 1, 1))->getTitle(), "plain");
    EXPECT_EQ(made, 1);
}

}  // namespace

// The desktop's rule: frames outside 640:1136 to 2:3 are laid out in the largest allowed shape
// inside them (whole pixels) and presented in the whole frame, with bars; the phone model's view
// keeps the frame as it is.
TEST(DesktopFrameShape, LaysOutTheNearestAllowedShapeAndPresentsItInTheWholeFrame) {
    struct Case {
        Size frame, layout;
    } cases[] = {{{600, 900}, {600, 900}}, {{640, 1136}, {640, 1136}}, {{1280, 720}, {480, 720}},
                 {{720, 800}, {533, 800}}, {{400, 900}, {400, 710}},   {{1080, 2400}, {1080, 1917}},
                 {{16, 16384}, {16, 28}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame.width << "x" << c.frame.height);
        EXPECT_EQ(engine::FrameShape::layoutFor(c.frame), c.layout);
        engine::HeadlessGLView desktop;
        desktop.useDesktopShape(true);
        desktop.setFrameSize(c.frame.width, c.frame.height);
        EXPECT_EQ(desktop.getFrameSize(), c.layout);
        EXPECT_EQ(desktop.getPresentationSize(), c.frame);
        engine::HeadlessGLView phone;
        phone.setFrameSize(c.frame.width, c.frame.height);
        EXPECT_EQ(phone.getFrameSize(), c.frame);
    }
}
