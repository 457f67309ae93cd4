// Functions posted from any thread to run on the frame-loop thread at the start of the next frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    // Thread-safe.
    void post(std::function<void()> function);
    // Runs, in posting order, what was posted before the call; functions posted while draining wait for
    // the next drain. Call from the frame-loop thread only.
    void drain();
    void clear();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::function<void()>> running_;
};

}  // namespace engine
