// A listener for the keys and the mouse wheel of a desktop build. It is tied to a node: the topmost
// running node's listener is asked first, and a handler that returns true keeps the key from the
// listeners below it (and from the window, which quits on an unhandled Escape).
#pragma once

#include <functional>

#include "engine/base/ref.h"

namespace engine {

class Node;

enum class KeyCode { LEFT_ARROW, RIGHT_ARROW, ENTER, ESCAPE };

class EventListenerKeyboard : public Ref {
public:
    EventListenerKeyboard() = default;
    static EventListenerKeyboard* create();

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    std::function<bool(KeyCode)> onKeyPressed;
    // Wheel notches: positive away from the user (up), negative towards the user (down).
    std::function<bool(float)> onMouseScroll;

    bool isRegistered() const { return registered_; }
    Node* getSceneGraphNode() const { return node_; }

private:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
};

}  // namespace engine
