// A scheduler tick with 10,000 live callbacks (a third each of once, repeat
// and every-frame styles) against a plain loop calling 10,000 std::functions,
// and an idle scheduler's frame against a frame without any scheduler.
//
// Fairness: the plain loop calls the very delegate the scheduler holds (the
// same std::function type and lambda) with an ObjectRef target, as the
// scheduler does. Plain loop and scheduler frames alternate round by round,
// so a change of load on the machine hits both alike; each side keeps its
// best round, and the range of the per-round ratios is printed as well.
// Prints nanoseconds, delegate calls and allocations per tick and the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bench/CountingAllocator.h"
#include "framework/core/TimeCallBack.h"
#include "runtime/Component.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace {

using Engine::Framework::ObjectRef;
using Engine::Framework::TimeCallBack;
using Clock = std::chrono::steady_clock;

constexpr int kCallbacks = 10'000;
constexpr int kTicks = 300;
constexpr int kRounds = 15;

volatile long g_sink = 0;

// Nanoseconds per call of fn over `ticks` calls.
template <typename Fn>
double NsPerCall(int ticks, Fn&& fn) {
    const auto start = Clock::now();
    for (int i = 0; i < ticks; ++i) {
        fn();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / ticks;
}

// Best of kRounds of `ticks` calls of fn, in nanoseconds per call.
template <typename Fn>
double BestNsPerCall(int ticks, Fn&& fn) {
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        best = std::min(best, NsPerCall(ticks, fn));
    }
    return best;
}

void Frame() {
    rt::Engine::Get().loop().Step(std::chrono::microseconds(16'667));
}

// A component that does nothing: the engine's cost of walking past one disabled component.
class Idle : public rt::Component {};

}  // namespace

int main() {
    rt::Engine& engine = rt::Engine::Get();
    engine.clock().SetManual(true);
    engine.console().SetEnabled(false);
    Frame();

    // The one delegate both sides call, and the targets it gets.
    long counter = 0;
    const TimeCallBack::DelegateNormalCallBack count = [&counter](const ObjectRef&) { ++counter; };
    std::vector<int> targets(kCallbacks);
    std::vector<TimeCallBack::DelegateNormalCallBack> plain(kCallbacks, count);
    std::vector<ObjectRef> plainTargets;
    plainTargets.reserve(kCallbacks);
    for (int& target : targets) {
        plainTargets.emplace_back(&target);
    }
    const auto plainLoop = [&] {
        for (std::size_t i = 0; i < plain.size(); ++i) {
            plain[i](plainTargets[i]);
        }
    };

    // An empty frame (no scheduler yet), then the loaded scheduler.
    const double emptyFrameNs = BestNsPerCall(kTicks, Frame);
    for (int i = 0; i < kCallbacks; ++i) {
        switch (i % 3) {
            case 0:
                TimeCallBack::BeginForNormalCallBack(&targets[i], 1e6f, count,
                                                     TimeCallBack::E_Style_Once);
                break;
            case 1:
                TimeCallBack::BeginForNormalCallBack(&targets[i], 0.05f, count,
                                                     TimeCallBack::E_Style_Repeat);
                break;
            default:
                TimeCallBack::BeginForNormalCallBack(&targets[i], 1e6f, count,
                                                     TimeCallBack::E_Style_EveryFrame);
                break;
        }
    }
    for (int i = 0; i < 10; ++i) {
        Frame();  // warm: scratch lists at their high-water mark
        plainLoop();
    }

    // Rounds alternate: plain loop, then scheduler frames.
    double plainNs = 1e300;
    double tickFrameNs = 1e300;
    double minRatio = 1e300;
    double maxRatio = 0.0;
    long schedulerCalls = 0;
    const vesk::bench::AllocationScope allocations;
    for (int round = 0; round < kRounds; ++round) {
        const double roundPlainNs = NsPerCall(kTicks, plainLoop);
        const long before = counter;
        const double roundFrameNs = NsPerCall(kTicks, Frame);
        schedulerCalls += counter - before;
        plainNs = std::min(plainNs, roundPlainNs);
        tickFrameNs = std::min(tickFrameNs, roundFrameNs);
        const double roundRatio = (roundFrameNs - emptyFrameNs) / roundPlainNs;
        minRatio = std::min(minRatio, roundRatio);
        maxRatio = std::max(maxRatio, roundRatio);
    }
    const std::uint64_t allocationCount = allocations.Count();
    const double allocationsPerTick = static_cast<double>(allocationCount) / (kTicks * kRounds);
    const double callsPerTick = static_cast<double>(schedulerCalls) / (kTicks * kRounds);
    const double tickNs = tickFrameNs - emptyFrameNs;  // the scheduler's share of the frame

    // Idle: stop everything, let it switch itself off, then time frames again.
    for (int& target : targets) {
        TimeCallBack::StopAllSelf(&target);
    }
    Frame();
    Frame();
    const vesk::bench::AllocationScope idleAllocations;
    const double idleFrameNs = BestNsPerCall(kTicks, Frame);
    const std::uint64_t idleAllocationCount = idleAllocations.Count();
    // Baseline for the idle figure: the same frame with one more disabled component.
    rt::GameObject::Create("idle").AddComponent<Idle>().SetEnabled(false);
    Frame();
    const double disabledExtraFrameNs = BestNsPerCall(kTicks, Frame);

    g_sink = counter;
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("plain loop of %d std::function calls (the scheduler's delegate): %.0f ns\n",
                kCallbacks, plainNs);
    std::printf(
        "scheduler tick, %d live callbacks (once/repeat/every-frame), %.0f delegate calls per "
        "tick: %.0f ns (frame %.0f ns - empty frame %.0f ns)\n",
        kCallbacks, callsPerTick, tickNs, tickFrameNs, emptyFrameNs);
    std::printf("ratio tick / plain loop: %.2f (limit 3.00); per round %.2f-%.2f over %d rounds\n",
                tickNs / plainNs, minRatio, maxRatio, kRounds);
    std::printf("allocations per warm tick: %.3f\n", allocationsPerTick);
    std::printf(
        "idle scheduler frame: %.0f ns, frame without scheduler: %.0f ns, ratio %.2f, allocations "
        "%llu\n",
        idleFrameNs, emptyFrameNs, idleFrameNs / emptyFrameNs,
        static_cast<unsigned long long>(idleAllocationCount));
    std::printf(
        "same frame plus one more disabled component: %.0f ns (%.0f ns more: the engine "
        "walking past any disabled component, which is all an idle scheduler costs)\n",
        disabledExtraFrameNs, disabledExtraFrameNs - idleFrameNs);
    std::printf("scheduler enabled while idle: %s\n",
                TimeCallBack::ActionComponent().enabled() ? "yes" : "no");
    return 0;
}
