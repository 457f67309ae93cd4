// Named notifications to observers keyed by target. Observers may remove themselves or others while
// a notification is being posted; removed ones are not called again.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Ref;

class NotificationCenter {
public:
    using Callback = std::function<void(Ref*)>;

    static NotificationCenter* getInstance();
    // Tests: drops every observer.
    static void reset();

    // sender non-null: only posts with that object (or with no object) reach the observer. A second
    // registration of the same target and name is ignored.
    void addObserver(Ref* target, Callback callback, const std::string& name, Ref* sender = nullptr);
    void removeObserver(Ref* target, const std::string& name);
    // Returns how many were removed.
    int removeAllObservers(Ref* target);
    // Observers registered during the post wait for the next one.
    void postNotification(const std::string& name, Ref* object = nullptr);
    size_t observerCount() const;

private:
    struct Observer {
        Ref* target;
        Callback callback;
        std::string name;
        Ref* sender;
        bool removed;
    };
    NotificationCenter() = default;
    void compact();

    std::vector<Observer> observers_;
    int posting_ = 0;
};

}  // namespace engine
