// The node tree: z-order ties, lookup, reference counting, lifecycle propagation, clean-up and
// changes to the tree from inside callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/scene/sprite.h"
#include "scene_test_env.h"

namespace {

using engine::Node;
using scene_test::ProbeNode;

// Joins the names in child order, so that with one-letter names a whole ordering can be compared
// as a single string.
std::string namesOf(const Node* parent) {
    std::string out;
    for (const Node* child : parent->getChildren()) out += child->getName();
    return out;
}

Node* named(const std::string& name) {
    Node* node = Node::create();
    node->setName(name);
    return node;
}

class NodeTree : public scene_test::EngineTest {};

// Sorting by z gives d (-1), then b and e (0), then a and c (1); within a z the earlier insertion
// comes first, hence "dbeac".
TEST_F(NodeTree, ChildrenSortByLocalZWithTiesInInsertionOrder) {
    Node* parent = Node::create();
    parent->addChild(named("a"), 1);
    parent->addChild(named("b"), 0);
    parent->addChild(named("c"), 1);
    parent->addChild(named("d"), -1);
    parent->addChild(named("e"), 0);
    EXPECT_EQ(namesOf(parent), "dbeac");

    // A new z puts the node after the others of that z; re-setting the same z changes nothing.
    parent->getChildByName("b")->setLocalZOrder(1);
    EXPECT_EQ(namesOf(parent), "deacb");
    parent->getChildByName("a")->setLocalZOrder(1);
    EXPECT_EQ(namesOf(parent), "deacb");
    // Leaving z 1 and coming back counts as two real changes, unlike setting the same value again:
    // a first goes behind e at z 0, then behind c and b at z 1, which ends in "decba".
    parent->getChildByName("a")->setLocalZOrder(0);
    parent->getChildByName("a")->setLocalZOrder(1);
    EXPECT_EQ(namesOf(parent), "decba");
}

TEST_F(NodeTree, LookupFindsTheFirstMatchByNameOrTag) {
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    engine::Sprite* sprite = engine::Sprite::create();
    parent->addChild(first, 5, "twin");
    parent->addChild(second, 0, "twin");  // sorts before first (lower z)
    parent->addChild(sprite, 0, 7);
    EXPECT_EQ(parent->getChildByName("twin"), second);
    EXPECT_EQ(parent->getChildByTag(7), sprite);
    EXPECT_EQ(parent->getChildByName<engine::Sprite*>("missing"), nullptr);
    EXPECT_EQ(parent->getChildByTag(Node::INVALID_TAG), nullptr);  // untagged children are not matched
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    parent->removeChildByTag(7);
    // Two children carry this name, and one call removes just the first in sorted order, which is
    // second. The lookup after it therefore finds first, the single child left.
    parent->removeChildByName("twin");
    EXPECT_EQ(parent->getChildByName("twin"), first);
    EXPECT_EQ(parent->getChildrenCount(), 1);
}

TEST_F(NodeTree, AddingRetainsAndRemovingReleases) {
    bool destroyed = false;
    Node* parent = Node::create();
    // The pool is cleared below while parent is still needed. Without this reference the clear
    // would destroy parent and, with it, the child whose count is being checked.
    parent->retain();
    ProbeNode* child = ProbeNode::create(&destroyed);
    parent->addChild(child);
    // Gives up the reference that create() left with the pool. The count of 1 that remains is the
    // one addChild took, so the removal further down destroys the child at once.
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), parent);

    parent->removeChild(child);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->release();
}

TEST_F(NodeTree, ReleasingAParentReleasesItsChildren) {
    bool destroyed = false;
    Node* parent = Node::create();
    parent->addChild(ProbeNode::create(&destroyed));
    // The test holds no reference to parent, so the clear drops its last one. The child goes only
    // if the parent's destructor gives back the reference addChild took.
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_TRUE(destroyed);
}

TEST_F(NodeTree, ANodeAlreadyParentedIsNotAddedTwice) {
    // The expected messages are registered before the calls that cause them; TearDown checks the
    // watch, and a misuse line nobody expected fails the test.
    misuse.expect("NODE: addChild of a node that already has a parent");
    misuse.expect("NODE: addChild with a null child");
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    // A refused add must change neither side: the child stays with a, and b stays empty.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0);
    a->addChild(nullptr);
    EXPECT_EQ(a->getChildrenCount(), 1);
}

TEST_F(NodeTree, EnterAndExitReachTheWholeSubtree) {
    engine::Scene* scene = runScene();
    Node* branch = Node::create();
    Node* leaf = Node::create();
    branch->addChild(leaf);
    // Having a parent is not enough to run: branch is not in a running scene yet.
    EXPECT_FALSE(leaf->isRunning());

    scene->addChild(branch);
    EXPECT_TRUE(branch->isRunning());
    EXPECT_TRUE(leaf->isRunning());
    EXPECT_EQ(leaf->getScene(), scene);

    Node* late = Node::create();
    // The leaf is already running, so a node added under it is entered during addChild, without
    // waiting for a frame.
    leaf->addChild(late);
    EXPECT_TRUE(late->isRunning());

    // Removal gives back the tree's reference to branch. This one keeps the subtree alive so that
    // leaf and late can still be asked about their state.
    branch->retain();
    branch->removeFromParentAndCleanup(false);
    EXPECT_FALSE(leaf->isRunning());
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(leaf->getScene(), nullptr);
    branch->release();
}

TEST_F(NodeTree, ActionsAndUpdatesWaitUntilTheNodeRuns) {
    engine::Scene* scene = runScene();
    ProbeNode* node = ProbeNode::create();
    node->scheduleUpdate();
    node->runAction(engine::MoveBy::create(1, engine::Vec2(60, 0)));
    // Three frames pass while the node has no parent. They must not be counted later either: the
    // position below is 3, not 6, at 60 units a second and 1/60 s a frame.
    step(3);
    EXPECT_EQ(node->updates, 0);
    EXPECT_EQ(node->getPositionX(), 0);

    scene->addChild(node);
    step(3);
    EXPECT_EQ(node->updates, 3);
    EXPECT_NEAR(node->getPositionX(), 3, 1e-3);
}

TEST_F(NodeTree, RemovalWithoutCleanupPausesAndReAddingResumes) {
    engine::Scene* scene = runScene();
    ProbeNode* node = ProbeNode::create();
    scene->addChild(node);
    node->scheduleUpdate();
    node->runAction(engine::MoveBy::create(1, engine::Vec2(60, 0)));
    step(2);
    // Between the two parents the tree holds no reference, so the test keeps the node alive until
    // addChild has taken a new one.
    node->retain();
    node->removeFromParentAndCleanup(false);
    step(2);
    // The two detached frames add nothing. After re-adding, the counts go on from where they
    // stopped, 2 + 1 = 3 for both the updates and the move, so the action is resumed and not
    // restarted.
    EXPECT_EQ(node->updates, 2);
    EXPECT_NEAR(node->getPositionX(), 2, 1e-3);

    scene->addChild(node);
    node->release();
    step(1);
    EXPECT_EQ(node->updates, 3);
    EXPECT_NEAR(node->getPositionX(), 3, 1e-3);
}

TEST_F(NodeTree, CleanupStopsActionsSchedulesAndListenersOfTheSubtree) {
    engine::Scene* scene = runScene();
    Node* parent = Node::create();
    ProbeNode* child = ProbeNode::create();
    parent->addChild(child);
    scene->addChild(parent);

    // One of each kind of subscription is set up on the child: an update, a named timer with
    // interval 0 that fires every frame, an endless action and a touch listener. The step then
    // shows the update live before the clean-up.
    int timerCalls = 0;
    child->scheduleUpdate();
    child->schedule([&](float) { ++timerCalls; }, 0, "tick");
    child->runAction(engine::RepeatForever::create(engine::RotateBy::create(1, 360)));
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, child);
    step();
    ASSERT_EQ(child->updates, 1);

    child->retain();
    // The clean-up is asked of the parent, yet the checks look at the child: it has to travel down
    // the subtree. The test keeps a reference to the child but none to the parent, which leaves
    // the child free to be added again.
    parent->removeFromParentAndCleanup(true);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_FALSE(director()->getEventDispatcher()->hasListenersForTarget(child));

    // Even back in a running scene nothing comes back.
    scene->addChild(child);
    step(2);
    EXPECT_EQ(child->updates, 1);
    EXPECT_EQ(timerCalls, 1);
    child->release();
}

TEST_F(NodeTree, ANodeRemovingItselfFromItsUpdateIsNotCalledAgain) {
    engine::Scene* scene = runScene();
    bool destroyed = false;
    ProbeNode* node = ProbeNode::create(&destroyed);
    ProbeNode* sibling = ProbeNode::create();
    scene->addChild(node);
    scene->addChild(sibling);
    node->scheduleUpdate();
    sibling->scheduleUpdate();
    // The removal happens while the scheduler is going through the updates of this frame. The
    // sibling must still get its turn in that same frame, which its count of 3 after three frames
    // shows.
    node->onUpdate = [](ProbeNode* self) { self->removeFromParentAndCleanup(true); };
    step(3);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(sibling->updates, 3);
}

TEST_F(NodeTree, ANodeRemovedByItsOwnActionCallbackStopsEverything) {
    engine::Scene* scene = runScene();
    bool destroyed = false;
    ProbeNode* node = ProbeNode::create(&destroyed);
    scene->addChild(node);
    node->scheduleUpdate();
    int ticks = 0;
    // Runs after the removing action in the same frame's walk, and every frame.
    node->runAction(engine::Sequence::create(engine::DelayTime::create(2.0f / 60.0f), engine::CallFunc::create([node] {
                                                 node->removeFromParentAndCleanup(true);
                                             })));
    // Started after the removing sequence, so its turn comes later in a frame. It ticks in the
    // first frame and is cut off in the second before that turn, which leaves ticks at 1.
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(1.0f / 60.0f), engine::CallFunc::create([&ticks] { ++ticks; }))));
    int updatesBefore = 0;
    // Copies the count out of the node at each update, because the node no longer exists when the
    // test checks it.
    node->onUpdate = [&](ProbeNode* self) { updatesBefore = self->updates; };
    step(5);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(updatesBefore, 2);
    EXPECT_EQ(ticks, 1);
}

TEST_F(NodeTree, EnteringChildCanRemoveItsSiblingsSafely) {
    // A child whose onEnter removes a sibling that is still waiting to be entered.
    class Remover : public Node {
    public:
        // A plain pointer without a reference: the victim is kept by the tree and the pool alone,
        // so taking it out of the tree can destroy it.
        Node* victim = nullptr;
        void onEnter() override {
            // The base class runs first, so the remover's own entering is done before it changes
            // the child list that its parent is walking.
            Node::onEnter();
            if (victim) victim->removeFromParentAndCleanup(true);
        }
    };
    engine::Scene* scene = runScene();
    Node* branch = Node::create();
    auto* remover = engine::createWithInit<Remover>();
    bool victimDestroyed = false;
    ProbeNode* victim = ProbeNode::create(&victimDestroyed);
    remover->victim = victim;
    // The order matters: remover is entered first, when victim has not been reached. The walk must
    // then cope with a child that left before its turn.
    branch->addChild(remover);
    branch->addChild(victim);
    scene->addChild(branch);
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_TRUE(victimDestroyed);
    EXPECT_EQ(branch->getChildrenCount(), 1);
}

TEST_F(NodeTree, DisplayedOpacityCascadesOnlyWhereEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(true);
    // Channels multiply on a 0 to 255 scale: 128 * 128 / 255 is about 64.25, which is shown as 64.
    // The colours below work alike, with 255 * 100 / 255 = 100, 0 * 200 / 255 = 0 and 100 * 255 /
    // 255 = 100.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setColor(engine::Color3B(255, 0, 100));
    parent->setCascadeColorEnabled(true);
    child->setColor(engine::Color3B(100, 200, 255));
    EXPECT_EQ(child->getDisplayedColor(), engine::Color3B(100, 0, 100));
}

TEST_F(NodeTree, PauseStopsOnlyThisNodesUpdatesAndActions) {
    engine::Scene* scene = runScene();
    ProbeNode* parent = ProbeNode::create();
    ProbeNode* child = ProbeNode::create();
    parent->addChild(child);
    scene->addChild(parent);
    parent->scheduleUpdate();
    child->scheduleUpdate();
    parent->runAction(engine::MoveBy::create(1, engine::Vec2(60, 0)));
    // Pausing does not travel down the tree as leaving it does: the child goes on getting its two
    // updates. The parent's action keeps its place, so the one frame after resume moves it by 1.
    parent->pause();
    step(2);
    EXPECT_EQ(parent->updates, 0);
    EXPECT_EQ(child->updates, 2);
    EXPECT_EQ(parent->getPositionX(), 0);
    parent->resume();
    step(1);
    EXPECT_EQ(parent->updates, 1);
    EXPECT_NEAR(parent->getPositionX(), 1, 1e-3);
}

}  // namespace

namespace {

// A member that, when reached, removes itself, one sibling before it and one after it, and adds a
// new child: the walk goes on over the children as they were, skipping those that have left, and
// every child it holds stays alive until it ends.
TEST_F(NodeTree, AWalkOfTheChildrenSurvivesMembersRemovingThemselvesAndOthers) {
    engine::Scene* scene = runScene();
    Node* parent = named("P");
    bool bGone = false, dGone = false;
    ProbeNode* b = ProbeNode::create(&bGone);
    ProbeNode* d = ProbeNode::create(&dGone);
    b->setName("b");
    d->setName("d");
    Node* a = named("a");
    // The casts give the braced list a single element type, without which the loop's initializer
    // list could not be deduced.
    for (Node* child : {a, static_cast<Node*>(b), named("c"), static_cast<Node*>(d), named("e")})
        parent->addChild(child);
    scene->addChild(parent);
    engine::AutoreleasePool::getInstance().clear();  // the tree holds the only references

    std::string visited;
    parent->forEachChild([&](Node* child) {
        visited += child->getName();
        // The changes are made during b's turn alone: a has been visited, d is still to come, and
        // f is new. So d is skipped and f is not visited, which gives "abce", while the list
        // afterwards reads "cef".
        if (child != b) return;
        parent->removeChild(a);
        parent->removeChild(d);
        // This drops the tree's reference to b, the last one outside the walk. The walk's own hold
        // keeps b alive until it ends, and bGone is checked again after that.
        b->removeFromParent();
        EXPECT_FALSE(bGone) << "a member that removed itself died inside its own turn";
        parent->addChild(named("f"));
    });
    EXPECT_EQ(visited, "abce");
    EXPECT_EQ(namesOf(parent), "cef");
    EXPECT_TRUE(bGone);
    EXPECT_TRUE(dGone);
}

}  // namespace

namespace {

// A node whose update and draw run a hook, and that reports its death.
class HookedNode : public Node {
public:
    // The pointer must not be null and must outlive the node, because the destructor writes
    // through it without a test.
    static HookedNode* create(bool* destroyed) {
        auto* node = new HookedNode();
        node->destroyed_ = destroyed;
        node->init();
        node->autorelease();
        return node;
    }
    ~HookedNode() override { *destroyed_ = true; }
    void update(float) override {
        if (onUpdate) onUpdate();
    }
    void draw(engine::DrawContext&, const engine::AffineTransform&) override {
        if (onDraw) onDraw();
    }
    // Either hook may be left empty, and the call then does nothing. Neither override calls the
    // base class.
    std::function<void()> onUpdate, onDraw;

private:
    bool* destroyed_ = nullptr;
};

// One way of reaching the removal. `arrange` only sets things up; the callback it is given runs
// later, from inside the child's call during a frame or a draw pass.
struct ParentRemoval {
    const char* name;
    // Arranges for removeParent() to run from one kind of call of the child's.
    std::function<void(HookedNode* child, std::function<void()> removeParent)> arrange;
};

// gtest finds this by its name when it prints a parameter. Without it a failure would show the raw
// bytes of the struct.
void PrintTo(const ParentRemoval& c, std::ostream* out) { *out << c.name; }

class ParentRemovedByItsChild : public scene_test::EngineTest, public ::testing::WithParamInterface<ParentRemoval> {};

// The child takes its parent (which only the tree holds) out of the tree with clean-up from inside
// one of its own calls: both die once the call and the walks around it are over, never during them.
TEST_P(ParentRemovedByItsChild, FromInsideAChildsCallBothDieAfterIt) {
    engine::Scene* scene = runScene();
    bool parentGone = false, childGone = false;
    Node* holder = named("holder");
    scene->addChild(holder);
    HookedNode* parent = HookedNode::create(&parentGone);
    HookedNode* child = HookedNode::create(&childGone);
    child->setContentSize(engine::Size(640, 1136));
    parent->addChild(child);
    holder->addChild(parent);
    // From here on the tree holds the only references: holder keeps parent, and parent keeps
    // child. Taking parent out therefore puts both lives at stake at once.
    engine::AutoreleasePool::getInstance().clear();
    int removals = 0;
    // The callback captures the test's locals by reference, so it must not run after the test body
    // has ended. It uses the child again after the removal to show that the object is still alive.
    GetParam().arrange(child, [&] {
        ++removals;
        parent->removeFromParent();
        EXPECT_FALSE(childGone) << "the child died inside its own call";
        child->setPosition(1, 1);  // still usable here
    });
    step(2);
    engine::render::CommandList list;
    // The Draw case depends on the child's draw being called, which this pass over the scene is
    // there to reach. The step after it lets any release that was put off take place before the
    // checks.
    director()->buildCommandList(list);
    step();
    // Exactly one removal shows both that the case fired its call and that no further call reached
    // a child already out of the tree.
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(holder->getChildrenCount(), 0);
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParentRemovedByItsChild,
    ::testing::Values(ParentRemoval{"Update",
                                    [](HookedNode* child, std::function<void()> remove) {
                                        child->onUpdate = remove;
                                        child->scheduleUpdate();
                                    }},
                      ParentRemoval{"Timer",
                                    [](HookedNode* child, std::function<void()> remove) {
                                        child->scheduleOnce([remove](float) { remove(); }, 0, "remove");
                                    }},
                      ParentRemoval{"ActionCallback",
                                    [](HookedNode* child, std::function<void()> remove) {
                                        // The delay after the callback keeps the sequence
                                        // unfinished, so the action is still in progress when its
                                        // target is removed.
                                        child->runAction(engine::Sequence::create(
                                            {engine::CallFunc::create(remove), engine::DelayTime::create(1)}));
                                    }},
                      ParentRemoval{"TouchHandler",
                                    [](HookedNode* child, std::function<void()> remove) {
                                        auto* listener = engine::EventListenerTouchOneByOne::create();
                                        // The listener goes away with the child's clean-up in the
                                        // middle of its own call, and still returns true to claim
                                        // the touch for a node that has left.
                                        listener->onTouchBegan = [remove](engine::Touch*, engine::Event*) {
                                            remove();
                                            return true;
                                        };
                                        auto* events = engine::Director::getInstance()->getEventDispatcher();
                                        events->addEventListenerWithSceneGraphPriority(listener, child);
                                        // The touch is queued rather than delivered, so the
                                        // handler runs within a later frame. The point (10, 10)
                                        // lies inside the child's 640 x 1136 area.
                                        events->queueTouchBegan(0, engine::Vec2(10, 10));
                                    }},
                      ParentRemoval{"Draw",
                                    [](HookedNode* child, std::function<void()> remove) {
                                        // The lambda is mutable and carries its own `done`, which
                                        // lives on in the stored function between draws. It is set
                                        // before the removal, so a further draw would not remove
                                        // twice.
                                        child->onDraw = [remove, done = false]() mutable {
                                            if (done) return;
                                            done = true;
                                            remove();
                                        };
                                    }}),
    [](const ::testing::TestParamInfo<ParentRemoval>& info) { return std::string(info.param.name); });

}  // namespace
