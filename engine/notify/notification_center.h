// Named notifications to observers keyed by target. Observers may remove themselves or others while
// a notification is being posted; removed ones are not called again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Ref;

// An observer registration that ends itself: when the connection is destroyed (with the member of
// the object that owns it), disconnected, or replaced by another, its callback is never called again,
// even later in a post that is under way. Move-only.
class ObserverConnection {
public:
    ObserverConnection() = default;
    ObserverConnection(ObserverConnection&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    ObserverConnection& operator=(ObserverConnection&& other) noexcept;
    ObserverConnection(const ObserverConnection&) = delete;
    ObserverConnection& operator=(const ObserverConnection&) = delete;
    ~ObserverConnection() { disconnect(); }

    void disconnect();
    bool isConnected() const;

private:
    friend class NotificationCenter;
    explicit ObserverConnection(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

class NotificationCenter {
public:
    using Callback = std::function<void(Ref*)>;

    static NotificationCenter* getInstance();
    // Tests: drops every observer.
    static void reset();

    // sender non-null: only posts with that object (or with no object) reach the observer. A second
    // registration of the same target and name is ignored.
    void addObserver(Ref* target, Callback callback, const std::string& name, Ref* sender = nullptr);
    // The scoped form: the observer lasts as long as the returned connection.
    [[nodiscard]] ObserverConnection connect(const std::string& name, Callback callback, Ref* sender = nullptr);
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
        uint64_t connection;  // 0 for observers keyed by target
    };
    friend class ObserverConnection;
    NotificationCenter() = default;
    void compact();
    void disconnect(uint64_t connection);
    bool isConnected(uint64_t connection) const;

    std::vector<Observer> observers_;
    int posting_ = 0;
    uint64_t nextConnection_ = 1;
};

}  // namespace engine
