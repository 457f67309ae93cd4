// Touch bookkeeping.
#include "engine/input/touch.h"

namespace engine {

// Tracks one touch's positions: begin sets all three alike, so the delta starts at zero.
void Touch::begin(int id, const Vec2& location) {
    id_ = id;
    location_ = previous_ = start_ = location;
}

void Touch::moveTo(const Vec2& location) {
    previous_ = location_;
    location_ = location;
}

}  // namespace engine
