// Coin flowers and the three pickups: their reach, coin values and labels by mode, and who may take
// what while another power-up is active.
#include <functional>
#include <string>

#include "classes/obstacles/shaft_fixture.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "obstacles/BlockGold.h"
#include "obstacles/PropA.h"
#include "obstacles/PropB.h"
#include "obstacles/PropC.h"

using namespace engine;

namespace {

class PickupTest : public ShaftTest {
public:
    // Looks only at the running scene's direct children and returns the first unnamed label whose
    // text starts with a plus, or null when there is none. rfind with position 0 can match only at
    // the start, so it is a prefix test.
    Label* floatingLabel() const {
        for (Node* child : runningScene()->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            if (label && label->getName().empty() && label->getString().rfind("+", 0) == 0) return label;
        }
        return nullptr;
    }
};

TEST_F(PickupTest, CoinValueAndLabelColourFollowTheMode) {
    struct Case {
        int mode, value;
        Color3B colour;
    };
    // The value equals the mode, while the colour is shared by modes 1 and 2 and differs only in
    // mode 3.
    const Case cases[] = {{1, 1, {72, 38, 26}}, {2, 2, {72, 38, 26}}, {3, 3, {209, 174, 116}}};
    for (const Case& c : cases) {
        freshScene(c.mode);
        // Moving the layer down by 500 makes layer and screen coordinates differ: a flower at
        // height 1000 must get its label at 1000 - 500 = 500.
        game->setPositionY(-500);
        BlockGold* flower = putMiddle(BlockGold::create(), Vec2(300, 1000));
        pickupPointAt(flower->getPosition());
        step();
        EXPECT_EQ(game->roundCoins, c.value) << "mode " << c.mode;
        EXPECT_EQ(played("coin.mp3"), 1);
        Label* label = floatingLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "+" + std::to_string(c.value));
        EXPECT_EQ(label->getColor(), c.colour);
        // The flower's place on the screen; the label starts to rise in the next frame.
        EXPECT_FLOAT_EQ(label->getPositionX(), 300);
        EXPECT_FLOAT_EQ(label->getPositionY(), 500);
        EXPECT_FLOAT_EQ(label->getGlobalZOrder(), 100);
        // Collected once: it no longer updates, and its picture has burst into four pieces.
        step(5);
        // The test has not moved the pickup point off the flower, so a flower that still collected
        // would have added more coins during these five frames.
        EXPECT_EQ(game->roundCoins, c.value);
        EXPECT_EQ(flower->getChildByName("block"), nullptr);
        EXPECT_EQ(flower->getChildrenCount(), 4);
        // The extra reference keeps the flower alive once its layer drops it, so getParent() can
        // still be read below; release() gives it back.
        flower->retain();
        // At 60 frames a second, 55 frames have now passed since the pickup, about 0.92 s: just
        // past the label's life but before the burst ends. The ten that follow bring it to about
        // 1.08 s.
        step(50);
        EXPECT_EQ(floatingLabel(), nullptr);  // the label lives 0.9 s
        EXPECT_NE(flower->getParent(), nullptr);
        step(10);  // the burst is over: the flower leaves
        EXPECT_EQ(flower->getParent(), nullptr);
        flower->release();
    }
}

// Each collects when the pickup point is at most its reach away (68 for a flower, 100 for the
// pickups), and not a hundredth of a point beyond.
TEST_F(PickupTest, EachCollectsWithinItsReachOfThePickupPoint) {
    struct Kind {
        const char* name;
        float reach;
        std::function<Node*(PickupTest&)> make;
        std::function<bool(PickupTest&)> collected;
    };
    const Kind kinds[] = {
        {"flower", 68, [](PickupTest& t) -> Node* { return t.putMiddle(BlockGold::create(), Vec2(320, 1000)); },
         [](PickupTest& t) { return t.game->roundCoins == 1; }},
        {"dash", 100, [](PickupTest& t) -> Node* { return t.putMiddle(PropA::create(), Vec2(320, 1000)); },
         [](PickupTest& t) { return t.config->propAOn; }},
        {"bubble", 100, [](PickupTest& t) -> Node* { return t.putMiddle(PropB::create(), Vec2(320, 1000)); },
         [](PickupTest& t) { return t.config->propBOn; }},
        {"retraction", 100, [](PickupTest& t) -> Node* { return t.putMiddle(PropC::create(), Vec2(320, 1000)); },
         [](PickupTest& t) { return t.config->propCOn; }},
    };
    for (const Kind& kind : kinds) {
        // The first distance is the reach itself and must collect; the second, 68.01 for a flower,
        // must not.
        for (float d : {kind.reach, kind.reach + 0.01f}) {
            // Along an axis the distance needs no rounding: 1000 + 68 and 320 + 100 are exact as
            // floats, so the limit itself can be tested. A diagonal offset could land slightly to
            // either side of it.
            for (const Vec2& direction : {Vec2(0, 1), Vec2(1, 0)}) {
                // Each combination needs a new scene: a power-up flag still set from the case at
                // 100 would make the one at 100.01 look collected.
                freshScene();
                Node* object = kind.make(*this);
                pickupPointAt(object->getPosition() + direction * d);
                step();
                // The exact float comparison works because d is a copy of kind.reach in the first
                // case, not a recomputed value.
                EXPECT_EQ(kind.collected(*this), d == kind.reach) << kind.name << " at " << d;
            }
        }
    }
}

// Taken means the layer's power-up started (its sound played); every touched pickup is gone.
TEST_F(PickupTest, TakeUpRulesWhileAnotherPowerUpIsActive) {
    struct Kind {
        const char* name;
        std::function<Node*(PickupTest&)> make;
        const char* startSound;
    };
    const Kind kinds[] = {
        {"dash", [](PickupTest& t) -> Node* { return t.putMiddle(PropA::create(), Vec2(320, 1000)); }, "chongci.mp3"},
        {"bubble", [](PickupTest& t) -> Node* { return t.putMiddle(PropB::create(), Vec2(320, 1000)); }, "wudi.mp3"},
        {"retraction", [](PickupTest& t) -> Node* { return t.putMiddle(PropC::create(), Vec2(320, 1000)); },
         "shouhuijianci.mp3"},
    };
    struct Case {
        const char* kind;
        char active;  // 0, 'A', 'B' or 'C'
        bool taken;
    };
    // Three pickups against four states. A dash is refused only while a dash is already on; the
    // bubble and the retraction are taken only when nothing is active.
    const Case cases[] = {{"dash", 0, true},          {"dash", 'A', false},       {"dash", 'B', true},
                          {"dash", 'C', true},        {"bubble", 0, true},        {"bubble", 'A', false},
                          {"bubble", 'B', false},     {"bubble", 'C', false},     {"retraction", 0, true},
                          {"retraction", 'A', false}, {"retraction", 'B', false}, {"retraction", 'C', false}};
    for (const Case& c : cases) {
        freshScene();
        // The flags are set directly instead of starting the power-up, so no start sound is played
        // beforehand and the count below belongs to this pickup alone.
        config->propAOn = c.active == 'A';
        config->propBOn = c.active == 'B';
        config->propCOn = c.active == 'C';
        const Kind* kind = nullptr;
        for (const Kind& k : kinds) {
            // The name in a case must match one in kinds exactly, or kind stays null and is
            // dereferenced below.
            if (std::string(k.name) == c.kind) kind = &k;
        }
        Node* pickup = kind->make(*this);
        // Most cases remove the pickup from its layer within the step, and its parent is read
        // after that.
        pickup->retain();
        pickupPointAt(pickup->getPosition());
        step();
        std::string what = std::string(c.kind) + " with " + (c.active ? std::string(1, c.active) : "nothing") + " on";
        EXPECT_EQ(played(kind->startSound), c.taken ? 1 : 0) << what;
        // After one frame only a taken retraction still has a parent, because it bursts in place.
        // A refused one leaves at once, like the dash and the bubble whether taken or not.
        bool bursting = c.taken && std::string(c.kind) == "retraction";
        EXPECT_EQ(pickup->getParent() != nullptr, bursting) << what;
        pickup->release();
    }
}

TEST_F(PickupTest, ATakenRetractionBurstsInPlaceForSixTenthsOfASecond) {
    PropC* pickup = putMiddle(PropC::create(), Vec2(320, 1000));
    pickup->retain();
    pickupPointAt(pickup->getPosition());
    step();
    ASSERT_NE(pickup->getChildByName("absopt"), nullptr);
    EXPECT_FALSE(pickup->getChildByName("block")->isVisible());
    EXPECT_FALSE(pickup->getChildByTag(1)->isVisible());
    // 34 frames are about 0.57 s, just short of the burst's end; the three after them make about
    // 0.62 s.
    step(34);
    EXPECT_NE(pickup->getParent(), nullptr);
    step(3);
    EXPECT_EQ(pickup->getParent(), nullptr);
    pickup->release();
}

TEST_F(PickupTest, FlowersAndPickupsVanishInTheFrameTheRoundEnds) {
    putMiddle(BlockGold::create(), Vec2(300, 1500));
    putMiddle(PropA::create(), Vec2(300, 1800));
    putMiddle(PropB::create(), Vec2(300, 2100));
    putMiddle(PropC::create(), Vec2(300, 2400));
    // With the bird out of reach, nothing is collected, so an empty layer at the end can be put
    // down to the round ending.
    birdAway();
    step();
    game->isOver = true;
    // A single frame has to be enough here, whereas bees and pens stay for another half second.
    step();
    EXPECT_EQ(game->middleLayer->getChildrenCount(), 0);
}

}  // namespace
