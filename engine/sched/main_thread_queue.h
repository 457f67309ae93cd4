// Functions posted from any thread to run on the frame-loop thread at the start of the next frame.
// The Director owns one for the whole process (Director::getMainThreadQueue), so a post is safe at any
// moment: during and after an engine reset, and after shutdown, when it is dropped with a log line.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    // Thread-safe. After close(), the function is dropped (destroyed on the calling thread) and the
    // first such drop is logged.
    void post(std::function<void()> function);
    // Runs, in posting order, what was posted before the call; functions posted while draining wait for
    // the next drain (or run in a drain that one of them calls). Frame-loop thread only.
    void drain();
    // Drops what is queued and not yet run; returns how many were dropped.
    size_t clear();
    bool empty() const;
    // Shutdown: later posts are dropped. open() undoes it (tests that boot the engine again).
    void close();
    void open();
    bool isClosed() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::function<void()>> running_;
    bool draining_ = false;  // frame-loop thread only
    bool closed_ = false;
    bool dropLogged_ = false;
};

}  // namespace engine
