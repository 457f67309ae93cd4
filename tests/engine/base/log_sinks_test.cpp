// Log sinks and trace listeners come and go while other threads log and emit: once removal returns,
// the removed call-back is never running, so its owner may be destroyed at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace {

// An owner that notices a call after its death: the call-back checks the owner's live flag.
struct Owner {
    std::atomic<bool> alive{true};
    std::atomic<int> calls{0};
    void hit() {
        EXPECT_TRUE(alive.load()) << "a removed sink was called after its removal returned";
        ++calls;
    }
};

TEST(LogSinks, AddAndRemoveWhileOtherThreadsLogAndEmit) {
    engine::setLogToStderr(false);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&stop, t] {
            while (!stop.load()) {
                engine::log("TEST: line from writer %d", t);
                engine::trace::emit("log", engine::trace::Fields().add("writer", t));
            }
        });
    }
    int total = 0;
    for (int round = 0; round < 200; ++round) {
        auto owner = std::make_unique<Owner>();
        Owner* o = owner.get();
        int sink = engine::addLogSink([o](const std::string&) { o->hit(); });
        int listener = engine::trace::addListener([o](const std::string&, const engine::trace::Fields&) { o->hit(); });
        while (o->calls.load() < 2) std::this_thread::yield();
        engine::removeLogSink(sink);
        engine::trace::removeListener(listener);
        o->alive = false;
        total += o->calls.load();
        owner.reset();
    }
    stop = true;
    for (auto& writer : writers) writer.join();
    engine::setLogToStderr(true);
    EXPECT_GE(total, 400);
}

TEST(LogSinks, ASinkMayRemoveItselfAndLogFromInsideItsCall) {
    engine::setLogToStderr(false);
    int calls = 0;
    int id = 0;
    id = engine::addLogSink([&](const std::string&) {
        ++calls;
        engine::removeLogSink(id);
        engine::log("TEST: logged from inside a sink");
    });
    engine::log("TEST: first");
    engine::log("TEST: second");
    engine::setLogToStderr(true);
    EXPECT_EQ(calls, 1);
}

}  // namespace
