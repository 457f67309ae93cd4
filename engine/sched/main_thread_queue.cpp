// The cross-thread queue behind Director::getMainThreadQueue.
#include "engine/sched/main_thread_queue.h"

#include "engine/base/log.h"
#include "engine/base/thread_check.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> function) {
    if (!function) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) {
        bool first = !dropLogged_;
        dropLogged_ = true;
        lock.unlock();
        // Destroyed here, outside the lock: whatever it captured goes with it.
        function = nullptr;
        if (first) log("SCHED: the engine has shut down; work posted to the frame loop is dropped");
        return;
    }
    queued_.push_back(std::move(function));
}

void MainThreadQueue::drain() {
    checkFrameLoopThread("SCHEDULER: MainThreadQueue::drain");
    // A function that drains again (a wait that steps the loop) takes what was posted since into a
    // batch of its own; the outer batch stays where the outer walk is.
    std::vector<std::function<void()>> nested;
    std::vector<std::function<void()>>& batch = draining_ ? nested : running_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queued_.empty()) return;
        // Swapping keeps both buffers' capacity, so a warm queue does not allocate.
        batch.swap(queued_);
    }
    const bool outermost = !draining_;
    draining_ = true;
    // Run outside the lock: a function may post again (it then waits for the next drain).
    for (auto& function : batch) function();
    batch.clear();
    if (outermost) draining_ = false;
}

size_t MainThreadQueue::clear() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(queued_);
    }
    // Destroyed outside the lock, so a captured object's destructor may post.
    return dropped.size();
}

bool MainThreadQueue::empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_.empty();
}

void MainThreadQueue::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
}

void MainThreadQueue::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
    dropLogged_ = false;
}

bool MainThreadQueue::isClosed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

}  // namespace engine
