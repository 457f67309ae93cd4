// The cross-thread queue behind Scheduler::runOnMainThread.
#include "engine/sched/main_thread_queue.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(std::move(function));
}

void MainThreadQueue::drain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queued_.empty()) return;
        // Swapping keeps both buffers' capacity, so a warm queue does not allocate.
        running_.swap(queued_);
    }
    // Run outside the lock: a function may post again (it then waits for the next drain).
    for (auto& function : running_) function();
    running_.clear();
}

void MainThreadQueue::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.clear();
}

bool MainThreadQueue::empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_.empty();
}

}  // namespace engine
