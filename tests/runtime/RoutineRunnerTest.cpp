/*
 * Drives coroutine routines frame by frame and checks when each part of them runs. Start runs a
 * routine at once up to its first wait; after that, the routine pass of a frame resumes it when
 * its wait is over. The routines write to a vector or counter held by the test, so the state after
 * each Step shows exactly which parts have run. Nested routines, errors, stopping, destroyed
 * owners and quitting are checked the same way, mostly through the handle from Start and
 * RunningCount.
 */
#include "runtime/RoutineRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "tests/fixtures/EngineFixture.h"

namespace rt {
namespace {

using namespace std::chrono_literals;

class RoutineRunnerTest : public vesk::test::EngineFixture {
protected:
    RoutineRunner& runner() { return engine().routines(); }
    // Routines take this by reference, and a coroutine frame keeps only the reference, so the
    // vector has to stay in place for as long as they can be resumed.
    std::vector<std::string> log;
};

// Something with isDone(), like an engine request.
struct FakeOperation {
    // Set by the test to end a WaitFor on this object.
    bool done = false;
    bool isDone() const { return done; }
};

// Two waits split this into three parts: the first runs inside Start, the others in the next two
// passes.
Routine Steps(std::vector<std::string>& log) {
    log.push_back("first");
    co_await NextFrame();
    log.push_back("second");
    co_await NextFrame();
    log.push_back("third");
}

TEST_F(RoutineRunnerTest, FirstStepRunsInsideStartAndLaterStepsOneFrameApart) {
    Step();  // a frame has run, so the routine starts mid-application
    const RoutineHandle handle = runner().Start(Steps(log));
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_TRUE(runner().IsRunning(handle));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    Step();
    // After the third entry the function runs off its end, so the routine leaves the runner in
    // this same step and needs no further frame to be cleaned up.
    EXPECT_EQ(log.back(), "third");
    EXPECT_FALSE(runner().IsRunning(handle));
    EXPECT_EQ(runner().RunningCount(), 0u);
}

// A component whose Update starts a routine: the next frame's pass is its second step.
class Starter : public Component {
public:
    // Has to be set before the first Update, which dereferences it.
    std::vector<std::string>* log = nullptr;
    bool started = false;

protected:
    // Runs every frame; the flag keeps it from starting another routine, and logging another
    // "first", each time.
    void Update() override {
        if (!started) {
            started = true;
            Engine::Get().routines().Start(Steps(*log));
        }
    }
};

TEST_F(RoutineRunnerTest, RoutineStartedInUpdateWaitsForTheNextFramesPass) {
    GameObject::Create("starter").AddComponent<Starter>().log = &log;
    Step();  // Start pass, Update: first step; this frame's routine pass must not resume it
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

// Holds the operation by reference over several frames, so the caller has to keep it alive until
// the wait ends.
Routine Waits(std::vector<std::string>& log, const FakeOperation& op) {
    co_await WaitForSeconds(0.5);
    log.push_back("half a second");
    co_await WaitFor(op);
    log.push_back("operation done");
}

TEST_F(RoutineRunnerTest, WaitsForRealTimeAndForAnOperation) {
    FakeOperation op;
    runner().Start(Waits(log, op));
    Step(400ms);
    EXPECT_TRUE(log.empty());
    // 400 ms + 100 ms is exactly the 0.5 s asked for: reaching the limit is enough, it need not be
    // passed.
    Step(100ms);
    EXPECT_EQ(log, std::vector<std::string>{"half a second"});
    // Three more seconds change nothing, because this wait depends on isDone() and not on time.
    Step(1s, 3);
    EXPECT_EQ(log.size(), 1u);
    op.done = true;
    Step();
    EXPECT_EQ(log.back(), "operation done");
}

Routine Inner(std::vector<std::string>& log, bool wait) {
    log.push_back("inner start");
    if (wait) {
        co_await NextFrame();
    }
    log.push_back("inner end");
}

Routine Outer(std::vector<std::string>& log, bool wait) {
    log.push_back("outer start");
    co_await Inner(log, wait);
    log.push_back("outer after inner");
    co_await Routine();  // an empty routine continues at once
    log.push_back("outer end");
}

// There is no Step here: every entry is written inside Start, since neither the finished inner
// routine nor the empty one makes the outer routine wait for a pass.
TEST_F(RoutineRunnerTest, NestedRoutineThatDoesNotWaitCostsNoFrame) {
    runner().Start(Outer(log, false));
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "inner end",
                                             "outer after inner", "outer end"}));
}

TEST_F(RoutineRunnerTest, OuterRoutineResumesInTheStepThatEndsTheNestedOne) {
    runner().Start(Outer(log, true));
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
    Step();
    // One pass runs the rest of the inner routine and then the outer one to its end. Waiting
    // another frame for the outer one would leave "inner end" as the last entry.
    EXPECT_EQ(log.back(), "outer end");
}

// Throws only after a wait, so the exception arises inside a routine pass and not inside Start.
Routine Throws(std::vector<std::string>& log) {
    log.push_back("before");
    co_await NextFrame();
    throw std::runtime_error("routine broke");
}

// The nested routine's exception comes out of the co_await, so an ordinary try block around it is
// enough.
Routine CatchesNested(std::vector<std::string>& log) {
    try {
        co_await Throws(log);
    } catch (const std::runtime_error& e) {
        log.push_back(std::string("caught ") + e.what());
    }
}

TEST_F(RoutineRunnerTest, ExceptionIsReportedTheRoutineEndsAndTheFrameGoesOn) {
    const RoutineHandle handle = runner().Start(Throws(log));
    std::vector<std::string> other;
    // Shares the pass with the throwing routine, to show that the error ends that routine alone.
    runner().Start(Steps(other));
    Step();
    EXPECT_FALSE(runner().IsRunning(handle));
    EXPECT_EQ(m_console.Count(LogType::Exception), 1u);
    EXPECT_TRUE(m_console.Contains("routine broke (in Routine)"));
    EXPECT_EQ(other, (std::vector<std::string>{"first", "second"}));  // the pass went on
}

TEST_F(RoutineRunnerTest, NestedErrorReachesTheAwaitingRoutine) {
    runner().Start(CatchesNested(log));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "caught routine broke"}));
    // A caught error is the routine's own business and must not be reported on the console as
    // well.
    EXPECT_EQ(m_console.Count(LogType::Exception), 0u);
}

// The count is one for Start plus one for each frame that resumes it.
Routine Forever(int& steps) {
    while (true) {
        ++steps;
        co_await NextFrame();
    }
}

// The handle exists only once Start has returned, after the first part has run. It is therefore
// passed by reference and read only after the first wait.
Routine StopsItself(RoutineHandle& self, int& steps) {
    ++steps;
    co_await NextFrame();
    ++steps;
    // Stops the routine from inside its own body. It still runs on to its next wait, and that wait
    // does not return.
    Engine::Get().routines().Stop(self);
    co_await NextFrame();
    ++steps;  // never reached
}

TEST_F(RoutineRunnerTest, StoppedRoutinesAreNeverResumed) {
    int steps = 0;
    const RoutineHandle handle = runner().Start(Forever(steps));
    Step(16ms, 2);
    // One run in Start and two frames make 3; the same number after two more frames shows that
    // Stop worked.
    EXPECT_EQ(steps, 3);
    runner().Stop(handle);
    Step(16ms, 2);
    EXPECT_EQ(steps, 3);
    runner().Stop(handle);  // harmless twice
    RoutineHandle self;
    int selfSteps = 0;
    self = runner().Start(StopsItself(self, selfSteps));
    Step(16ms, 3);
    EXPECT_EQ(selfSteps, 2);
    EXPECT_EQ(runner().RunningCount(), 0u);
}

class Owner : public Component {};

TEST_F(RoutineRunnerTest, RoutineOfADestroyedOwnerStops) {
    GameObject& go = GameObject::Create("owner");
    Owner& owner = go.AddComponent<Owner>();
    int steps = 0;
    // The second argument ties the routine to the component, so nobody has to call Stop when the
    // component goes away.
    runner().Start(Forever(steps), &owner);
    Step();
    EXPECT_EQ(steps, 2);
    // Destroying the object takes its component along. The count has to stay at 2, and the routine
    // has to leave the runner too.
    Destroy(&go);
    Step(16ms, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(runner().RunningCount(), 0u);
}

Routine StartsAnother(std::vector<std::string>& log) {
    co_await NextFrame();
    Engine::Get().routines().Start(
        Steps(log));  // first step now; second at the next pass, not this one
    log.push_back("starter done");
}

// The new routine's first part runs in the middle of the pass, before "starter done". Resuming it
// in the same pass would put "second" into the log one frame early.
TEST_F(RoutineRunnerTest, RoutineStartedDuringAPassWaitsForTheNextPass) {
    runner().Start(StartsAnother(log));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "starter done"}));
    Step();
    EXPECT_EQ(log.back(), "second");
}

TEST_F(RoutineRunnerTest, ConditionThatThrowsEndsTheRoutine) {
    bool ready = false;
    int steps = 0;
    // The state comes in as parameters because those are kept in the coroutine frame; captures
    // would live in the lambda object instead.
    auto waits = [](bool& flag, int& n) -> Routine {
        co_await WaitUntil([&flag] { return flag; });
        ++n;
        co_await WaitUntil([]() -> bool { throw std::logic_error("bad condition"); });
        ++n;
    };
    const RoutineHandle handle = runner().Start(waits(ready, steps));
    Step();
    EXPECT_EQ(steps, 0);
    ready = true;
    Step();
    EXPECT_EQ(steps, 1);
    Step();
    // The second condition has thrown by now, so the second increment is not reached and the
    // routine is over.
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(runner().IsRunning(handle));
    EXPECT_TRUE(m_console.Contains("bad condition"));
}

TEST_F(RoutineRunnerTest, EmptyRoutineStartsNothingAndQuitStopsEverything) {
    // An empty routine yields a handle that tests as false, so callers can tell that nothing was
    // started.
    EXPECT_FALSE(runner().Start(Routine()));
    int steps = 0;
    runner().Start(Forever(steps));
    Step();
    engine().loop().Quit();
    // Quit drops the endless routine by itself; no further frame is run before the count is
    // checked.
    EXPECT_EQ(runner().RunningCount(), 0u);
}

}  // namespace
}  // namespace rt
