// NotificationCenter: delivery by name and sender, and observers that change the list mid-post.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/ref.h"
#include "engine/notify/notification_center.h"

namespace {

using engine::NotificationCenter;
using engine::Ref;

// Registers observers that append a tag to a log, posts notifications and compares the log, which
// shows who was called and in which order. Targets carry no data: they serve as identities for an
// observer or a sender. The center is shared by the whole process, so it is reset around each
// test. The later part of the file ties a registration to the lifetime of a connection object
// instead of a target.
class Target : public Ref {};

class Notifications : public ::testing::Test {
protected:
    void SetUp() override { NotificationCenter::reset(); }
    // Runs before the fixture's members are destroyed, so no observer is left that refers to the
    // targets or the log.
    void TearDown() override { NotificationCenter::reset(); }
    NotificationCenter* center() { return NotificationCenter::getInstance(); }
    // The null default for the sender means no filter: the observer hears the name from any
    // sender.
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

// Of the three posts the stranger's is filtered out, while the matching sender and the post
// without a sender pass, hence two entries.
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
            // c is registered for this very post but has not been called yet, and its removal
            // takes effect at once. b, registered between the two, must still be reached.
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
    // Only b is left, as a and c were both removed during the first post.
    EXPECT_EQ(center()->observerCount(), 1u);
}

TEST_F(Notifications, ObserversAddedDuringAPostWaitForTheNextOne) {
    center()->addObserver(
        &a,
        [this](Ref*) {
            log += "a ";
            // The second post runs this line again, but b already observes that name, so the
            // repeat is ignored and b is heard once.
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
    // Without a name the removal covers both of a's registrations, N1 and N2, and leaves b's entry
    // for N1 alone.
    EXPECT_EQ(center()->removeAllObservers(&a), 2);
    center()->postNotification("N1");
    center()->postNotification("N2");
    EXPECT_EQ(log, "b ");
}

}  // namespace

namespace {

// An owner whose observer lives in a member connection, the way a game layer holds one.
struct Watcher {
    // The callback captures the log pointer and a copy of the tag, so it holds no reference into
    // the Watcher itself.
    explicit Watcher(std::string* log, const std::string& tag)
        : connection(
              NotificationCenter::getInstance()->connect("SkinChange", [log, tag](Ref*) { *log += tag + " "; })) {}
    // Destroying the Watcher destroys this member, which ends the registration without an explicit
    // call.
    engine::ObserverConnection connection;
};

TEST_F(Notifications, AConnectionEndsWithItsOwnerEvenInTheMiddleOfAPost) {
    auto first = std::make_unique<Watcher>(&log, "first");
    auto second = std::make_unique<Watcher>(&log, "second");
    std::unique_ptr<Watcher> third;
    // An earlier observer destroys the owner of a later one during the post.
    engine::ObserverConnection killer = center()->connect("SkinChange", [&](Ref*) { third.reset(); });
    // Created after the killer connection, so its turn in the post comes later and it is already
    // gone by then.
    third = std::make_unique<Watcher>(&log, "third");
    auto fourth = std::make_unique<Watcher>(&log, "fourth");
    EXPECT_EQ(center()->observerCount(), 5u);

    first.reset();  // destroyed outside a post
    center()->postNotification("SkinChange");
    EXPECT_EQ(log, "second fourth ");
    // Five registrations less first and third leave second, fourth and the killer, which logs
    // nothing itself.
    EXPECT_EQ(center()->observerCount(), 3u);

    // Moving a connection keeps one registration; replacing it ends the old one.
    engine::ObserverConnection moved = std::move(second->connection);
    EXPECT_TRUE(moved.isConnected());
    EXPECT_FALSE(second->connection.isConnected());
    // The assignment ends the registration taken over from second. The new one joins at the end of
    // the list, so it is heard after fourth.
    moved = center()->connect("SkinChange", [&](Ref*) { log += "new "; });
    killer.disconnect();
    log.clear();
    center()->postNotification("SkinChange");
    EXPECT_EQ(log, "fourth new ");
    // What remains is fourth and the replacement held by moved.
    EXPECT_EQ(center()->observerCount(), 2u);
}

}  // namespace
