// One-by-one touch listeners and the touches each has claimed.
#include "engine/input/event_listener_touch.h"

#include <algorithm>

namespace engine {

// Creates autoreleased touch listeners and keeps the list of touch ids each has claimed, which
// hasClaimed searches.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    listener->autorelease();
    return listener;
}

bool EventListenerTouchOneByOne::hasClaimed(int touchId) const {
    return std::find(claimed_.begin(), claimed_.end(), touchId) != claimed_.end();
}

// A second claim of one id adds nothing, so the single erase in unclaim removes the id completely.
void EventListenerTouchOneByOne::claim(int touchId) {
    if (!hasClaimed(touchId)) claimed_.push_back(touchId);
}

void EventListenerTouchOneByOne::unclaim(int touchId) {
    auto it = std::find(claimed_.begin(), claimed_.end(), touchId);
    if (it != claimed_.end()) claimed_.erase(it);
}

}  // namespace engine
