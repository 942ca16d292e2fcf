/*
 * Checks the queue that carries actions from other threads to the main thread, and the pool that
 * runs work away from it. QueueOnMainThread only stores an action; Tick runs what is stored, once
 * each, on the calling thread. An action that throws is reported on the console, in the queue and
 * in the pool alike.
 */
#include "framework/core/LoomUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

class LoomUtilsThreaded : public vesk::test::EngineFixture {};

TEST_F(LoomUtilsThreaded, TenThreadsQueueAndTheNextTickRunsEachActionOnce) {
    constexpr int kThreads = 10;
    constexpr int kPerThread = 50;
    std::vector<int> runs(kThreads * kPerThread, 0);  // main thread only
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &runs] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each action has a slot of its own, such as 2 × 50 + 5 = 105 for thread 2 and i =
                // 5, so a lost or repeated action shows in the counts.
                const int slot = t * kPerThread + i;
                LoomUtils::QueueOnMainThread(
                    [slot, &runs] { ++runs[static_cast<std::size_t>(slot)]; });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    LoomUtils::Tick();
    for (int count : runs) {
        EXPECT_EQ(count, 1);
    }
    LoomUtils::Tick();
    for (int count : runs) {
        EXPECT_EQ(count, 1);
    }
}

TEST_F(LoomUtilsThreaded, ActionQueuedByAnActionRunsAtTheFollowingTick) {
    int inner = 0;
    LoomUtils::QueueOnMainThread([&] {
        LoomUtils::QueueOnMainThread([&] { ++inner; });
        LoomUtils::Tick();  // nested: does nothing
        throw std::runtime_error("action broke");
    });
    LoomUtils::QueueOnMainThread([&] { inner += 10; });
    LoomUtils::Tick();
    EXPECT_EQ(inner, 10);  // the raising action did not stop the next one
    EXPECT_TRUE(m_console.Contains("action broke"));
    LoomUtils::Tick();
    EXPECT_EQ(inner, 11);
}

TEST_F(LoomUtilsThreaded, RunAsyncRunsOffTheMainThreadAndReportsErrors) {
    std::promise<std::thread::id> where;
    LoomUtils::RunAsync([&] { where.set_value(std::this_thread::get_id()); });
    EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
    std::promise<void> running;
    LoomUtils::RunAsync([&] {
        running.set_value();
        throw std::runtime_error("pool action broke");
    });
    // Makes sure the action has started before the pool shuts down, so that the join covers it.
    running.get_future().wait();
    engine().threadPool().Shutdown();  // joins after the running action: it has been reported
    EXPECT_TRUE(m_console.Contains("pool action broke"));
    LoomUtils::RunAsync([] {});  // after the quit: dropped quietly
}

TEST_F(LoomUtilsThreaded, ResultsComeBackThroughTheMainThreadQueue) {
    std::atomic<bool> queued{false};
    int result = 0;
    LoomUtils::RunAsync([&] {
        LoomUtils::QueueOnMainThread([&] { result = 42; });
        queued.store(true);
    });
    // The flag is set after the action is queued, so the Tick below is sure to find it. The result
    // is written and read on the main thread alone and needs no atomic.
    while (!queued.load()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(result, 0);
    LoomUtils::Tick();
    EXPECT_EQ(result, 42);
}

}  // namespace
}  // namespace Engine::Framework
