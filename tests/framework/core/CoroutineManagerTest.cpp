/*
 * Checks how routines run under a manager that starts them singly or from a queue and then calls
 * back. The test routines write to one log, as does the callback, so its order shows what ran
 * inside the starting call and what needed another frame. A routine that throws, or whose manager
 * is destroyed, ends without the callback.
 */
#include "framework/core/CoroutineManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/Routine.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

class CoroutineManagerTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Step();
    }
    CoroutineManager& cm() { return CoroutineManager::Instance(); }
    std::vector<std::string> log;
    OnCoroutineFinish Done() {
        return [this] { log.push_back("cb"); };
    }
};

rt::Routine Immediate(std::vector<std::string>& log, std::string name) {
    log.push_back(name);
    co_return;
}

// The name is taken by value so that the suspended routine keeps its own copy; the log is a
// reference and has to outlive the routine.
rt::Routine TwoFrames(std::vector<std::string>& log, std::string name) {
    log.push_back(name + " 1");
    co_await rt::NextFrame();
    log.push_back(name + " 2");
}

TEST_F(CoroutineManagerTest, SingleWithoutWaitOrNoneCallsBackInsideTheStart) {
    cm().StartCoroutineSingle(Immediate(log, "r"), Done());
    EXPECT_EQ(log, (std::vector<std::string>{"r", "cb"}));
    // An empty routine counts as finished: the callback still runs, making three entries.
    cm().StartCoroutineSingle(rt::Routine(), Done());
    EXPECT_EQ(log.back(), "cb");
    EXPECT_EQ(log.size(), 3u);
    EXPECT_NE(engine().world().Find("CoroutineManager"), nullptr);
}

TEST_F(CoroutineManagerTest, SingleHandsTheRoutinesWaitsOn) {
    const rt::RoutineHandle handle = cm().StartCoroutineSingle(TwoFrames(log, "r"), Done());
    EXPECT_TRUE(engine().routines().IsRunning(handle));
    EXPECT_EQ(log, std::vector<std::string>{"r 1"});
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"r 1", "r 2", "cb"}));
}

TEST_F(CoroutineManagerTest, QueueRunsInOrderReadsLiveAndChainsImmediateOnes) {
    auto queue = std::make_shared<RoutineQueue>();
    queue->push(Immediate(log, "a"));
    queue->push(TwoFrames(log, "b"));
    cm().StartCoroutineQueue(queue, Done());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b 1"}));
    // The routine c is created before b resumes, yet logs after it: its body starts only when the
    // queue reaches it. One frame then finishes b, runs c and calls back.
    queue->push(Immediate(log, "c"));  // added while the wrapper runs
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b 1", "b 2", "c", "cb"}));
}

TEST_F(CoroutineManagerTest, EmptyOrNoneQueueCallsBackAtOnce) {
    cm().StartCoroutineQueue(std::make_shared<RoutineQueue>(), Done());
    cm().StartCoroutineQueue(nullptr, Done());
    EXPECT_EQ(log, (std::vector<std::string>{"cb", "cb"}));
}

rt::Routine Fails(std::vector<std::string>& log) {
    log.push_back("before");
    co_await rt::NextFrame();
    throw std::runtime_error("copy failed");
}

TEST_F(CoroutineManagerTest, RaisingRoutineEndsItsWrapperWithoutCallback) {
    cm().StartCoroutineSingle(Fails(log), Done());
    // The throw comes after the first wait, so a frame has to pass before the error can reach the
    // console.
    Step(std::chrono::milliseconds(16), 2);
    EXPECT_EQ(log, std::vector<std::string>{"before"});
    EXPECT_TRUE(m_console.Contains("copy failed"));
}

TEST_F(CoroutineManagerTest, DestroyingTheManagerStopsItsRoutines) {
    cm().StartCoroutineSingle(TwoFrames(log, "r"), Done());
    rt::Destroy(&cm().gameObject());
    Step();
    EXPECT_EQ(log, std::vector<std::string>{"r 1"});
    EXPECT_EQ(engine().routines().RunningCount(), 0u);
    // A fresh manager comes with the next use.
    cm().StartCoroutineSingle(Immediate(log, "again"), Done());
    EXPECT_EQ(log.back(), "cb");
}

}  // namespace
}  // namespace Engine::Framework
