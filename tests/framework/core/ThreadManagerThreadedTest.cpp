/*
 * Tests the worker thread manager with a real second thread while frames are stepped by hand. An
 * item is a worker function, a main function and an argument array: the worker function runs off
 * the main thread, its result waits in a list guarded by a lock, and a later frame hands it to the
 * main function on the test's own thread. Tests therefore step until a result shows, and use
 * promises where both threads must reach a known point first.
 */
#include "framework/core/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {

// Stands outside the unnamed namespace so that code in Engine::Framework can name it, for example
// in a friend declaration.
class ThreadManagerTestPeer {
public:
    static std::mutex& MainLock(ThreadManager& tm) { return tm.m_mainLock; }
};

namespace {

using Array = ThreadManager::ObjectArray;

class ThreadManagerThreaded : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GlobalTools::bIsOpenDebugLog = true;
        LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        Step();
    }
    ThreadManager& tm() { return ThreadManager::Instance(); }
    // Steps frames (manual clock) until `done` holds; the worker runs on real time meanwhile.
    template <typename Pred>
    void StepUntil(Pred done) {
        // The limit turns a result that does not come into a failed test instead of a hang.
        for (int i = 0; i < 20000 && !done(); ++i) {
            Step();
            std::this_thread::yield();
        }
        // A fatal assertion returns from StepUntil but not from the calling test, so callers must
        // still check sizes before they index into results.
        ASSERT_TRUE(done());
    }
    std::size_t ErrorLinesWith(std::string_view text) const {
        std::size_t n = 0;
        for (const auto& line : m_console.Lines()) {
            // Counts matching lines, not matches within a line, so a result of 1 means the error
            // was logged once.
            n += line.type == rt::LogType::Error && line.text.find(text) != std::string::npos ? 1
                                                                                              : 0;
        }
        return n;
    }
};

TEST_F(ThreadManagerThreaded, ItemsRunInOrderOnOneWorkerAndResultsReachTheMainThread) {
    std::vector<int> workerOrder;  // written by the worker only, read after the results arrived
    std::vector<std::thread::id> workerThreads;
    std::vector<std::string> mainCalls;
    const std::thread::id mainThread = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i) {
        // i is captured by value because the worker may run after the loop has moved on. The other
        // captures are references to locals, so the test has to wait for all three results before
        // it ends.
        tm().AsyncCallBack(
            [&, i](const Array& objs) {
                workerOrder.push_back(*objs[0].As<const int>());
                workerThreads.push_back(std::this_thread::get_id());
                return ObjectRef::Box(i * 10);
            },
            [&](const Array& args) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                EXPECT_EQ(args.size(), 2u);
                // args[0] holds the array given to AsyncCallBack and args[1] the worker's result.
                // The item with i = 2 boxes 20 and so records "2->20".
                const Array& original = *args[0].As<const Array>();
                mainCalls.push_back(std::to_string(*original[0].As<const int>()) + "->" +
                                    std::to_string(*args[1].As<const int>()));
                return ObjectRef();
            },
            Array{ObjectRef::Box(i)});
    }
    StepUntil([&] { return mainCalls.size() == 3; });
    EXPECT_EQ(mainCalls, (std::vector<std::string>{"0->0", "1->10", "2->20"}));
    EXPECT_EQ(workerOrder, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(workerThreads.size(), 3u);
    EXPECT_EQ(workerThreads[0], workerThreads[2]);
    EXPECT_EQ(workerThreads[0], tm().WorkerId());
    EXPECT_NE(workerThreads[0], mainThread);
}

TEST_F(ThreadManagerThreaded, WithoutWorkerFunctionTheMainFunctionGetsNone) {
    bool called = false;
    tm().AsyncCallBack(nullptr,
                       [&](const Array& args) {
                           // The main function still gets two arguments when there is no worker
                           // function; the second is simply empty.
                           EXPECT_FALSE(args[1].HasValue());
                           called = true;
                           return ObjectRef();
                       },
                       {});
    StepUntil([&] { return called; });
}

TEST_F(ThreadManagerThreaded, WorkerErrorIsLoggedOnceAndItsMainFunctionNeverRuns) {
    bool mainRan = false;
    bool laterRan = false;
    tm().AsyncCallBack([](const Array&) -> ObjectRef { throw std::runtime_error("unzip failed"); },
                       [&](const Array&) {
                           mainRan = true;
                           return ObjectRef();
                       },
                       {});
    // This item comes after the one that throws, so its completion proves that the worker thread
    // survived the exception. Its own main function then throws, to check that such errors are
    // logged too.
    tm().AsyncCallBack([](const Array&) { return ObjectRef(); },
                       [&](const Array&) -> ObjectRef {
                           laterRan = true;
                           throw std::runtime_error("completion failed");
                       },
                       {});
    StepUntil([&] { return laterRan && ErrorLinesWith("unzip failed") > 0; });
    // Three more frames give a late main call or a repeated log line the chance to show up before
    // the counts are checked.
    Step(std::chrono::milliseconds(16), 3);
    EXPECT_FALSE(mainRan);
    EXPECT_EQ(ErrorLinesWith("unzip failed"), 1u);
    EXPECT_EQ(ErrorLinesWith("completion failed"), 1u);
}

TEST_F(ThreadManagerThreaded, ResultsWaitWhileTheResultsListIsBusy) {
    bool called = false;
    std::promise<void> workDone;
    std::mutex& resultsLock = ThreadManagerTestPeer::MainLock(tm());
    std::promise<void> locked;
    std::promise<void> unlock;
    // Another thread has to hold the lock, since trying a std::mutex already held by the same
    // thread is undefined behaviour.
    std::thread holder([&] {
        std::lock_guard lock(resultsLock);  // as the worker would while appending
        locked.set_value();
        unlock.get_future().wait();
    });
    // Queuing starts after the lock is known to be taken; otherwise the result could slip into the
    // list first. The main thread queues the item with the lock held elsewhere, so AsyncCallBack
    // must not wait for that lock.
    locked.get_future().wait();
    tm().AsyncCallBack(
        [&](const Array&) {
            // Signalled from inside the worker function, so its result is not yet in the list and
            // has to wait for the lock.
            workDone.set_value();
            return ObjectRef();
        },
        [&](const Array&) {
            called = true;
            return ObjectRef();
        },
        {});
    workDone.get_future().wait();
    Step(std::chrono::milliseconds(16), 5);  // the update never waits for the lock
    EXPECT_FALSE(called);
    unlock.set_value();
    holder.join();
    StepUntil([&] { return called; });
}

TEST_F(ThreadManagerThreaded, DestroyJoinsAfterTheCurrentItemAndDropsTheRest) {
    // The reference is taken once and reused by the worker function, because calling Instance()
    // after Release could create a new manager.
    ThreadManager& manager = tm();
    std::promise<void> firstStarted;
    std::atomic<bool> secondRan{false};
    bool firstCompleted = false;
    manager.AsyncCallBack(
        [&](const Array&) {
            firstStarted.set_value();
            // Keeps the first item running until the stop is requested, so the second one is
            // certain to be still queued at that moment.
            while (!manager.IsStopRequested()) {
                std::this_thread::yield();
            }
            return ObjectRef();
        },
        [&](const Array&) {
            firstCompleted = true;
            return ObjectRef();
        },
        {});
    manager.AsyncCallBack(
        [&](const Array&) {
            secondRan.store(true);
            return ObjectRef();
        },
        nullptr, {});
    // Without this wait the stop could arrive before the first item began, and the join during a
    // running item would not be tested.
    firstStarted.get_future().wait();
    manager.Release();
    Step();  // end of frame: the object goes, the worker is joined
    EXPECT_FALSE(ThreadManager::HasInstance());
    EXPECT_FALSE(secondRan.load());
    // The first item did return a result, but after Release its main function is no longer called.
    EXPECT_FALSE(firstCompleted);
}

}  // namespace
}  // namespace Engine::Framework
