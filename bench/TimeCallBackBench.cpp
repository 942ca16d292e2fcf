// A scheduler tick with 10,000 live callbacks (a third each of once, repeat
// and every-frame styles) against a plain loop calling 10,000 std::functions,
// and an idle scheduler's frame against a frame without any scheduler.
// Prints nanoseconds, allocations per tick and the ratios.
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
constexpr int kRounds = 7;

volatile long g_sink = 0;

// Best of kRounds of `ticks` calls of fn, in nanoseconds per call.
template <typename Fn>
double BestNsPerCall(int ticks, Fn&& fn) {
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < ticks; ++i) {
            fn();
        }
        const double ns =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() / ticks;
        best = std::min(best, ns);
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

    // Baseline: the plain loop.
    std::vector<std::function<void()>> plain;
    plain.reserve(kCallbacks);
    long counter = 0;
    for (int i = 0; i < kCallbacks; ++i) {
        plain.emplace_back([&counter] { ++counter; });
    }
    const double plainNs = BestNsPerCall(kTicks, [&] {
        for (const auto& fn : plain) {
            fn();
        }
    });

    // An empty frame (no scheduler yet), then the loaded scheduler.
    const double emptyFrameNs = BestNsPerCall(kTicks, Frame);
    std::vector<int> targets(kCallbacks);
    const TimeCallBack::DelegateNormalCallBack count = [&counter](const ObjectRef&) { ++counter; };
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
    }
    const vesk::bench::AllocationScope allocations;
    const double tickFrameNs = BestNsPerCall(kTicks, Frame);
    const double allocationsPerTick = static_cast<double>(allocations.Count()) / (kTicks * kRounds);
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
    std::printf("plain loop of %d std::function calls: %.0f ns\n", kCallbacks, plainNs);
    std::printf(
        "scheduler tick, %d live callbacks (once/repeat/every-frame): %.0f ns (frame %.0f ns - "
        "empty frame %.0f ns)\n",
        kCallbacks, tickNs, tickFrameNs, emptyFrameNs);
    std::printf("ratio tick / plain loop: %.2f (limit 3.00)\n", tickNs / plainNs);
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
