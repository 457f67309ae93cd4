// Frame animations: when frames switch, what is shown at the end and after each loop of Repeat and
// RepeatForever, with and without restoring the original frame, and frames taken from pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/animate.h"
#include "engine/actions/animation.h"
#include "engine/actions/composite_actions.h"
#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/res/sprite_frame.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/res/texture_cache.h"
#include "engine/scene/sprite.h"
#include "tests/engine/actions/action_test_support.h"

namespace {

using namespace engine;

// Logs "frame@step" for every frame it is given.
class RecordingSprite : public Sprite {
public:
    RecordingSprite() = default;
    using Sprite::setSpriteFrame;
    // Logs before forwarding, so the entry holds the step on which the call arrived. While log is
    // null nothing is recorded, which lets a test set a first frame silently. Once log is set,
    // step is dereferenced without a check, so both pointers must be in place before the next
    // call.
    void setSpriteFrame(SpriteFrame* frame) override {
        if (log) log->push_back((frame ? frame->getName() : std::string("null")) + "@" + std::to_string(*step));
        Sprite::setSpriteFrame(frame);
    }
    // Not owned. It stays null until the test wants recording to begin.
    std::vector<std::string>* log = nullptr;
    // Points at the test's own step counter, so each entry reads the value current at the time of
    // the call.
    const int* step = nullptr;
};

// The frame has no texture, because these tests tell frames apart by name alone.
SpriteFrame* namedFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrame::create(nullptr, Rect(0, 0, 10, 10));
    frame->setName(name);
    return frame;
}

// The action put around the Animate. This is separate from the loop count inside the animation,
// and the two differ in when the original frame comes back.
enum class Wrap { kNone, kRepeatTwice, kForever };

struct AnimateCase {
    const char* name;
    Wrap wrap;
    bool restore;
    unsigned loops;  // of the animation itself
    // Chosen to run past the end in the finite cases (25 steps for an 18-step loop), so that a
    // stray late call would show up in the list.
    int steps;
    // The full list in order: a missing, extra or late frame change fails the comparison.
    std::vector<std::string> calls;
    std::string shownAtEnd;
};

void PrintTo(const AnimateCase& c, std::ostream* out) { *out << c.name; }

class AnimateFrames : public action_test::RunningScene, public ::testing::WithParamInterface<AnimateCase> {};

// Three frames of 0.1 s: a loop is 18 steps, frames switch on steps 1, 6 and 12 of each loop.
TEST_P(AnimateFrames, ShowTheExpectedFramesOnTheExpectedSteps) {
    const AnimateCase& c = GetParam();
    int step = 0;
    std::vector<std::string> calls;
    auto* sprite = createWithInit<RecordingSprite>();
    // Set before the log is attached, so it doesn't appear in calls. It is the frame the restoring
    // cases expect to get back.
    sprite->setSpriteFrame(namedFrame("orig"));
    sprite->log = &calls;
    sprite->step = &step;
    scene_->addChild(sprite);

    // At 60 steps a second 0.1 s is 6 steps, so one loop of three frames takes 18 steps and two
    // loops take 36.
    Animation* animation =
        Animation::createWithSpriteFrames({namedFrame("A"), namedFrame("B"), namedFrame("C")}, 0.1f, c.loops);
    animation->setRestoreOriginalFrame(c.restore);
    Action* action = Animate::create(animation);
    // The variable has the base type Action, so each wrapper needs a cast down to the type it
    // takes. The casts hold because at this point the action is still the Animate.
    if (c.wrap == Wrap::kRepeatTwice) action = Repeat::create(static_cast<FiniteTimeAction*>(action), 2);
    if (c.wrap == Wrap::kForever) action = RepeatForever::create(static_cast<ActionInterval*>(action));
    sprite->runAction(action);

    // The loop counts with the outer variable, not one of its own, because the sprite reads it
    // through its pointer. It has to be raised before the frame runs, or the entries would be one
    // step behind.
    for (step = 1; step <= c.steps; ++step) frames(1);
    EXPECT_EQ(calls, c.calls);
    // Read from the sprite itself, so this also shows that the recorded calls reached the base
    // class.
    EXPECT_EQ(sprite->getSpriteFrame()->getName(), c.shownAtEnd);
}

// Two loops inside one restoring Animate bring the original back once, on step 36, while a Repeat
// of a restoring Animate does so on steps 18 and 36. Without restoring there is no call at the
// end, and C simply stays. The endless row without restoring stops at step 54, which is 3 x 18,
// just as the fourth loop shows A.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimateFrames,
    ::testing::Values(AnimateCase{"OnceKeepsTheLastFrame", Wrap::kNone, false, 1, 25, {"A@1", "B@6", "C@12"}, "C"},
                      AnimateCase{
                          "OnceRestoresAtTheEnd", Wrap::kNone, true, 1, 25, {"A@1", "B@6", "C@12", "orig@18"}, "orig"},
                      AnimateCase{"AnimationLoopsWithinOneAnimate",
                                  Wrap::kNone,
                                  true,
                                  2,
                                  40,
                                  {"A@1", "B@6", "C@12", "A@18", "B@24", "C@30", "orig@36"},
                                  "orig"},
                      AnimateCase{"RepeatWithoutRestoring",
                                  Wrap::kRepeatTwice,
                                  false,
                                  1,
                                  40,
                                  {"A@1", "B@6", "C@12", "A@18", "B@24", "C@30"},
                                  "C"},
                      // Each loop end puts the original back, and the next loop's first frame follows in the same step.
                      AnimateCase{"RepeatRestoringAfterEachLoop",
                                  Wrap::kRepeatTwice,
                                  true,
                                  1,
                                  40,
                                  {"A@1", "B@6", "C@12", "orig@18", "A@18", "B@24", "C@30", "orig@36"},
                                  "orig"},
                      AnimateCase{"ForeverWithoutRestoring",
                                  Wrap::kForever,
                                  false,
                                  1,
                                  54,
                                  {"A@1", "B@6", "C@12", "A@18", "B@24", "C@30", "A@36", "B@42", "C@48", "A@54"},
                                  "A"},
                      AnimateCase{"ForeverRestoringAfterEachLoop",
                                  Wrap::kForever,
                                  true,
                                  1,
                                  42,
                                  {"A@1", "B@6", "C@12", "orig@18", "A@18", "B@24", "C@30", "orig@36", "A@36", "B@42"},
                                  "B"}),
    [](const ::testing::TestParamInfo<AnimateCase>& info) { return std::string(info.param.name); });

using AnimateTest = action_test::RunningScene;

TEST_F(AnimateTest, ReportsTheIndexOfTheFrameShown) {
    Sprite* sprite = Sprite::create();
    scene_->addChild(sprite);
    auto* animate =
        Animate::create(Animation::createWithSpriteFrames({namedFrame("A"), namedFrame("B"), namedFrame("C")}, 0.1f));
    sprite->runAction(animate);
    // Running the action doesn't show a frame yet: the index stays at -1 until the first step.
    EXPECT_EQ(animate->getCurrentFrameIndex(), -1);
    // Five steps are about 0.083 s, still inside the first frame's 0.1 s. The sixth step reaches
    // 0.1 s and moves the index on to 1.
    frames(5);
    EXPECT_EQ(animate->getCurrentFrameIndex(), 0);
    frames(1);
    EXPECT_EQ(animate->getCurrentFrameIndex(), 1);
    EXPECT_EQ(sprite->getSpriteFrame()->getName(), "B");
}

TEST_F(AnimateTest, OnANodeThatIsNotASpriteItLogsOnceAndDoesNothing) {
    // Declared ahead of the run that causes the message.
    misuse.expect("ACTIONS: Animate needs a Sprite");
    std::vector<std::string> lines;
    int sink = addLogSink([&](const std::string& line) { lines.push_back(line); });
    setLogToStderr(false);
    Node* node = addNode();
    node->runAction(Animate::create(Animation::createWithSpriteFrames({namedFrame("A")}, 0.1f)));
    // Ten steps are more than the six the single frame would last, so a message repeated on every
    // step would give more than one line.
    frames(10);
    setLogToStderr(true);
    // The sink refers to the local list of lines, so it is removed before the ASSERT below, which
    // leaves the test at once on failure.
    removeLogSink(sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ACTIONS:"), std::string::npos);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// The file lookup and both caches are shared by the whole process, so this fixture sets them up
// for each test and empties them afterwards.
class AnimationFromPictures : public action_test::RunningScene {
protected:
    void SetUp() override {
        action_test::RunningScene::SetUp();
        FileUtils::reset();
        FileUtils::getInstance()->setResourceRoot(WALLHOPPERS_RESOURCES_DIR);
        FileUtils::getInstance()->addSearchPath("res");
    }
    // Undoes the set-up in reverse, with the base class last. Emptying the caches keeps pictures
    // loaded here from reaching a later test.
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeAll();
        TextureCache::getInstance()->removeAllTextures();
        FileUtils::reset();
        action_test::RunningScene::TearDown();
    }
};

TEST_F(AnimationFromPictures, TakesFramesThroughTheFrameCacheAndSkipsMissingPictures) {
    setLogToStderr(false);
    Animation* animation = Animation::create();
    // The missing picture stands in the middle, so the test also shows that pictures after it are
    // still added.
    for (const char* picture : {"collision1.png", "no_such_picture.png", "collision2.png", "collision3.png"}) {
        animation->addSpriteFrameWithFile(picture);
    }
    setLogToStderr(true);
    animation->setDelayPerUnit(0.1f);
    // Must hold before the first frame is read by index below.
    ASSERT_EQ(animation->getFrames().size(), 3u);
    // Three frames of 0.1 s: the skipped picture takes up no time. The delay was set after the
    // frames were added, and the duration still follows it.
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    // Compares pointers, so the animation must hold the very frame that the cache hands out, not
    // an equal one.
    EXPECT_EQ(animation->getFrames()[0], SpriteFrameCache::getInstance()->frameForPicture("collision1.png"));

    Sprite* sprite = Sprite::create("collision1.png");
    scene_->addChild(sprite);
    sprite->runAction(Animate::create(animation));
    // Exactly the 3 x 6 steps of the animation, so the action must already be gone when this
    // returns.
    frames(18);
    EXPECT_EQ(sprite->getPictureName(), "collision3.png");
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
}

}  // namespace
