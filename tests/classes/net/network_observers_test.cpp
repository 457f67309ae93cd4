// The observer lists: duplicates, removal from inside a notification (of oneself or of another), nulls
// erased by the next walk, and nested notifications.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/NetworkObservers.h"

namespace {

// Logs one entry per call, such as a:31+ for a success or a:31- for a failure, and then runs
// onNotify, so the entry is written before a callback changes the list or notifies again. The log
// pointer is used unchecked and must be set before the probe is notified.
struct NetworkProbe : INetworkObserver {
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onNotify;
    void OnNetworkNotify(int actionId, STNotifyState state) override {
        log->push_back(name + ":" + std::to_string(actionId) + (state.succeed ? "+" : "-"));
        if (onNotify) onNotify();
    }
};

// The probe for CSubject: event 3 with param 9 is logged as a:3/9, and here too the callback runs
// after the entry is written.
struct Probe : Observer {
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onNotify;
    void OnNotify(int event, int param) override {
        log->push_back(name + ":" + std::to_string(event) + "/" + std::to_string(param));
        if (onNotify) onNotify();
    }
};

TEST(NetworkSubjectTest, AnObserverThatLeavesWhileNotifiedIsNotCalledAgainAndTheListShrinksNextTime) {
    CNetworkSubject subject;
    std::vector<std::string> log;
    NetworkProbe a, b, c;
    a.name = "a", b.name = "b", c.name = "c";
    a.log = b.log = c.log = &log;
    subject.AddNetworkObserver(&a);
    subject.AddNetworkObserver(&b);
    subject.AddNetworkObserver(&c);
    subject.AddNetworkObserver(&a);  // already there
    a.onNotify = [&] { subject.DelNetworkObserver(&a); };
    // c has not had its turn when b runs, so this removal must keep c:31+ out of the log.
    b.onNotify = [&] { subject.DelNetworkObserver(&c); };  // a later one, within the same walk

    STNotifyState state;
    state.succeed = true;
    subject.NotifyNetworkObserver(31, state);
    EXPECT_EQ(log, (std::vector<std::string>{"a:31+", "b:31+"}));
    // c's null was met by this walk and erased; a's, behind it, waits for the next one.
    EXPECT_EQ(subject.getNetworkObservers(), (std::vector<INetworkObserver*>{nullptr, &b}));
    EXPECT_FALSE(subject.isNotifying());

    log.clear();
    // b stays registered, so its callback has to go or it would remove c a second time.
    b.onNotify = nullptr;
    // A default state has succeed false, which the probe logs as a minus.
    subject.NotifyNetworkObserver(4, STNotifyState{});
    EXPECT_EQ(log, (std::vector<std::string>{"b:4-"}));
    EXPECT_EQ(subject.getNetworkObservers(), (std::vector<INetworkObserver*>{&b}));
}

TEST(NetworkSubjectTest, ANestedNotificationNeitherSkipsNorRepeatsAnObserverOfTheOuterWalk) {
    CNetworkSubject subject;
    std::vector<std::string> log;
    NetworkProbe a, b, c;
    a.name = "a", b.name = "b", c.name = "c";
    a.log = b.log = c.log = &log;
    NetworkProbe gone;
    gone.name = "gone";
    gone.log = &log;
    subject.AddNetworkObserver(&gone);
    subject.AddNetworkObserver(&a);
    subject.AddNetworkObserver(&b);
    subject.AddNetworkObserver(&c);
    subject.DelNetworkObserver(&gone);
    bool nested = false;
    // b is called again by the very notification it starts. The flag is set before that call;
    // otherwise b would keep starting new ones without end.
    b.onNotify = [&] {
        if (nested) return;
        nested = true;
        subject.NotifyNetworkObserver(2, STNotifyState{});
    };
    subject.NotifyNetworkObserver(1, STNotifyState{});
    // Action 2 runs to its end inside b's turn, then action 1 resumes at c: one entry per observer
    // and action, six in total, and none for gone.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1-", "b:1-", "a:2-", "b:2-", "c:2-", "c:1-"}));
    EXPECT_EQ(subject.getNetworkObservers(), (std::vector<INetworkObserver*>{&a, &b, &c}));
}

// With nothing to log, the check is that the call returns normally and leaves the list empty.
TEST(NetworkSubjectTest, AnEmptyListNotifiesNobody) {
    CNetworkSubject subject;
    subject.NotifyNetworkObserver(1, STNotifyState{});
    EXPECT_TRUE(subject.getNetworkObservers().empty());
}

TEST(SubjectTest, RemovingWhileNotifiedKeepsTheWalkWholeAndTheEntryIsGoneAfterIt) {
    CSubject subject;
    std::vector<std::string> log;
    Probe a, b, c;
    a.name = "a", b.name = "b", c.name = "c";
    a.log = b.log = c.log = &log;
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.AddObserver(&c);
    a.onNotify = [&] { subject.DelObserver(&a); };
    subject.NotifyObserver(3, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"a:3/9", "b:3/9", "c:3/9"}));
    // Checked straight after the walk: unlike in CNetworkSubject, no null is left for a later
    // notification to erase.
    EXPECT_EQ(subject.getObservers(), (std::vector<Observer*>{&b, &c}));

    // Outside a notification the entry goes at once; adding does not check for duplicates.
    subject.DelObserver(&c);
    subject.AddObserver(&b);
    EXPECT_EQ(subject.getObservers(), (std::vector<Observer*>{&b, &b}));
    log.clear();
    subject.NotifyObserver(1, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b:1/0", "b:1/0"}));
}

}  // namespace
