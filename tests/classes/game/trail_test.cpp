// The pooled trail against the trail it replaced (a new sprite running its own action sequence each
// time): the same positions, scales, turns and removal step, and the pool reused round after round.
#include <vector>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "game/Trail.h"
#include "support/game_harness.h"

using namespace engine;

namespace {

class TrailTest : public harness::GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        game = openReadyGameScene();
        ASSERT_NE(game, nullptr);
        layer = Layer::create();
        game->addChild(layer);
    }
    // The particle as it was made before the pool, shed in the same step.
    Sprite* referenceParticle(const Vec2& bird, const Vec2& offset) {
        Sprite* particle = Sprite::create(HelloWorld::skinPicture(1, 7));
        particle->setPosition(bird + Vec2(0, particle->getContentSize().height / 2 + 17));
        layer->addChild(particle);
        particle->runAction(Sequence::create(
            Spawn::create(MoveBy::create(0.2f, offset), ScaleTo::create(0.8f, 0.1f), RotateBy::create(0.8f, 360)),
            RemoveSelf::create()));
        return particle;
    }
    std::vector<Node*> pooled() const {
        std::vector<Node*> out;
        for (Node* child : layer->getChildren()) {
            if (dynamic_cast<TrailParticle*>(child)) out.push_back(child);
        }
        return out;
    }

    HelloWorld* game = nullptr;
    Layer* layer = nullptr;
};

TEST_F(TrailTest, APooledParticleMovesAndLeavesExactlyAsItsOwnActionsWould) {
    Trail trail(layer);
    struct Case {
        Vec2 bird, offset;
    };
    const Case cases[] = {{{300, 500}, {-30, 0}}, {{120.5f, 900.25f}, {30, 0}}, {{300, 500}, {-30, 0}}};
    for (const Case& c : cases) {
        Sprite* reference = nullptr;
        duringNextStep([&] {
            reference = referenceParticle(c.bird, c.offset);
            trail.shed(c.bird, c.offset, true, 0);
        });
        step();
        ASSERT_NE(reference, nullptr);
        reference->retain();
        std::vector<Node*> live = pooled();
        ASSERT_EQ(live.size(), 1u);
        Node* particle = live[0];
        particle->retain();
        int steps = 0;
        while (reference->getParent() && steps < 100) {
            EXPECT_EQ(particle->getPosition(), reference->getPosition()) << "step " << steps;
            EXPECT_EQ(particle->getScaleX(), reference->getScaleX()) << "step " << steps;
            EXPECT_EQ(particle->getScaleY(), reference->getScaleY()) << "step " << steps;
            EXPECT_EQ(particle->getRotation(), reference->getRotation()) << "step " << steps;
            EXPECT_EQ(particle->getParent(), layer);
            step();
            ++steps;
        }
        EXPECT_EQ(steps, 48);  // 0.8 s
        EXPECT_EQ(particle->getParent(), nullptr) << "it leaves in the step its reference does";
        EXPECT_EQ(particle->getScaleX(), reference->getScaleX());
        EXPECT_EQ(particle->getRotation(), reference->getRotation());
        particle->release();
        reference->release();
    }
    // One particle at a time needed one, and the pool kept its first eight.
    EXPECT_EQ(trail.poolSize(), 8u);
}

TEST_F(TrailTest, ParticlesAreAddedLastLikeNewNodesAndThePoolGrowsOnlyWhenAllAreOut) {
    Trail trail(layer);
    Node* before = Node::create();
    layer->addChild(before);
    for (int i = 0; i < 9; ++i) {
        duringNextStep([&] { trail.shed(Vec2(200, 300), Vec2(30, 0), i % 2 == 0, i == 0 ? 5.0f : 0.0f); });
        step();
    }
    std::vector<Node*> live = pooled();
    ASSERT_EQ(live.size(), 9u);
    EXPECT_EQ(trail.poolSize(), 9u);
    EXPECT_EQ(layer->getChildren().front(), before);
    EXPECT_FALSE(live[1]->isVisible());
    EXPECT_EQ(live[0]->getGlobalZOrder(), 5.0f);
    step(48);
    EXPECT_TRUE(pooled().empty());
    // A reused particle starts afresh: whole size, upright, the new depth, on top of what came since.
    Node* after = Node::create();
    layer->addChild(after);
    duringNextStep([&] { trail.shed(Vec2(200, 300), Vec2(-30, 0), true, 0); });
    step(2);
    live = pooled();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(layer->getChildren().back(), live[0]);
    EXPECT_EQ(live[0]->getGlobalZOrder(), 0.0f);
    EXPECT_GT(live[0]->getScaleX(), 0.95f);
    EXPECT_LT(live[0]->getPositionX(), 200);
    EXPECT_EQ(trail.poolSize(), 9u);

    // One taken off the layer mid-flight is free again and flies afresh from its new start.
    live[0]->removeFromParentAndCleanup(false);
    duringNextStep([&] { trail.shed(Vec2(400, 300), Vec2(30, 0), true, 0); });
    step(2);
    live = pooled();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_GT(live[0]->getPositionX(), 400);
    EXPECT_EQ(trail.poolSize(), 9u);
    step(47);
    EXPECT_TRUE(pooled().empty());
}

}  // namespace
