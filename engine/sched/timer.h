// The timing of one scheduled callback: interval, repeat count and initial delay, with the elapsed
// time accumulated in double so that long runs of fixed steps do not drift.
#pragma once

namespace engine {

class TimerClock {
public:
    // Fire on every frame while the interval is 0.
    static constexpr unsigned kRepeatForever = ~0u;
    // Absorbs float rounding: 18 steps of 1/60 s reach 0.3 s.
    static constexpr double kEpsilon = 1e-4;

    // `repeat` counts the firings after the first one (0: fire once); `delay` replaces the interval
    // before the first firing.
    TimerClock(float interval, unsigned repeat, float delay);

    // Advances by dt. True when the callback is due this frame; `firedElapsed` then holds the time
    // since the previous firing (or since the start), which the callback receives. Fires at most once
    // per call; the time past the due point carries over to the next firing.
    bool advance(float dt, float* firedElapsed);
    // True once the last repeat has fired.
    bool finished() const { return finished_; }

    float interval() const { return interval_; }

private:
    double elapsed_ = 0;
    float interval_;
    float delay_;
    unsigned repeat_;
    unsigned fired_ = 0;
    bool useDelay_;
    bool finished_ = false;
};

}  // namespace engine
