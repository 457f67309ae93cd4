// A one-by-one touch listener: a began handler that returns true claims the touch, and then the
// moved, ended and cancelled phases of that touch go to it. With swallowing, a claimed touch is not
// offered to listeners below.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/ref.h"

namespace engine {

class Event;
class Node;
class Touch;

class EventListenerTouchOneByOne : public Ref {
public:
    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // Dispatcher bookkeeping.
    bool isRegistered() const { return registered_; }
    Node* getSceneGraphNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    bool hasClaimed(int touchId) const;

private:
    friend class EventDispatcher;
    void claim(int touchId);
    void unclaim(int touchId);

    bool swallow_ = false;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    std::vector<int> claimed_;

protected:
    EventListenerTouchOneByOne() = default;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
