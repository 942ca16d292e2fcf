/*
 * Steps the fixture's engine by set amounts of time and checks when each kind of timed callback
 * fires, what it is handed and when its record leaves the live list. Callbacks are started through
 * static functions and belong to a target object, by which they can later be looked up or stopped.
 * Starting and stopping only change the list; delegates run, and finished or stopped records go,
 * during a later Step. Every test therefore follows the same path: start, step, then compare the
 * calls made and the live count.
 */
#include "framework/core/TimeCallBack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/platform/TimeTools.h"
#include "runtime/Engine.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

using namespace std::chrono_literals;
using TCB = TimeCallBack;

// gtest builds a new fixture object for each test, so no callback count or target carries over
// from one test to the next.
class TimeCallBackTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because Step drives the engine that it prepares.
        EngineFixture::SetUp();
        Step();  // the application is playing from here on
    }
    // Its address is what ties callbacks to it; the value is never read. As a member it stays in
    // place for the whole test body.
    int target = 0;  // a borrowed target object
};

TEST_F(TimeCallBackTest, OnceCallbackFiresOnceWhenTheTickCountReachesItsEnd) {
    std::vector<const void*> calls;
    TCB::BeginForNormalCallBack(&target, 0.2f,
                                [&](const ObjectRef& t) { calls.push_back(t.Identity()); });
    // The first two steps add up to 199 ms, just short of the 200 ms duration. The next 1 ms lands
    // exactly on the end and fires, so the end counts as reached at equality.
    Step(100ms);
    Step(99ms);
    EXPECT_TRUE(calls.empty());
    Step(1ms);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], &target);
    // Three more long ticks would show a second call if the finished record were still in the
    // list.
    Step(1s, 3);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(TCB::ActionComponent().LiveCount(), 0u);
}

TEST_F(TimeCallBackTest, EveryFrameCallsEachTickThenFinishesOnceAndParamDropsItsDelegate) {
    int calls = 0;
    std::vector<std::string> params;
    // The parameter travels in a box and comes back out with As, which names the boxed type, here
    // std::string.
    TCB::BeginForParamCallBack(
        &target, 0.05f, ObjectRef::Box("p"),
        [&](const ObjectRef&, const ObjectRef& p) {
            ++calls;
            params.push_back(*p.As<const std::string>());
        },
        TCB::E_Style_EveryFrame);
    // With a 50 ms duration the ticks at 20 ms and 40 ms are before the end, so each makes one
    // ordinary call. The tick at 60 ms is past the end and adds one call, not an ordinary and a
    // finishing one, which gives 3 in total.
    Step(20ms, 2);
    EXPECT_EQ(calls, 2);
    Step(20ms);  // due: only the finishing call
    EXPECT_EQ(calls, 3);
    Step(20ms, 3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(params.back(), "p");
}

TEST_F(TimeCallBackTest, RepeatFiresEachPeriodUntilStoppedAndNeverFinishes) {
    int calls = 0;
    TCB::BeginForNormalCallBack(
        &target, 0.1f, [&](const ObjectRef&) { ++calls; }, TCB::E_Style_Repeat);
    // Each step is exactly one period of 0.1 s, so three steps give three calls.
    Step(100ms, 3);
    EXPECT_EQ(calls, 3);
    // Stopping marks the record and a tick takes it out, so the live count is read only after more
    // steps.
    TCB::StopAllSelf(&target);
    Step(100ms, 3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(TCB::ActionComponent().LiveCount(), 0u);
}

TEST_F(TimeCallBackTest, FramesAfterCountsTicks) {
    struct Case {
        int frames;
        int ticksUntilCall;
    };
    // Zero and negative frame counts behave like 1: the call comes at the next tick, never inside
    // the function that starts it.
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{0, 1}, Case{-2, 1}}) {
        int calls = 0;
        // The delegate refers to a counter that lives for one pass of the loop. The record must
        // have fired and gone before the pass ends, which the steps below see to.
        TCB::BeginForHowManyFramesAfterCallBack(&target, c.frames,
                                                [&](const ObjectRef&) { ++calls; });
        // Runs one tick fewer than the expected number. For 3 frames that is two silent ticks
        // before the call on the third; for 1, 0 and -2 the body is skipped and the first tick
        // must call.
        for (int tick = 1; tick < c.ticksUntilCall; ++tick) {
            Step();
            EXPECT_EQ(calls, 0) << c.frames;
        }
        Step();
        EXPECT_EQ(calls, 1) << c.frames;
        Step(16ms, 2);
        EXPECT_EQ(calls, 1) << c.frames;
    }
}

TEST_F(TimeCallBackTest, FactorWithZeroDurationOnlyFinishesWithTheShapedOne) {
    std::vector<float> factors;
    // A zero duration leaves no progress to divide out, so the single call is the finishing one.
    // It sends 1 through the curve, 1 * 2 = 2, which also shows that the curve's result is not
    // clamped to 1.
    TCB::BeginForFactorCallBack(
        &target, 0.0f, [&](const ObjectRef&, float f) { factors.push_back(f); },
        [](float t) { return t * 2.0f; });
    Step(5ms);
    EXPECT_EQ(factors, std::vector<float>{2.0f});
}

TEST_F(TimeCallBackTest, FactorAdvancesByRealDeltaThroughTheCurve) {
    std::vector<float> factors;
    TCB::BeginForFactorCallBack(
        &target, 1.0f, [&](const ObjectRef&, float f) { factors.push_back(f); },
        [](float t) { return t * t; });
    // Half of the 1 s duration gives t = 0.5, and the curve turns it into 0.5 * 0.5 = 0.25.
    Step(500ms);
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_FLOAT_EQ(factors[0], 0.25f);
    Step(500ms);
    // Exact comparison works because 1 * 1 is exactly 1; finishing must pass a factor of one and
    // not a rounded sum of deltas.
    EXPECT_EQ(factors.back(), 1.0f);
    EXPECT_EQ(factors.size(), 2u);
}

TEST_F(TimeCallBackTest, ValueFromToInterpolatesAndEndsOnFactorOne) {
    std::vector<std::pair<float, float>> calls;
    TCB::BeginValueFromToForFactorChangeCallBack(
        &target, 1.0f, 10.0f, 20.0f,
        [&](const ObjectRef&, float v, float f) { calls.emplace_back(v, f); });
    // No curve is given, so progress is linear: at half time the factor is 0.5 and the value is 10
    // + (20 - 10) * 0.5 = 15.
    Step(500ms);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].first, 15.0f);
    EXPECT_FLOAT_EQ(calls[0].second, 0.5f);
    Step(500ms);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[1].first, 20.0f);
    EXPECT_EQ(calls[1].second, 1.0f);
}

TEST_F(TimeCallBackTest, NoCalculateHandsOverItsObjects) {
    std::vector<float> factors;
    // The boxes are temporaries of this call, so the record has to keep hold of them until its
    // last call.
    TCB::BeginValueFromToForFactorNoCalculateCallBack(
        &target, 0.04f, ObjectRef::Box(1), ObjectRef::Box(9),
        [&](const ObjectRef&, const ObjectRef& from, const ObjectRef& to, float f) {
            EXPECT_EQ(*from.As<const int>(), 1);
            EXPECT_EQ(*to.As<const int>(), 9);
            factors.push_back(f);
        });
    // 20 ms is half of the 40 ms duration and makes one call, 40 ms reaches the end and makes the
    // finishing call with factor 1, and the third tick finds nothing left to call.
    Step(20ms, 3);
    EXPECT_EQ(factors.size(), 2u);
    EXPECT_EQ(factors.back(), 1.0f);
}

TEST_F(TimeCallBackTest, StopAllSelfMatchesByValueButLookupByIdentity) {
    const ObjectRef seven = ObjectRef::Box(7);
    int calls = 0;
    TCB::BeginForNormalCallBack(seven, 0.1f, [&](const ObjectRef&) { ++calls; });
    // A new box holding 7 is a different object, so the lookup finds nothing even though the
    // numbers are equal.
    EXPECT_FALSE(TCB::GetCallBackInfoByTarget(ObjectRef::Box(7)));
    const TCB::CallBackInfoRef info = TCB::GetCallBackInfoByTarget(seven);
    ASSERT_TRUE(info);
    TCB::StopAllSelf(ObjectRef::Box(7));  // an equal number held as a separate object
    // The mark is visible at once, while the record stays in the list and its handle stays usable
    // until the next tick.
    EXPECT_TRUE(info->WaitForRemove());
    EXPECT_TRUE(TCB::GetCallBackInfoByTarget(seven));  // marked ones are still found
    // 200 ms is past the 100 ms end, so the callback would fire here if the mark were not looked
    // at before the time.
    Step(200ms);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(info);  // removed: the handle reads empty
    EXPECT_FALSE(TCB::GetCallBackInfoByTarget(seven));
}

TEST_F(TimeCallBackTest, HandleReadsEmptyOnceTheInfoIsReused) {
    // A null delegate is accepted: the record still runs out its time and leaves the list, with
    // nothing to call.
    TCB::BeginForNormalCallBack(&target, 0.0f, nullptr);
    const TCB::CallBackInfoRef first = TCB::GetCallBackInfoByTarget(&target);
    ASSERT_TRUE(first);
    // Kept only to compare addresses later; it is not dereferenced after the record has gone.
    const TCB::CCallBackInfo* address = first.Get();
    Step();
    EXPECT_FALSE(first);
    int other = 0;
    TCB::BeginForNormalCallBack(&other, 5.0f, nullptr);
    const TCB::CallBackInfoRef second = TCB::GetCallBackInfoByTarget(&other);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.Get(), address);  // the pool handed the same record out again
    // The old handle's address is in use again, so an address check alone would bring it back to
    // life. It must stay empty although the same record now serves another target.
    EXPECT_FALSE(first);
    TCB::Release();
    Step();
    EXPECT_FALSE(second);
}

TEST_F(TimeCallBackTest, CallbackStartedInsideADelegateWaitsForTheNextTick) {
    int inner = 0;
    // The inner callback has no duration and would be due at once. If the scan also walked records
    // added while it runs, inner would already be 1 after the first step.
    TCB::BeginForNormalCallBack(&target, 0.0f, [&](const ObjectRef&) {
        TCB::BeginForNormalCallBack(&target, 0.0f, [&](const ObjectRef&) { ++inner; });
    });
    Step();
    EXPECT_EQ(inner, 0);
    Step();
    EXPECT_EQ(inner, 1);
}

TEST_F(TimeCallBackTest, DelegateStoppingALaterInfoRemovesItWithoutFinish) {
    int later = 0;
    int laterTarget = 0;
    // The order of the two starts matters. Both are due in the same tick, and the one that stops
    // the other is walked first, so the second is already marked when its turn comes and its
    // delegate is skipped.
    TCB::BeginForNormalCallBack(&target, 0.0f,
                                [&](const ObjectRef&) { TCB::StopAllSelf(&laterTarget); });
    TCB::BeginForNormalCallBack(&laterTarget, 0.0f, [&](const ObjectRef&) { ++later; });
    Step();
    EXPECT_EQ(later, 0);
    EXPECT_EQ(TCB::ActionComponent().LiveCount(), 0u);
}

TEST_F(TimeCallBackTest, ConsumedTimeOnceNeedsMoreThanTenThousandSeconds) {
    int calls = 0;
    float consumed = 0.0f;
    // No duration is passed; the Once style ends on a fixed limit of total time instead.
    TCB::BeginForTotalConsumeTimeCallBack(
        &target,
        [&](const TCB::CallBackInfoRef& info, const ObjectRef&, float total) {
            // The handle must still be usable inside the delegate, even on this last call.
            EXPECT_TRUE(info);
            ++calls;
            consumed = total;
        },
        TCB::E_Style_Once);
    Step(2500s, 4);  // exactly 10000 s: not more
    EXPECT_EQ(calls, 0);
    Step(1s);
    EXPECT_EQ(calls, 1);
    // The total runs from the start of the callback: 4 * 2500 + 1 = 10001, not the one second
    // beyond the limit.
    EXPECT_FLOAT_EQ(consumed, 10001.0f);
}

TEST_F(TimeCallBackTest, BeginOrUpdateKeepsOneInfoPerTargetAndMovesItsEnd) {
    TCB::BeginOrUpdateTargetForTotalConsumeTimeCallBack(&target, 10.0f, nullptr);
    Step(1s);
    TCB::BeginOrUpdateTargetForTotalConsumeTimeCallBack(&target, 30.0f, nullptr);
    EXPECT_EQ(TCB::ActionComponent().LiveCount(), 1u);
    const TCB::CallBackInfoRef info = TCB::GetCallBackInfoByTarget(&target);
    ASSERT_TRUE(info);
    // The new end is counted from the second call. Counting from the first start would leave 30 -
    // 1 = 29 seconds.
    EXPECT_FLOAT_EQ(info->fSurplus(), 30.0f);
    EXPECT_FLOAT_EQ(info->fDuration(), 30.0f);
}

// Infos that outlive earlier ones move down the live list; their handles must
// still read and steer their own end time and mark, and a curve that starts
// callbacks during the scan must not disturb the infos it walks.
TEST_F(TimeCallBackTest, SurvivorsKeepTheirTimeAndMarkWhenTheListMovesUnderThem) {
    int first = 0;
    int survivor = 0;
    int late = 0;
    std::vector<std::string> calls;
    // Due at the first tick and placed ahead of the others, so its removal shifts the records
    // behind it.
    TCB::BeginForNormalCallBack(&first, 0.0f, [&](const ObjectRef&) { calls.push_back("first"); });
    TCB::BeginValueFromToForFactorChangeCallBack(
        &target, 1.0f, 0.0f, 1.0f, [&](const ObjectRef&, float, float) {},
        [&](float t) {
            for (int i = 0; i < 64; ++i) {  // enough starts to move the list's storage
                TCB::BeginForNormalCallBack(&late, 100.0f, nullptr);
            }
            return t;
        });
    TCB::BeginForNormalCallBack(&survivor, 0.5f,
                                [&](const ObjectRef&) { calls.push_back("survivor"); });
    Step(100ms);  // "first" finishes and leaves; the others move down
    ASSERT_EQ(calls, std::vector<std::string>{"first"});
    const TCB::CallBackInfoRef info = TCB::GetCallBackInfoByTarget(&survivor);
    ASSERT_TRUE(info);
    // 0.5 s less the 100 ms step. A handle that had kept its old place in the list would read
    // another record's time.
    EXPECT_FLOAT_EQ(info->fSurplus(), 0.4f);
    info->fDuration(0.2f);
    // Setting the duration also restarts the count from now, so 0.2 s are left and not 0.2 - 0.1.
    EXPECT_FLOAT_EQ(info->fSurplus(), 0.2f);
    Step(200ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "survivor"}));
    EXPECT_FALSE(info);

    // Due at the very next tick, so only the stop made through the handle can keep its delegate
    // from running.
    TCB::BeginForNormalCallBack(&survivor, 0.0f,
                                [&](const ObjectRef&) { calls.push_back("stopped"); });
    const TCB::CallBackInfoRef stopped = TCB::GetCallBackInfoByTarget(&survivor);
    ASSERT_TRUE(stopped);
    stopped->Stop();
    EXPECT_TRUE(stopped->WaitForRemove());
    Step(100ms);
    EXPECT_EQ(calls.size(), 2u);  // removed without Finish
    EXPECT_FALSE(stopped);
    // The curve record has to be stopped along with the ones it started. If its curve ran once
    // more in the last tick, 64 new records would be left and the count would not be zero.
    TCB::StopAllSelf(&target);
    TCB::StopAllSelf(&late);
    Step();
    EXPECT_EQ(TCB::ActionComponent().LiveCount(), 0u);
}

TEST_F(TimeCallBackTest, IdleSchedulerSwitchesOffAndMeasuresTheFirstDeltaFromTheRestart) {
    TCB::BeginForNormalCallBack(&target, 0.0f, nullptr);
    Step();
    Step();  // finds the list empty: switches off
    EXPECT_FALSE(TCB::ActionComponent().enabled());
    // These 100 s pass while the scheduler is off. Measured from its last active tick, the next
    // delta would be 100.25 s, and the 1 s callback would finish with factor 1 instead of
    // reporting 0.25.
    Step(100s);
    std::vector<float> factors;
    TCB::BeginForFactorCallBack(&target, 1.0f,
                                [&](const ObjectRef&, float f) { factors.push_back(f); });
    EXPECT_TRUE(TCB::ActionComponent().enabled());
    Step(250ms);
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_FLOAT_EQ(factors[0], 0.25f);
    EXPECT_FLOAT_EQ(TCB::ActionComponent().fDt, 0.25f);
}

TEST_F(TimeCallBackTest, FirstDeltaIsMeasuredFromTheCreationOfTheScheduler) {
    Step(100s);  // the application ran a while before the first timed callback
    std::vector<float> factors;
    // This first start creates the scheduler, so the 100 s before it must not count towards the
    // first delta.
    TCB::BeginForFactorCallBack(&target, 1.0f,
                                [&](const ObjectRef&, float f) { factors.push_back(f); });
    Step(250ms);  // the first tick, a frame after the creation
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_FLOAT_EQ(factors[0], 0.25f);
}

TEST_F(TimeCallBackTest, RaisingDelegatesAreLoggedAndTheTickGoesOn) {
    int onceCalls = 0;
    int everyFrameCalls = 0;
    int laterCalls = 0;
    // Counts before it throws, so the counter shows how often the delegate was entered, not how
    // often it succeeded.
    TCB::BeginForNormalCallBack(&target, 0.0f, [&](const ObjectRef&) {
        ++onceCalls;
        throw std::runtime_error("once broke");
    });
    TCB::BeginForNormalCallBack(
        &target, 10.0f,
        [&](const ObjectRef&) {
            ++everyFrameCalls;
            throw std::runtime_error("every frame broke");
        },
        TCB::E_Style_EveryFrame);
    int laterTarget = 0;
    TCB::BeginForNormalCallBack(
        &laterTarget, 0.05f, [&](const ObjectRef&) { ++laterCalls; }, TCB::E_Style_Repeat);
    // Each 50 ms step is one full period of the repeating callback. It was started after both
    // throwing ones, so its four calls show that an exception does not cut the scan short.
    Step(50ms, 4);
    EXPECT_EQ(onceCalls, 1);  // finished and dropped, not finished again at every tick
    EXPECT_EQ(everyFrameCalls, 4);
    EXPECT_EQ(laterCalls, 4);
    EXPECT_TRUE(m_console.Contains("once broke"));
    EXPECT_TRUE(m_console.Contains("every frame broke"));
    // The every-frame record, with most of its 10 s left, and the repeating one remain; throwing
    // does not remove a record that is not yet due to finish.
    EXPECT_EQ(TCB::ActionComponent().LiveCount(), 2u);
}

TEST_F(TimeCallBackTest, ReleaseDropsEverythingWithoutCallingAndANewHolderFollows) {
    int calls = 0;
    // Releases the scheduler from inside its own tick. The second callback is due in that same
    // tick but must be dropped, which is why calls stays at 1.
    TCB::BeginForNormalCallBack(&target, 0.0f, [&](const ObjectRef&) {
        ++calls;
        TCB::Release();
    });
    TCB::BeginForNormalCallBack(&target, 0.0f, [&](const ObjectRef&) { ++calls; });
    Step();
    EXPECT_EQ(calls, 1);
    Step();
    EXPECT_FALSE(TCB::HasInstance());
    EXPECT_EQ(engine().world().Find("ActionCallBackObj"), nullptr);
    TCB::StopAllSelf(&target);  // nothing to stop, nothing created
    EXPECT_FALSE(TCB::HasInstance());
    // Starting a callback is what creates a new holder; the stop above must not do so.
    TCB::BeginForNormalCallBack(&target, 0.0f, [&](const ObjectRef&) { ++calls; });
    EXPECT_EQ(TCB::ActionComponent().LiveCount(), 1u);
    Step();
    EXPECT_EQ(calls, 2);
    EXPECT_NE(engine().world().Find("ActionCallBackObj"), nullptr);
}

}  // namespace
}  // namespace Engine::Framework
