// Keys and wheel notches: the topmost running listener first, a handled key stops there, and
// listeners that go away with their node (even from inside a handler) get nothing more.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_keyboard.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene_test_env.h"

namespace {

using engine::EventListenerKeyboard;
using engine::KeyCode;
using engine::Node;

// Sends keys and wheel notches straight to the dispatcher and reads the order of the calls from
// one log string. The dispatcher calls the listeners before it returns, so no frame step is
// needed, and the returned bool tells whether a listener handled the input. The helper gives every
// listener a new node of its own, and one flag decides what both of its callbacks answer.
class KeyDispatch : public scene_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    engine::EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // A listener on a new child of `parent` that logs "<tag>" and handles keys when `handles`.
    EventListenerKeyboard* listen(Node* parent, int z, const std::string& tag, bool handles, Node** made = nullptr) {
        Node* node = Node::create();
        parent->addChild(node, z);
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this, tag, handles](KeyCode) {
            log += tag + " ";
            return handles;
        };
        listener->onMouseScroll = [this, tag, handles](float notches) {
            // The cast drops the fraction, so a scroll of -2 is logged as "top-2 " and not with a
            // row of decimals.
            log += tag + std::to_string(static_cast<int>(notches)) + " ";
            return handles;
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        // Hands the new node to callers that must pause or remove it later.
        if (made) *made = node;
        return listener;
    }

    engine::Scene* scene = nullptr;
    std::string log;
};

// The nodes are added with z 0, 5 and 2, so the order in the log comes from z and not from
// registration. top declines, middle handles, and below is not asked although it would handle the
// key too.
TEST_F(KeyDispatch, TheTopmostListenerIsAskedFirstAndAHandledKeyStopsThere) {
    listen(scene, 0, "below", true);
    listen(scene, 5, "top", false);
    listen(scene, 2, "middle", true);
    EXPECT_TRUE(dispatcher()->dispatchKey(KeyCode::LEFT_ARROW));
    EXPECT_EQ(log, "top middle ");
    log.clear();
    EXPECT_TRUE(dispatcher()->dispatchMouseScroll(-2));
    EXPECT_EQ(log, "top-2 middle-2 ");
}

// The result is false both with no listener at all and with one that was asked and declined.
TEST_F(KeyDispatch, NoHandlerMeansNotHandled) {
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::ESCAPE));
    listen(scene, 0, "a", false);
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::ESCAPE));
    EXPECT_EQ(log, "a ");
}

// Each of the three listeners would handle the key if asked, so a false result together with an
// empty log shows that all were skipped.
TEST_F(KeyDispatch, ListenersOfNodesOffTheSceneOrPausedOrDisabledGetNothing) {
    Node* loose = Node::create();
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](KeyCode) {
        log += "loose ";
        return true;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, loose);
    Node* paused = nullptr;
    listen(scene, 1, "paused", true, &paused);
    paused->pause();
    EventListenerKeyboard* disabled = listen(scene, 2, "disabled", true);
    disabled->setEnabled(false);
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::ENTER));
    EXPECT_EQ(log, "");
}

TEST_F(KeyDispatch, AHandlerThatRemovesItsOwnNodeAndOthersIsSafe) {
    Node* other = nullptr;
    listen(scene, 0, "other", true, &other);
    Node* top = Node::create();
    scene->addChild(top, 3);
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&](KeyCode) {
        log += "top ";
        // other lies below top and has not been asked yet. The handler returns false, so the key
        // would go on to other if its listener were still registered.
        other->removeFromParentAndCleanup(true);
        top->removeFromParentAndCleanup(true);  // releases the node while its handler runs
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, top);
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::RIGHT_ARROW));
    EXPECT_EQ(log, "top ");
    // Removing the node with cleanup also unregistered its listener, so the second key finds
    // nobody.
    EXPECT_FALSE(listener->isRegistered());
    log.clear();
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::RIGHT_ARROW));
    EXPECT_EQ(log, "");
}

TEST_F(KeyDispatch, AListenerIsRegisteredOnceAndCanBeRemoved) {
    // The expected message is announced before the call that logs it.
    misuse.expect("INPUT: a listener can be registered only once");
    // It lets keys pass, so a second registration would be heard twice.
    EventListenerKeyboard* listener = listen(scene, 0, "a", false);
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);  // refused, logged
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::ENTER));
    EXPECT_EQ(log, "a ");
    // The refused call named the scene itself, so the listener must still point to the child that
    // listen() added.
    EXPECT_EQ(listener->getSceneGraphNode(), scene->getChildren().back()) << "still tied to its first node";
    // One removal is enough, because the refused registration left no second entry behind.
    dispatcher()->removeEventListener(listener);
    EXPECT_FALSE(dispatcher()->dispatchKey(KeyCode::ENTER));
    EXPECT_EQ(log, "a ");
}

}  // namespace
