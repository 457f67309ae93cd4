// Scheduling through nodes on the Director's frame: the order of updates, timers and actions, and nodes
// removed and released with clean-up by a callback during the walk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/instant_actions.h"
#include "tests/engine/actions/action_test_support.h"

namespace {

using namespace engine;

// Runs `onUpdate` from its per-frame update; sets *destroyed (when given) when it dies.
class HookNode : public Node {
public:
    static HookNode* create(bool* destroyed, std::function<void(HookNode*)> onUpdate) {
        auto* node = new HookNode();
        node->destroyed_ = destroyed;
        node->onUpdate_ = std::move(onUpdate);
        node->autorelease();
        return node;
    }
    ~HookNode() override {
        if (destroyed_) *destroyed_ = true;
    }
    void update(float) override {
        if (onUpdate_) onUpdate_(this);
    }

private:
    bool* destroyed_ = nullptr;
    std::function<void(HookNode*)> onUpdate_;
};

using NodeScheduling = action_test::RunningScene;

TEST_F(NodeScheduling, AFrameRunsUpdatesThenTimersThenActions) {
    std::vector<std::string> calls;
    Node* node = HookNode::create(nullptr, [&](HookNode*) { calls.push_back("update"); });
    scene_->addChild(node);
    node->runAction(CallFunc::create([&] { calls.push_back("action"); }));
    node->schedule([&](float) { calls.push_back("timer"); }, 0, "timer");
    node->scheduleUpdate();
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "timer", "action"}));
}

TEST_F(NodeScheduling, AnUpdateCanRemoveANodeWhoseCallbacksComeLaterInTheSameFrame) {
    bool victimDestroyed = false;
    int victimCalls = 0;
    auto* victim = HookNode::create(&victimDestroyed, [&](HookNode*) { ++victimCalls; });
    victim->schedule([&](float) { ++victimCalls; }, 0, "tick");
    auto* remover = HookNode::create(nullptr, [&](HookNode*) {
        if (victim) victim->removeFromParentAndCleanup(true);
        victim = nullptr;
    });
    scene_->addChild(remover);
    scene_->addChild(victim);
    remover->scheduleUpdate();
    victim->scheduleUpdate();
    frames(3);
    EXPECT_TRUE(victimDestroyed);
    EXPECT_EQ(victimCalls, 0);
}

TEST_F(NodeScheduling, ANodeCanRemoveItselfFromItsOwnUpdate) {
    bool destroyed = false;
    bool aliveAfterRemoval = false;
    int calls = 0;
    auto* node = HookNode::create(&destroyed, [&](HookNode* self) {
        ++calls;
        self->unscheduleAllCallbacks();
        self->removeFromParentAndCleanup(true);
        // The rest of its own update may still use the node.
        aliveAfterRemoval = !destroyed && self->getParent() == nullptr;
    });
    scene_->addChild(node);
    frames(1);  // the pool lets go of the new node: only its parent holds it now
    node->scheduleUpdate();
    frames(3);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeScheduling, ATimerCanRemoveItsNodeWithCleanup) {
    bool destroyed = false;
    bool aliveAfterRemoval = false;
    int calls = 0;
    Node* node = action_test::WatchedNode::create(&destroyed);
    scene_->addChild(node);
    node->schedule(
        [&, node](float) {
            ++calls;
            node->removeFromParentAndCleanup(true);
            aliveAfterRemoval = !destroyed && node->getParent() == nullptr;
        },
        0.1f, "leave");
    node->schedule([&](float) { calls += 100; }, 0.1f, "after");  // later in the same walk
    frames(20);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeScheduling, ANodeRemovedWithoutCleanupAndReaddedKeepsItsSchedules) {
    int calls = 0;
    Node* node = addNode();
    node->retain();
    node->schedule([&](float) { ++calls; }, 0, "tick");
    frames(2);
    node->removeFromParentAndCleanup(false);
    frames(5);
    EXPECT_EQ(calls, 2);
    scene_->addChild(node);
    node->release();
    frames(2);
    EXPECT_EQ(calls, 4);
}

}  // namespace
