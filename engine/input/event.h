// The event passed with a touch to its handlers. A handler may stop it reaching later listeners.
#pragma once

namespace engine {

class Node;

class Event {
public:
    enum class Type { TOUCH };
    enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

    explicit Event(Type type = Type::TOUCH) : type_(type) {}

    Type getType() const { return type_; }
    TouchPhase getTouchPhase() const { return phase_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }

    // Dispatcher use.
    void reset(TouchPhase phase) {
        phase_ = phase;
        stopped_ = false;
        currentTarget_ = nullptr;
    }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    TouchPhase phase_ = TouchPhase::BEGAN;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

}  // namespace engine
