// NotificationCenter: delivery by name and sender, and observers that change the list mid-post.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/ref.h"
#include "engine/notify/notification_center.h"

namespace {

using engine::NotificationCenter;
using engine::Ref;

class Target : public Ref {};

class Notifications : public ::testing::Test {
protected:
    void SetUp() override { NotificationCenter::reset(); }
    void TearDown() override { NotificationCenter::reset(); }
    NotificationCenter* center() { return NotificationCenter::getInstance(); }
    void observe(Ref* target, const std::string& tag, const std::string& name = "SkinChange", Ref* sender = nullptr) {
        center()->addObserver(
            target, [this, tag](Ref*) { log += tag + " "; }, name, sender);
    }
    Target a, b, c;
    std::string log;
};

TEST_F(Notifications, ReachObserversOfTheNameInRegistrationOrder) {
    observe(&a, "a");
    observe(&b, "b");
    observe(&c, "c", "Other");
    observe(&a, "again");  // same target and name: ignored
    center()->postNotification("SkinChange");
    EXPECT_EQ(log, "a b ");
}

TEST_F(Notifications, ASenderFilterPassesThatSenderAndAnonymousPosts) {
    Target sender, stranger;
    observe(&a, "a", "N", &sender);
    center()->postNotification("N", &stranger);
    center()->postNotification("N", &sender);
    center()->postNotification("N");
    EXPECT_EQ(log, "a a ");
}

TEST_F(Notifications, ObserversMayRemoveThemselvesAndOthersDuringAPost) {
    center()->addObserver(
        &a,
        [this](Ref*) {
            log += "a ";
            center()->removeObserver(&a, "N");
            center()->removeAllObservers(&c);
        },
        "N", nullptr);
    observe(&b, "b", "N");
    observe(&c, "c", "N");
    center()->postNotification("N");
    EXPECT_EQ(log, "a b ");
    log.clear();
    center()->postNotification("N");
    EXPECT_EQ(log, "b ");
    EXPECT_EQ(center()->observerCount(), 1u);
}

TEST_F(Notifications, ObserversAddedDuringAPostWaitForTheNextOne) {
    center()->addObserver(
        &a,
        [this](Ref*) {
            log += "a ";
            observe(&b, "b", "N");
        },
        "N", nullptr);
    center()->postNotification("N");
    EXPECT_EQ(log, "a ");
    center()->postNotification("N");
    EXPECT_EQ(log, "a a b ");
}

TEST_F(Notifications, RemoveAllCountsWhatItRemoved) {
    observe(&a, "a", "N1");
    observe(&a, "a", "N2");
    observe(&b, "b", "N1");
    EXPECT_EQ(center()->removeAllObservers(&a), 2);
    center()->postNotification("N1");
    center()->postNotification("N2");
    EXPECT_EQ(log, "b ");
}

}  // namespace
