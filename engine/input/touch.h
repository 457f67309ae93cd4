// One finger's touch, in design points (y up).
#pragma once

#include "engine/base/geometry.h"
#include "engine/base/ref.h"

namespace engine {

class Touch : public Ref {
public:
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    // The dispatcher's bookkeeping: a new touch, then each move.
    void begin(int id, const Vec2& location);
    void moveTo(const Vec2& location);

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;

protected:
    Touch() = default;
    friend class EventDispatcher;
    ENGINE_CREATED_WITH_INIT;
};

}  // namespace engine
