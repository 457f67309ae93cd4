// Touch delivery: priority by drawing order (global z counted), fixed priorities, claiming and
// swallowing, invisible and inactive nodes, the frame-start queue, and handlers that change the
// listener list or the tree while a touch is being delivered.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/event.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/input/touch.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene_test_env.h"

namespace {

using engine::Event;
using engine::EventListenerTouchOneByOne;
using engine::Node;
using engine::Touch;
using engine::Vec2;

// Checks touch delivery by comparing one log string. Each test gets a fresh scene. The helpers
// build nodes, attach listeners that append a tag and a phase letter, and queue a whole touch
// before stepping one frame, so the expected string states both who was called and in which order.
// Tests that need other behaviour replace a callback on the listener they got back. Queued touches
// reach no listener until the frame steps, so a test queues first, steps next and reads the log
// last.
class Dispatch : public scene_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    engine::EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // A listener on `node` that logs "<tag>:<phase>" and claims when `claims`.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& tag, bool claims, bool swallow) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The tag and the claim are captured by value, because the handler runs long after this
        // call has returned.
        listener->onTouchBegan = [this, tag, claims](Touch*, Event*) {
            log += tag + "b ";
            return claims;
        };
        // The later phases go to listeners whose began handler returned true, so a tag that
        // appears with "b" alone marks a listener that declined.
        listener->onTouchMoved = [this, tag](Touch*, Event*) { log += tag + "m "; };
        listener->onTouchEnded = [this, tag](Touch*, Event*) { log += tag + "e "; };
        listener->onTouchCancelled = [this, tag](Touch*, Event*) { log += tag + "c "; };
        // With a null node the listener stays unregistered, which lets the caller give it a fixed
        // priority instead.
        if (node) dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    Node* child(Node* parent, int z, const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node, z);
        return node;
    }
    // All three phases are queued before the single step, so one frame delivers them in queue
    // order. A claiming listener "n" logs "nb nm ne ", a declining one just "nb ".
    void tap() {
        dispatcher()->queueTouchBegan(0, Vec2(10, 10));
        dispatcher()->queueTouchMoved(0, Vec2(12, 10));
        dispatcher()->queueTouchEnded(0, Vec2(12, 10));
        step();
    }

    // Held without a retain. After a test has replaced the scene, this pointer is only compared,
    // not dereferenced.
    engine::Scene* scene = nullptr;
    std::string log;
};

// Drawing runs belowBack, back, insideBack, front, and touches are offered in the reverse order.
// The z of 5 ranks insideBack only among the children of back, so it does not beat front with its
// 1. Nobody claims, so all four are asked.
TEST_F(Dispatch, TheNodeDrawnOnTopIsAskedFirst) {
    Node* back = child(scene, 0, "back");
    Node* front = child(scene, 1, "front");
    Node* insideBack = child(back, 5, "insideBack");  // drawn with its parent, below `front`
    Node* belowBack = child(back, -1, "belowBack");   // drawn before its parent
    listen(back, "back", false, false);
    listen(front, "front", false, false);
    listen(insideBack, "insideBack", false, false);
    listen(belowBack, "belowBack", false, false);
    tap();
    EXPECT_EQ(log, "frontb insideBackb backb belowBackb ");
}

// Global z is compared before the tree: lifted at 1 comes first although its parent lies below
// front, and sunk at -1 comes last although its parent is on top. The two nodes left at the
// default fall between them and keep their tree order.
TEST_F(Dispatch, GlobalZOrderOverridesTheTreeOrder) {
    Node* back = child(scene, 0, "back");
    Node* front = child(scene, 1, "front");
    Node* lifted = child(back, 0, "lifted");
    lifted->setGlobalZOrder(1);
    Node* sunk = child(front, 0, "sunk");
    sunk->setGlobalZOrder(-1);
    listen(back, "back", false, false);
    listen(front, "front", false, false);
    listen(lifted, "lifted", false, false);
    listen(sunk, "sunk", false, false);
    tap();
    EXPECT_EQ(log, "liftedb frontb backb sunkb ");
}

// Negative priorities run before the scene graph and positive ones after it, the lowest number
// first. Registration goes 2, -1, -5 and then the node, so the expected order cannot come from the
// order of the calls.
TEST_F(Dispatch, FixedPrioritiesSurroundTheSceneGraph) {
    Node* node = child(scene, 0, "n");
    auto* late = listen(nullptr, "p2", false, false);
    auto* early = listen(nullptr, "m1", false, false);
    auto* earlier = listen(nullptr, "m5", false, false);
    dispatcher()->addEventListenerWithFixedPriority(late, 2);
    dispatcher()->addEventListenerWithFixedPriority(early, -1);
    dispatcher()->addEventListenerWithFixedPriority(earlier, -5);
    listen(node, "n", false, false);
    tap();
    EXPECT_EQ(log, "m5b m1b nb p2b ");
}

// The listener on back would claim if it were asked, so its absence from the log shows that the
// swallowed touch never got to it. The moved and ended phases then go to front alone.
TEST_F(Dispatch, ASwallowingClaimHidesTheTouchFromListenersBelow) {
    Node* back = child(scene, 0, "back");
    Node* front = child(scene, 1, "front");
    listen(back, "back", true, false);
    listen(front, "front", true, true);
    tap();
    EXPECT_EQ(log, "frontb frontm fronte ");
}

// Each phase is delivered to both claimers before the next phase starts, hence "frontm backm"
// ahead of "fronte backe". The decliner in the middle hears the began phase and nothing later.
TEST_F(Dispatch, ANonSwallowingClaimLetsLowerListenersClaimToo) {
    Node* back = child(scene, 0, "back");
    Node* middle = child(scene, 1, "middle");
    Node* front = child(scene, 2, "front");
    listen(back, "back", true, false);
    listen(middle, "middle", false, true);  // declines: swallowing does not apply
    listen(front, "front", true, false);
    tap();
    EXPECT_EQ(log, "frontb middleb backb frontm backm fronte backe ");
}

TEST_F(Dispatch, AnInvisibleLayerThatDeclinesLetsTouchesThrough) {
    // The modal-screen pattern: a full-screen layer claims and swallows only while visible.
    engine::Layer* game = engine::Layer::create();
    engine::Layer* modal = engine::Layer::create();
    scene->addChild(game, 0);
    scene->addChild(modal, 10);
    listen(game, "game", true, true);
    auto* guard = EventListenerTouchOneByOne::create();
    guard->setSwallowTouches(true);
    // Visibility does not take a listener out of delivery, so this handler is asked on both taps,
    // and its return value alone decides whether the layer below gets the touch.
    guard->onTouchBegan = [&](Touch*, Event*) {
        log += "modalb ";
        return modal->isVisible();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(guard, modal);

    tap();
    // The guard claimed the touch but has no moved or ended handler, so those phases leave no
    // trace in the log, and game is not asked.
    EXPECT_EQ(log, "modalb ");
    log.clear();
    modal->setVisible(false);
    tap();
    EXPECT_EQ(log, "modalb gameb gamem gamee ");
}

TEST_F(Dispatch, NodesThatAreNotRunningOrArePausedGetNothing) {
    Node* detached = Node::create();
    // The node has no parent until the second half of the test, so this retain keeps it alive over
    // the first frame step. The release at the end balances it.
    detached->retain();
    Node* paused = child(scene, 0, "paused");
    Node* live = child(scene, 0, "live");
    listen(detached, "detached", false, false);
    listen(paused, "paused", false, false);
    listen(live, "live", false, false);
    // Pausing leaves the listener registered: after resume() it is heard again without a second
    // registration.
    paused->pause();
    tap();
    EXPECT_EQ(log, "liveb ");

    log.clear();
    paused->resume();
    scene->addChild(detached);
    tap();
    EXPECT_EQ(log, "detachedb liveb pausedb ");  // added last, so drawn on top
    detached->release();
}

TEST_F(Dispatch, DisabledListenersAreSkipped) {
    Node* node = child(scene, 0, "n");
    // This listener would claim and swallow if asked, so an empty log shows that its began handler
    // was not called at all.
    auto* listener = listen(node, "n", true, true);
    listener->setEnabled(false);
    tap();
    EXPECT_EQ(log, "");
}

TEST_F(Dispatch, TouchesWaitForTheNextFrameAndCarryTheirHistory) {
    Node* node = child(scene, 0, "n");
    Vec2 start, previous, location;
    auto* listener = listen(node, "n", true, true);
    // This replaces the logging handler, so a move fills the three locations and adds nothing to
    // the log.
    listener->onTouchMoved = [&](Touch* touch, Event*) {
        start = touch->getStartLocation();
        previous = touch->getPreviousLocation();
        location = touch->getLocation();
    };
    dispatcher()->queueTouchBegan(3, Vec2(1, 2));
    dispatcher()->queueTouchMoved(3, Vec2(5, 6));
    EXPECT_EQ(log, "");
    step();
    EXPECT_EQ(log, "nb ");
    EXPECT_EQ(start, Vec2(1, 2));
    // Only one move has been delivered, so the previous location is still the point where the
    // touch began.
    EXPECT_EQ(previous, Vec2(1, 2));
    EXPECT_EQ(location, Vec2(5, 6));
}

TEST_F(Dispatch, ATouchClaimedBeforeTheListenerIsRemovedEndsNowhere) {
    Node* node = child(scene, 0, "n");
    auto* listener = listen(node, "n", true, true);
    dispatcher()->queueTouchBegan(0, Vec2());
    // The claim has to be made before the listener is removed, so the began phase gets a frame of
    // its own.
    step();
    // Removal also drops the claim: the ended phase that follows finds no receiver, and "ne" stays
    // out of the log.
    dispatcher()->removeEventListener(listener);
    dispatcher()->queueTouchEnded(0, Vec2());
    step();
    EXPECT_EQ(log, "nb ");
}

TEST_F(Dispatch, HandlersMayRemoveListenersAndNodesMidDelivery) {
    Node* back = child(scene, 0, "back");
    Node* middle = child(scene, 1, "middle");
    Node* front = child(scene, 2, "front");
    auto* backListener = listen(back, "back", false, false);
    listen(middle, "middle", false, false);
    auto* frontListener = listen(front, "front", false, false);
    // front is on top, so this handler runs first and takes away two listeners that are still
    // waiting for the same touch. It returns false, so nothing but their removal keeps them from
    // being asked.
    frontListener->onTouchBegan = [&](Touch*, Event*) {
        log += "frontb ";
        middle->removeFromParentAndCleanup(true);  // frees the node and its listener
        dispatcher()->removeEventListener(backListener);
        front->removeFromParentAndCleanup(true);  // the running handler's own node
        // ... which the rest of the handler may still use.
        log += front->getName() + " ";
        return false;
    };
    step();  // the pool lets go of the new nodes: only their parent holds them now
    tap();
    EXPECT_EQ(log, "frontb front ");
    // The listeners of middle and front went with their nodes, while back lost its listener by the
    // direct call and stays in the tree.
    EXPECT_EQ(dispatcher()->getListenerCount(), 0u);
}

TEST_F(Dispatch, ListenersAddedDuringDeliveryStartWithTheNextTouch) {
    Node* node = child(scene, 0, "n");
    Node* other = child(scene, 1, "o");
    auto* listener = listen(node, "n", false, false);
    bool added = false;
    listener->onTouchBegan = [&](Touch*, Event*) {
        log += "nb ";
        // The new listener sits above the running one, yet the current touch passes it by. On the
        // next tap it is asked first, giving "ob nb ". The flag stops that second tap from adding
        // another listener to the same node.
        if (!added) listen(other, "o", false, false);
        added = true;
        return false;
    };
    tap();
    EXPECT_EQ(log, "nb ");
    log.clear();
    tap();
    EXPECT_EQ(log, "ob nb ");
}

TEST_F(Dispatch, ReplacingTheSceneFromAHandlerIsSafe) {
    Node* node = child(scene, 0, "n");
    auto* listener = listen(node, "n", true, true);
    listener->onTouchBegan = [&](Touch*, Event*) {
        log += "nb ";
        // The handler goes on to claim the touch for a listener whose scene is about to leave.
        director()->replaceScene(engine::Scene::create());
        return true;
    };
    dispatcher()->queueTouchBegan(0, Vec2());
    step();
    // The switch happens later in the same frame; the old scene's listener is gone afterwards.
    EXPECT_NE(director()->getRunningScene(), scene);
    // The claimer left with the old scene, so this phase must add nothing to the log.
    dispatcher()->queueTouchEnded(0, Vec2());
    step();
    EXPECT_EQ(log, "nb ");
}

// The three phases share one frame and are handled in the order queued. The cancel closes touch 1,
// so the ended phase behind it has no receiver.
TEST_F(Dispatch, CancelledGoesToTheClaimer) {
    Node* node = child(scene, 0, "n");
    listen(node, "n", true, true);
    dispatcher()->queueTouchBegan(1, Vec2());
    dispatcher()->queueTouchCancelled(1, Vec2());
    dispatcher()->queueTouchEnded(1, Vec2());  // no longer active: ignored
    step();
    EXPECT_EQ(log, "nb nc ");
}

}  // namespace

// Touches that begin and never end: what the dispatcher holds stays bounded, so each later touch
// costs no more than the first (a long list here made every touch scan all earlier ones).
TEST_F(Dispatch, TouchesDownAtOnceAreBoundedAndClaimsEndWithTheirTouch) {
    const int cap = static_cast<int>(engine::EventDispatcher::kMaxActiveTouches);
    misuse.expect("touches are down at once; touch " + std::to_string(cap) +
                  " and any later one past that are ignored");
    Node* node = child(scene, 0, "n");
    auto* listener = listen(node, "n", true, false);
    int began = 0;
    listener->onTouchBegan = [&](Touch*, Event*) { return ++began, true; };
    for (int id = 0; id < cap + 500; ++id) dispatcher()->queueTouchBegan(id, Vec2(1, 1));
    step();
    EXPECT_EQ(began, cap);  // the ones past the bound reach nobody
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), size_t(cap));
    EXPECT_TRUE(listener->hasClaimed(cap - 1));
    EXPECT_FALSE(listener->hasClaimed(cap));

    // They end while their claimer is paused: it is not told, and forgets them all the same.
    node->pause();
    for (int id = 0; id < cap + 500; ++id) dispatcher()->queueTouchEnded(id, Vec2(1, 1));
    step();
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
    for (int id = 0; id < cap; ++id) ASSERT_FALSE(listener->hasClaimed(id)) << id;

    // With room again, a new touch is taken.
    node->resume();
    tap();
    EXPECT_EQ(began, cap + 1);
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
}
