// NotificationCenter: observers marked on removal and compacted after the outermost post.
#include "engine/notify/notification_center.h"

#include <algorithm>

#include "engine/base/thread_check.h"

namespace engine {

// Delivers named notifications synchronously to the observers in one process-wide list. Observers
// come in two kinds: those keyed by target, with connection 0, and those owned by an
// ObserverConnection, with an id from 1 up. Removal marks an entry, and compact erases marked
// entries once posting_ is 0, so a post can walk the list by index while callbacks add and remove.
// The center is never deleted, so connections destroyed at process exit can still reach it.
NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter* center = new NotificationCenter();
    return center;
}

// nextConnection_ is not reset, so a connection from before the reset cannot match an observer
// made after it.
void NotificationCenter::reset() {
    NotificationCenter* center = getInstance();
    for (Observer& observer : center->observers_) observer.removed = true;
    if (!center->posting_) center->compact();
}

void NotificationCenter::addObserver(Ref* target, Callback callback, const std::string& name, Ref* sender) {
    checkFrameLoopThread("NOTIFY: addObserver");
    // The sender is not compared: the same target and name with another sender is dropped, and the
    // first callback stays.
    for (const Observer& observer : observers_) {
        if (!observer.removed && observer.connection == 0 && observer.target == target && observer.name == name) return;
    }
    observers_.push_back({target, std::move(callback), name, sender, false, 0});
}

ObserverConnection NotificationCenter::connect(const std::string& name, Callback callback, Ref* sender) {
    checkFrameLoopThread("NOTIFY: connect");
    uint64_t id = nextConnection_++;
    observers_.push_back({nullptr, std::move(callback), name, sender, false, id});
    return ObserverConnection(id);
}

void NotificationCenter::disconnect(uint64_t connection) {
    checkFrameLoopThread("NOTIFY: disconnect");
    for (Observer& observer : observers_) {
        if (observer.connection == connection) observer.removed = true;
    }
    if (!posting_) compact();
}

bool NotificationCenter::isConnected(uint64_t connection) const {
    return std::any_of(observers_.begin(), observers_.end(),
                       [connection](const Observer& o) { return o.connection == connection && !o.removed; });
}

ObserverConnection& ObserverConnection::operator=(ObserverConnection&& other) noexcept {
    if (this != &other) {
        // Ends the registration held so far; without this, overwriting id_ would leave it in the
        // list with no owner.
        disconnect();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void ObserverConnection::disconnect() {
    // Needed because observers keyed by target carry connection 0: passing 0 on would mark all of
    // them removed.
    if (id_ == 0) return;
    NotificationCenter::getInstance()->disconnect(id_);
    id_ = 0;
}

bool ObserverConnection::isConnected() const { return id_ != 0 && NotificationCenter::getInstance()->isConnected(id_); }

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    checkFrameLoopThread("NOTIFY: removeObserver");
    for (Observer& observer : observers_) {
        if (!observer.removed && observer.connection == 0 && observer.target == target && observer.name == name)
            observer.removed = true;
    }
    if (!posting_) compact();
}

int NotificationCenter::removeAllObservers(Ref* target) {
    checkFrameLoopThread("NOTIFY: removeAllObservers");
    int removed = 0;
    for (Observer& observer : observers_) {
        if (!observer.removed && observer.connection == 0 && observer.target == target) {
            observer.removed = true;
            ++removed;
        }
    }
    if (!posting_) compact();
    return removed;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    checkFrameLoopThread("NOTIFY: postNotification");
    // A depth, not a flag: a post made from a callback raises it to 2 and ends at 1, so the inner
    // post does not compact the list under the outer walk.
    ++posting_;
    // Index walk over the observers present at the start: additions append beyond `count`, and
    // removals only mark, so neither disturbs it.
    size_t count = observers_.size();
    for (size_t i = 0; i < count; ++i) {
        if (observers_[i].removed || observers_[i].name != name) continue;
        if (object && observers_[i].sender && observers_[i].sender != object) continue;
        // Copied: the callback may add observers, which can move the vector.
        Callback callback = observers_[i].callback;
        callback(object);
    }
    --posting_;
    if (!posting_) compact();
}

size_t NotificationCenter::observerCount() const {
    return static_cast<size_t>(
        std::count_if(observers_.begin(), observers_.end(), [](const Observer& o) { return !o.removed; }));
}

void NotificationCenter::compact() {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [](const Observer& o) { return o.removed; }),
                     observers_.end());
}

}  // namespace engine
