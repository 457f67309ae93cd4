// Remembers the frame-loop thread and stops a debug build that breaks the thread rule.
#include "engine/base/thread_check.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "engine/base/log.h"

namespace engine {
namespace {

std::atomic<std::thread::id>& frameLoopThread() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}

}  // namespace

void markFrameLoopThread() { frameLoopThread().store(std::this_thread::get_id()); }

bool isOnFrameLoopThread() { return frameLoopThread().load() == std::this_thread::get_id(); }

#ifndef NDEBUG
void checkFrameLoopThread(const char* what) {
    if (isOnFrameLoopThread()) return;
    log("%s off the frame-loop thread: hand plain values to the frame loop with "
        "Director::getMainThreadQueue().post",
        what);
    std::abort();
}
#endif

}  // namespace engine
