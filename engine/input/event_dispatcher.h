// Delivers touches to one-by-one listeners. Order: fixed priorities below 0 (lowest first), then
// scene-graph listeners topmost first (reverse drawing order, global z counted), then fixed
// priorities above 0. Touches are queued and delivered at the start of the next frame. Keys and the
// wheel (desktop only) go at once to the keyboard listeners, topmost first, until one handles them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/input/event.h"
#include "engine/input/event_listener_keyboard.h"

namespace engine {

class EventListenerTouchOneByOne;
class Node;
class Touch;

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The listener gets touches only while its node is running and not paused. A listener can be
    // registered once; it is retained until removed.
    void addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* node);
    // Priority 0 is reserved for scene-graph listeners.
    void addEventListenerWithFixedPriority(EventListenerTouchOneByOne* listener, int priority);
    // Safe from inside a handler: the listener gets nothing more.
    void removeEventListener(EventListenerTouchOneByOne* listener);
    // Also removes the node's keyboard listeners.
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    bool hasListenersForTarget(const Node* node) const;
    size_t getListenerCount() const;

    // Disabled: queued touches are dropped at delivery.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Touches down at once. Every input source stays far below (the window 12, the browser 66); a
    // touch that begins past it is ignored, with one log line, so touches that never end cannot make
    // each later one cost more.
    static constexpr size_t kMaxActiveTouches = 128;
    size_t getActiveTouchCount() const { return touches_.size(); }

    // Injection in design points, from any thread; delivered by dispatchQueuedTouches.
    void queueTouchBegan(int id, const Vec2& location);
    void queueTouchMoved(int id, const Vec2& location);
    void queueTouchEnded(int id, const Vec2& location);
    void queueTouchCancelled(int id, const Vec2& location);
    // Called by the Director at the start of a frame.
    void dispatchQueuedTouches();
    // Drops every touch queued so far (a replay in a window ignores the player's own input).
    void discardQueuedTouches();
    // Sees every queued touch just before it is delivered (replays record what each step received).
    // Called on the frame-loop thread; an empty function removes it.
    using DeliveryObserver = std::function<void(Event::TouchPhase phase, int id, const Vec2& location)>;
    void setDeliveryObserver(DeliveryObserver observer) { deliveryObserver_ = std::move(observer); }

    // Immediate delivery (the queue uses it).
    void dispatchTouch(Event::TouchPhase phase, int id, const Vec2& location);

    // Keyboard listeners: tied to a running node like scene-graph touch listeners, retained until
    // removed. Delivery is immediate, on the frame-loop thread; true when a listener handled it.
    void addEventListenerWithSceneGraphPriority(EventListenerKeyboard* listener, Node* node);
    void removeEventListener(EventListenerKeyboard* listener);
    bool dispatchKey(KeyCode key);
    bool dispatchMouseScroll(float notches);

private:
    // Node is null and priority non-zero for a fixed-priority listener.
    void registerListener(EventListenerTouchOneByOne* listener, Node* node, int priority);
    struct Entry {
        EventListenerTouchOneByOne* listener;
        Node* node;  // null for fixed priority
        int fixedPriority;
        uint64_t order;  // registration order, the tie-break among equal fixed priorities
        bool removed;
    };
    struct QueuedTouch {
        Event::TouchPhase phase;
        int id;
        Vec2 location;
    };

    void queue(Event::TouchPhase phase, int id, const Vec2& location);
    Touch* touchFor(Event::TouchPhase phase, int id, const Vec2& location);
    void finishTouch(Touch* touch);
    void sortForDispatch();
    // The drawing order of the nodes in wanted_ (sorted) under the running scene, into drawOrder_.
    void collectDrawOrder(Node* node, uint32_t& visitIndex);
    void sortDrawOrder();
    void reserveScratch();
    bool isDeliverable(const Entry& entry) const;
    void releaseRemoved();
    bool dispatchToKeyboardListeners(const std::function<bool(EventListenerKeyboard*)>& deliver);
    void releaseRemovedKeyboardListeners();

    std::vector<Entry> entries_;
    std::vector<Entry> added_;  // registered while dispatching; joined afterwards
    uint64_t nextOrder_ = 0;
    int dispatching_ = 0;
    bool enabled_ = true;

    std::vector<Touch*> touches_;  // active touches, retained
    Touch* spareTouch_ = nullptr;  // an ended touch no handler kept, reused by the next one (no allocation per tap)
    bool refusedTouch_ = false;    // a touch past kMaxActiveTouches was ignored and logged (once: a file
                                   // that keeps the count at the bound would otherwise log every touch)

    DeliveryObserver deliveryObserver_;
    struct KeyEntry {
        EventListenerKeyboard* listener;
        Node* node;
        bool removed;
    };
    std::vector<KeyEntry> keyEntries_;
    std::vector<KeyEntry> keyAdded_;  // registered while delivering a key; joined afterwards
    int keyDispatching_ = 0;

    std::mutex queueMutex_;
    std::vector<QueuedTouch> queue_;
    std::vector<QueuedTouch> delivering_;

    // Scratch for the scene-graph order, reused between dispatches. Only the nodes that have a
    // listener are ranked, so the lists hold at most one item per listener and keep room for all
    // registered ones: a dispatch allocates nothing however large the tree has grown.
    struct Ranked {
        float globalZ;
        uint32_t visitIndex;
        Node* node;
    };
    struct NodeRank {
        Node* node;
        uint32_t rank;
    };
    struct Candidate {
        int group;    // 0: fixed below 0, 1: scene graph, 2: fixed above 0
        int64_t key;  // priority, or minus the drawing rank (topmost first)
        uint64_t order;
        size_t index;
    };
    std::vector<Node*> wanted_;
    std::vector<Ranked> drawOrder_;
    std::vector<NodeRank> ranks_;
    std::vector<Candidate> candidates_;
    Event event_;
};

}  // namespace engine
