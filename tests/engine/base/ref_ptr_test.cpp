// RefPtr against the reference count, and the debug build's checks of the ownership and thread rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "engine/base/ref.h"
#include "engine/base/ref_ptr.h"
#include "engine/notify/notification_center.h"
#include "engine/sched/main_thread_queue.h"
#include "engine/sched/scheduler.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"

namespace {

using engine::Node;
using engine::RefPtr;

class RefPtrTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Director::reset(); }
    void TearDown() override { engine::Director::reset(); }
};

TEST_F(RefPtrTest, CopyMoveAndResetKeepTheCountRight) {
    Node* node = Node::create();  // 1, owned by the pool
    {
        RefPtr<Node> a(node);
        EXPECT_EQ(node->getReferenceCount(), 2u);
        RefPtr<Node> b = a;  // copy retains
        EXPECT_EQ(node->getReferenceCount(), 3u);
        RefPtr<Node> c = std::move(b);  // move hands over
        EXPECT_EQ(node->getReferenceCount(), 3u);
        EXPECT_FALSE(b);
        EXPECT_EQ(c.get(), node);
        c = a;  // self-assignment through another holder of the same object
        EXPECT_EQ(node->getReferenceCount(), 3u);
        c.reset(c.get());
        EXPECT_EQ(node->getReferenceCount(), 3u);
        c = nullptr;
        EXPECT_EQ(node->getReferenceCount(), 2u);
        a = std::move(a);
        EXPECT_EQ(node->getReferenceCount(), 2u);
    }
    EXPECT_EQ(node->getReferenceCount(), 1u);  // destruction released
}

TEST_F(RefPtrTest, TheLastOwnerFreesTheObjectAndResetMayDropTheOnlyKeeperOfTheNext) {
    bool parentGone = false;
    struct Watched : Node {
        bool* gone = nullptr;
        ~Watched() override { *gone = true; }
    };
    auto* parent = new Watched();
    parent->gone = &parentGone;
    Node* child = Node::create();
    parent->addChild(child);
    engine::AutoreleasePool::getInstance().clear();  // the child is the parent's only

    RefPtr<Node> holder(parent);
    parent->release();    // the holder is the parent's only owner now
    holder.reset(child);  // retains the child before the parent (which releases it) goes
    EXPECT_TRUE(parentGone);
    EXPECT_EQ(child->getReferenceCount(), 1u);
}

#ifndef NDEBUG
using RefPtrDeathTest = RefPtrTest;

TEST_F(RefPtrDeathTest, DebugBuildsStopAtAReleaseOnACountOfZeroAndAtRefCountingOffTheFrameLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct ReleasesItselfWhenDying : Node {
        ~ReleasesItselfWhenDying() override { release(); }
    };
    EXPECT_DEATH((new ReleasesItselfWhenDying())->release(), "REF: release of an object that is already free");
    // A create()d object released without a retain: the pool's reference is the one given away.
    Node* unowned = Node::create();
    EXPECT_DEATH(unowned->release(), "REF: release of an object whose last reference the autorelease pool holds");
    Node* node = Node::create();
    EXPECT_DEATH(std::thread([node] { node->retain(); }).join(), "REF: retain off the frame-loop thread");
    EXPECT_DEATH(std::thread([] { Node::create(); }).join(), "off the frame-loop thread");
    Node* parent = Node::create();
    EXPECT_DEATH(std::thread([parent, node] { parent->addChild(node); }).join(),
                 "NODE: addChild off the frame-loop thread");
}

// The services that are not reference-counted themselves keep plain lists that only the frame loop
// may touch: a worker thread that schedules, posts a notification, reorders a node or drains the
// queue stops a debug build too, even where no retain or release is involved.
TEST_F(RefPtrDeathTest, DebugBuildsStopAtServiceCallsOffTheFrameLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    engine::Director* director = engine::Director::getInstance();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    const struct {
        const char* what;
        std::function<void()> call;
    } kCases[] = {
        {"SCHEDULER: schedule", [child] { child->scheduleOnce([](float) {}, 1, "later"); }},
        {"SCHEDULER: scheduleUpdate", [child] { child->scheduleUpdate(); }},
        {"SCHEDULER: unschedule", [child] { child->unschedule("later"); }},
        {"ACTIONS: removeAllActionsFromTarget", [child] { child->stopAllActions(); }},
        {"NOTIFY: postNotification", [] { engine::NotificationCenter::getInstance()->postNotification("anything"); }},
        {"NOTIFY: connect",
         [] { auto c = engine::NotificationCenter::getInstance()->connect("anything", [](engine::Ref*) {}); }},
        {"NODE: setLocalZOrder", [child] { child->setLocalZOrder(3); }},
        {"SCHEDULER: MainThreadQueue::drain", [] { engine::Director::getMainThreadQueue().drain(); }},
        {"SCHEDULER: update", [director] { director->getScheduler()->update(1.0f / 60); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(std::thread(c.call).join(), std::string(c.what) + " off the frame-loop thread");
    }
}
#endif

}  // namespace
