// What each action type leaves on its node, and that clone() gives a fresh action that behaves the same.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/actions/composite_actions.h"
#include "engine/actions/ease_actions.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/look_actions.h"
#include "engine/actions/transform_actions.h"
#include "tests/engine/actions/action_test_support.h"

namespace {

using namespace engine;

// Runs actions on nodes in a live scene, frame by frame, and checks the state they leave behind.
// The first tests look at single values halfway and at the end, with frame counts worked out as
// seconds times 60. The clone test is run once per table entry: it starts an action on one node,
// clones it 5 frames later onto a second node with the same starting state, and takes a Snapshot
// of each after every frame. The two trails, lined up by each action's own first step, must then
// be equal.
struct Snapshot {
    Vec2 position;
    float scaleX, scaleY, rotation, skewX, skewY;
    int opacity;
    Color3B color;
    bool visible;

    // The values are listed in the order the fields are declared, as the braces fill them by
    // position. A new field needs its place here, in operator== and in the printer.
    static Snapshot of(const Node* n) {
        return {n->getPosition(), n->getScaleX(),  n->getScaleY(), n->getRotation(), n->getSkewX(),
                n->getSkewY(),    n->getOpacity(), n->getColor(),  n->isVisible()};
    }
    // Exact, floats included. That is fair because an action and its clone go through the same
    // arithmetic with the same time steps from the same start.
    bool operator==(const Snapshot& o) const {
        return position == o.position && scaleX == o.scaleX && scaleY == o.scaleY && rotation == o.rotation &&
               skewX == o.skewX && skewY == o.skewY && opacity == o.opacity && color == o.color && visible == o.visible;
    }
};

// Lets a failed comparison print both states in readable form. The colour parts are cast to int so
// that they appear as numbers and not as characters.
std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    return out << "pos(" << s.position.x << "," << s.position.y << ") scale(" << s.scaleX << "," << s.scaleY << ") rot "
               << s.rotation << " skew(" << s.skewX << "," << s.skewY << ") opacity " << s.opacity << " colour("
               << int(s.color.r) << "," << int(s.color.g) << "," << int(s.color.b) << ") visible " << s.visible;
}

using ActionEffects = action_test::RunningScene;

// The moves last 18 and 30 steps and overlap for the first 18. Each must add its own share to the
// current position; one that wrote absolute positions would wipe out the other's.
TEST_F(ActionEffects, ConcurrentMoveBysAddUp) {
    Node* node = addNode();
    node->runAction(MoveBy::create(0.3f, Vec2(0, 20)));
    node->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-4);
}

// On step 9 the call-back sets y to 100 in the middle of a purely horizontal move. A MoveBy that
// rewrote start plus progress would put y back to 0 on the next step.
TEST_F(ActionEffects, MoveByKeepsChangesMadeByOthersWhileItRuns) {
    Node* node = addNode();
    node->runAction(MoveBy::create(0.3f, Vec2(10, 0)));
    node->runAction(
        Sequence::create(DelayTime::create(0.15f), CallFuncN::create([](Node* n) { n->setPositionY(100); })));
    frames(18);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);
    EXPECT_EQ(node->getPositionY(), 100);
}

TEST_F(ActionEffects, ToActionsEndOnTheirExactValues) {
    Node* node = addNode();
    node->setOpacity(0);
    node->setRotation(350);
    node->runAction(ScaleTo::create(0.3f, 2, 3));
    node->runAction(SkewTo::create(0.3f, 20, -10));
    node->runAction(FadeTo::create(0.3f, 128));
    node->runAction(TintTo::create(0.3f, 10, 20, 30));
    node->runAction(RotateTo::create(0.3f, 10));
    frames(9);
    // From 350 to 10 the shorter way is +20, so halfway is 360; the longer way would pass 180.
    EXPECT_NEAR(node->getRotation(), 360, 1e-3);  // the shorter way, through 0
    EXPECT_NEAR(node->getOpacity(), 64, 1);
    frames(9);
    Snapshot s = Snapshot::of(node);
    EXPECT_EQ(s.scaleX, 2);
    EXPECT_EQ(s.scaleY, 3);
    EXPECT_EQ(s.skewX, 20);
    EXPECT_EQ(s.skewY, -10);
    EXPECT_EQ(s.opacity, 128);
    EXPECT_EQ(s.color, Color3B(10, 20, 30));
    // The turn runs up to 370, yet the node must end on the angle that was asked for, 10.
    EXPECT_EQ(s.rotation, 10);
}

// ScaleBy multiplies the starting scale, 2 * 0.5 = 1, and RotateBy adds to the starting angle, 10
// + 360 = 370, without wrapping it. The 48 frames cover the longer action, 0.8 s.
TEST_F(ActionEffects, ByActionsWorkFromTheStateAtTheirStart) {
    Node* node = addNode();
    node->setScale(2);
    node->setRotation(10);
    node->runAction(ScaleBy::create(0.3f, 0.5f));
    node->runAction(RotateBy::create(0.8f, 360));
    frames(48);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1);
    EXPECT_FLOAT_EQ(node->getRotation(), 370);
}

TEST_F(ActionEffects, FadesStartFromTheCurrentOpacity) {
    Node* in = addNode();
    Node* out = addNode();
    in->setOpacity(0);
    in->runAction(FadeIn::create(0.4f));
    out->runAction(FadeOut::create(0.4f));
    frames(12);
    // Halfway between 0 and 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(in->getOpacity(), 128, 1);
    EXPECT_NEAR(out->getOpacity(), 128, 1);
    frames(12);
    EXPECT_EQ(in->getOpacity(), 255);
    EXPECT_EQ(out->getOpacity(), 0);
}

// Three blinks in 36 steps make 12 steps each, 6 hidden and then 6 shown. seen[i] holds the state
// after step i + 1, so seen[2] is step 3 and seen[14] is step 15, the third step of the second
// blink.
TEST_F(ActionEffects, BlinkTogglesAndRestoresVisibility) {
    Node* node = addNode();
    node->runAction(Blink::create(0.6f, 3));
    std::vector<bool> seen;
    for (int step = 0; step < 36; ++step) {
        frames(1);
        seen.push_back(node->isVisible());
    }
    EXPECT_FALSE(seen[2]);   // first half of the first blink
    EXPECT_TRUE(seen[8]);    // second half
    EXPECT_FALSE(seen[14]);  // first half of the second
    EXPECT_TRUE(seen.back());
}

TEST_F(ActionEffects, VisibilityActions) {
    Node* node = addNode();
    node->runAction(Hide::create());
    frames(1);
    EXPECT_FALSE(node->isVisible());
    node->runAction(ToggleVisibility::create());
    frames(1);
    EXPECT_TRUE(node->isVisible());
    // Instant members use up no time, so both run in a single frame and the last one decides.
    node->runAction(Sequence::create(Hide::create(), Show::create()));
    frames(1);
    EXPECT_TRUE(node->isVisible());
}

struct CloneCase {
    const char* name;
    // A factory and not a ready action: the table is built before any test runs, while the action
    // has to be made after SetUp has reset the engine.
    std::function<Action*()> make;
};

// GoogleTest uses this to show the parameter by name in its messages.
void PrintTo(const CloneCase& c, std::ostream* out) { *out << c.name; }

// RunningScene is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ActionClone : public action_test::RunningScene, public ::testing::WithParamInterface<CloneCase> {};

// The clone is taken after the original has run a while: it must still start from the beginning.
TEST_P(ActionClone, StartsFreshAndBehavesLikeTheOriginal) {
    Node* a = addNode();
    Node* b = addNode();
    for (Node* n : {a, b}) {
        // Away from the defaults, so that fades and moves to a fixed target depend on where they
        // start. Both nodes need the same values, as their snapshots are compared exactly.
        n->setOpacity(40);
        n->setPosition(5, 5);
    }
    Action* original = GetParam().make();
    a->runAction(original);
    std::vector<Snapshot> trail;
    // The copy gets 40 steps of its own, enough for the longest finite entries, which take 0.6 s
    // or 36 steps. The original runs 5 more because it starts earlier.
    constexpr int kSteps = 40, kCloneAt = 5;
    Action* copy = nullptr;
    std::vector<Snapshot> copyTrail;
    for (int step = 1; step <= kSteps + kCloneAt; ++step) {
        frames(1);
        trail.push_back(Snapshot::of(a));
        // Tested before the copy is made below, so the first entry comes from step 6, the copy's
        // own first step. copyTrail[0] thus pairs with trail[0].
        if (copy) copyTrail.push_back(Snapshot::of(b));
        if (step == kCloneAt) {
            // The shortest entries last 0.2 s, 12 steps, so at step 5 the original is still
            // running and held by the manager. A clone that took over its elapsed time would be 5
            // steps ahead in the comparison.
            copy = original->clone();
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(copy, original);
            b->runAction(copy);
        }
    }
    // Stops at the first step that differs, since the later ones would mostly repeat the same
    // failure.
    for (int k = 0; k < kSteps; ++k) ASSERT_EQ(copyTrail[k], trail[k]) << "step " << k + 1;
}

// Makes a new action on each call, which lets one entry use it twice in a sequence. It returns the
// finite type so that it can be a member of a container.
FiniteTimeAction* move() { return MoveBy::create(0.2f, Vec2(30, -10)); }

// The containers are tried with moves inside, so their clones must also copy their members. The
// RepeatForever entry goes out and back in 18 steps, which lets the 40 steps cover two whole
// rounds and part of a third. The names at the end become part of the test names, so they must be
// unique and made of plain letters or digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ActionClone,
    ::testing::Values(
        CloneCase{"MoveTo", [] { return MoveTo::create(0.3f, Vec2(30, 40)); }},
        CloneCase{"MoveBy", [] { return move(); }}, CloneCase{"ScaleTo", [] { return ScaleTo::create(0.3f, 2, 0.5f); }},
        CloneCase{"ScaleBy", [] { return ScaleBy::create(0.3f, 3); }},
        CloneCase{"RotateTo", [] { return RotateTo::create(0.3f, -90); }},
        CloneCase{"RotateBy", [] { return RotateBy::create(0.3f, 720); }},
        CloneCase{"SkewTo", [] { return SkewTo::create(0.3f, 10, 20); }},
        CloneCase{"FadeTo", [] { return FadeTo::create(0.3f, 200); }},
        CloneCase{"FadeIn", [] { return FadeIn::create(0.3f); }},
        CloneCase{"FadeOut", [] { return FadeOut::create(0.3f); }},
        CloneCase{"TintTo", [] { return TintTo::create(0.3f, 0, 128, 255); }},
        CloneCase{"Blink", [] { return Blink::create(0.5f, 4); }},
        CloneCase{"Place", [] { return Sequence::create(DelayTime::create(0.2f), Place::create(Vec2(1, 2))); }},
        CloneCase{"HideShow", [] { return Sequence::create(Hide::create(), DelayTime::create(0.2f), Show::create()); }},
        CloneCase{"Sequence", [] { return Sequence::create(move(), RotateBy::create(0.2f, 90), move()); }},
        CloneCase{"Spawn", [] { return Spawn::create(move(), ScaleTo::create(0.4f, 0.1f)); }},
        CloneCase{"Repeat", [] { return Repeat::create(move(), 3); }},
        CloneCase{"RepeatForever",
                  [] { return RepeatForever::create(Sequence::create(move(), MoveBy::create(0.1f, Vec2(-30, 10)))); }},
        CloneCase{"EaseSineOut", [] { return EaseSineOut::create(MoveTo::create(0.5f, Vec2(80, 0))); }},
        CloneCase{"EaseBackOut", [] { return EaseBackOut::create(MoveTo::create(0.5f, Vec2(80, 0))); }},
        CloneCase{"EaseElasticOut", [] { return EaseElasticOut::create(MoveTo::create(0.5f, Vec2(80, 0)), 0.4f); }},
        CloneCase{"EaseBounceOut", [] { return EaseBounceOut::create(MoveTo::create(0.5f, Vec2(80, 0))); }},
        CloneCase{"EaseInOut", [] { return EaseInOut::create(MoveTo::create(0.5f, Vec2(80, 0)), 3); }}),
    [](const ::testing::TestParamInfo<CloneCase>& info) { return std::string(info.param.name); });

TEST_F(ActionEffects, ClonedCallbacksCallTheSameFunction) {
    Node* node = addNode();
    int calls = 0;
    Action* original = Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }));
    node->runAction(original);
    node->runAction(original->clone());
    // Only the clone runs here. It adds 10 if it is handed the node it runs on, which makes 12
    // with one call each from the sequence and its clone.
    node->runAction(CallFuncN::create([&](Node* n) { calls += n == node ? 10 : 0; })->clone());
    frames(6);
    EXPECT_EQ(calls, 12);
}

}  // namespace
