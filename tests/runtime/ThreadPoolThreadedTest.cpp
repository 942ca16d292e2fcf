/*
 * Runs real worker threads to check how tasks end: a throwing task is logged and does not stop the
 * pool, and Shutdown lets the running task finish but drops the waiting one. Promises and atomics
 * fix the order between the test and the workers, so no test depends on sleeping.
 */
#include "runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "tests/fixtures/EngineFixture.h"

namespace rt {
namespace {

class ThreadPoolThreaded : public vesk::test::EngineFixture {};

TEST_F(ThreadPoolThreaded, RunsEveryTaskAndSurvivesThrowingOnes) {
    ThreadPool pool(3);
    std::atomic<int> ran{0};
    std::promise<void> allDone;
    constexpr int kTasks = 200;
    for (int i = 0; i < kTasks; ++i) {
        ASSERT_TRUE(pool.Submit([&, i] {
            // fetch_add returns the old count, so just one task sees 199 + 1 == 200; a second
            // set_value would throw.
            if (ran.fetch_add(1) + 1 == kTasks) {
                allDone.set_value();
            }
            if (i % 10 == 0) {
                throw std::runtime_error("task failed");
            }
        }));
    }
    allDone.get_future().wait();
    // The promise is fulfilled inside a task that may still go on to throw, so the workers are
    // joined before the console is read.
    pool.Shutdown();
    EXPECT_EQ(ran.load(), kTasks);
    EXPECT_TRUE(m_console.Contains("task failed (in ThreadPool task)"));
}

TEST_F(ThreadPoolThreaded, ShutdownJoinsAfterTheRunningTaskAndRefusesNewOnes) {
    ThreadPool pool(1);
    std::promise<void> started;
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> droppedRan{false};
    ASSERT_TRUE(pool.Submit([&] {
        started.set_value();
        while (!release.load()) {
            std::this_thread::yield();
        }
        finished.store(true);
    }));
    ASSERT_TRUE(pool.Submit([&] { droppedRan.store(true); }));
    // Without this wait Shutdown could drop the first task before it began, and finished would
    // stay false.
    started.get_future().wait();
    // Released only once Shutdown has dropped the waiting task.
    std::thread releaser([&] {
        while (!pool.IsShutDown()) {
            std::this_thread::yield();
        }
        release.store(true);
    });
    pool.Shutdown();  // waits for the running task, drops the waiting one
    releaser.join();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(droppedRan.load());
    EXPECT_TRUE(pool.IsShutDown());
    EXPECT_FALSE(pool.Submit([] {}));
}

TEST_F(ThreadPoolThreaded, EngineQuitJoinsTheEnginePool) {
    std::promise<void> ran;
    ASSERT_TRUE(engine().threadPool().Submit([&] { ran.set_value(); }));
    ran.get_future().wait();
    Step();
    engine().loop().Quit();
    EXPECT_TRUE(engine().threadPool().IsShutDown());
}

}  // namespace
}  // namespace rt
