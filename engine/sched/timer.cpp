// Interval, repeat and delay arithmetic of scheduled callbacks.
#include "engine/sched/timer.h"

#include <cmath>

namespace engine {

TimerClock::TimerClock(float interval, unsigned repeat, float delay)
    : interval_(interval > 0 ? interval : 0), delay_(delay > 0 ? delay : 0), repeat_(repeat), useDelay_(delay > 0) {}

bool TimerClock::advance(float dt, float* firedElapsed) {
    if (finished_) return false;
    elapsed_ += dt;
    double due = useDelay_ ? delay_ : interval_;
    if (elapsed_ + kEpsilon < due) return false;

    if (firedElapsed) *firedElapsed = static_cast<float>(elapsed_);
    if (interval_ == 0) {
        elapsed_ = 0;
    } else {
        // Keep the overshoot (or the epsilon's undershoot) so that firings stay on the grid, but never a
        // backlog of a whole interval: a long frame fires once, not in a burst.
        elapsed_ -= due;
        if (elapsed_ >= interval_) elapsed_ = std::fmod(elapsed_, static_cast<double>(interval_));
    }
    useDelay_ = false;
    ++fired_;
    if (repeat_ != kRepeatForever && fired_ > repeat_) finished_ = true;
    return true;
}

}  // namespace engine
