// The main-thread queue: posts from many threads run in order on the draining thread; it outlives an
// engine reset and refuses work after shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"

namespace {

using engine::Director;
using engine::MainThreadQueue;

TEST(MainThreadQueueTest, PostsFromOtherThreadsRunInOrderAtTheNextDrain) {
    MainThreadQueue queue;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> offThread{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                queue.post([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offThread;
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(seen[0].empty());  // nothing runs before the drain
    queue.drain();
    EXPECT_EQ(offThread.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

TEST(MainThreadQueueTest, FunctionsPostedWhileDrainingWaitForTheNextDrain) {
    MainThreadQueue queue;
    int runs = 0;
    queue.post([&] {
        ++runs;
        queue.post([&] { runs += 10; });
    });
    queue.drain();
    EXPECT_EQ(runs, 1);
    queue.drain();
    EXPECT_EQ(runs, 11);
}

// A posted function that drains again (a modal wait that steps the loop) runs nothing twice and
// loses nothing: the inner drain runs what was posted before it, the outer one goes on with the rest.
TEST(MainThreadQueueTest, ADrainFromInsideAPostedFunctionRunsEachFunctionOnce) {
    MainThreadQueue queue;
    std::string order;
    queue.post([&] {
        order += 'a';
        queue.post([&] { order += 'c'; });
        queue.drain();
    });
    queue.post([&] { order += 'b'; });
    queue.drain();
    queue.drain();
    queue.drain();
    EXPECT_EQ(order, "acb");
    EXPECT_TRUE(queue.empty());
}

TEST(MainThreadQueueTest, AfterCloseAPostIsDroppedAndWhatItCapturedIsReleased) {
    MainThreadQueue queue;
    auto token = std::make_shared<int>(1);
    queue.close();
    queue.post([token] {});
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_TRUE(queue.empty());
    queue.open();
    queue.post([token] {});
    EXPECT_EQ(queue.clear(), 1u);
    EXPECT_EQ(token.use_count(), 1);
}

// Posts keep arriving from other threads while the frame loop steps and the engine resets: each post
// either runs on the frame-loop thread or is dropped by the reset, never touches freed memory.
TEST(MainThreadQueueTest, PostsWhileTheEngineStepsAndResetsAreSafe) {
    Director::reset();
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                Director::getMainThreadQueue().post([&] { ++ran; });
                ++posted;
            }
        });
    }
    // Step only once the posters are running, so the resets really race with them.
    while (posted.load() < 100) std::this_thread::yield();
    for (int step = 0; step < 400; ++step) {
        Director::getInstance()->mainLoop(1.0f / 60);
        if (step % 50 == 49) Director::reset();
    }
    stop = true;
    for (auto& thread : threads) thread.join();
    Director::getMainThreadQueue().post([&] { ++ran; });
    Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_GT(ran.load(), 0);
    EXPECT_LE(ran.load(), posted.load() + 1);
    EXPECT_TRUE(Director::getMainThreadQueue().empty());
    Director::reset();
}

}  // namespace
