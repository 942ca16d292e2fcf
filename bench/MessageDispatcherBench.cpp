// An immediate DispatchMessage to one receiver on a warm pool: cost per
// message and allocations per message, against a direct call of the same
// receiver through a std::function. Prints the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "bench/BestNsPerCall.h"
#include "bench/CountingAllocator.h"
#include "framework/core/MessageDispatcher.h"
#include "runtime/Engine.h"

namespace {

using Engine::Framework::MessageDispatcher;
using Engine::Framework::ObjectRef;

constexpr int kMessages = 1'000'000;
constexpr int kRounds = 7;

volatile long g_sink = 0;

}  // namespace

int main() {
    rt::Engine::Get().clock().SetManual(true);
    long received = 0;
    int sender = 0;
    const std::function<void(int, const ObjectRef&, const ObjectRef&)> direct =
        [&received](int, const ObjectRef&, const ObjectRef&) { ++received; };
    MessageDispatcher& dispatcher = MessageDispatcher::Instance();
    dispatcher.RegisterMsgCallback(1, direct);
    for (int i = 0; i < 100; ++i) {
        dispatcher.DispatchMessage(1, &sender);  // warm the pool and the snapshot buffer
    }

    const ObjectRef none;
    const ObjectRef objPara(&sender);
    const double directNs =
        vesk::bench::BestNsPerCall(kMessages, kRounds, [&] { direct(1, none, objPara); });
    const vesk::bench::AllocationScope allocations;
    const double dispatchNs = vesk::bench::BestNsPerCall(
        kMessages, kRounds, [&] { dispatcher.DispatchMessage(1, &sender); });
    const double allocationsPerMessage =
        static_cast<double>(allocations.Count()) / (kMessages * kRounds);

    g_sink = received;
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("direct std::function call: %.1f ns\n", directNs);
    std::printf("immediate DispatchMessage to one receiver: %.1f ns (ratio %.1f)\n", dispatchNs,
                dispatchNs / directNs);
    std::printf("allocations per message: %.4f\n", allocationsPerMessage);
    return 0;
}
