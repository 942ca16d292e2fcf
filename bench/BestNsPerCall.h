// BestNsPerCall: the best of `rounds` timed runs of `calls` calls of fn, in
// nanoseconds per call (steady clock). The best run is the one least
// disturbed by the rest of a shared machine.
#pragma once

#include <algorithm>
#include <chrono>

namespace vesk::bench {

template <typename Fn>
double BestNsPerCall(int calls, int rounds, Fn&& fn) {
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i) {
            fn();
        }
        best = std::min(
            best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls);
    }
    return best;
}

}  // namespace vesk::bench
