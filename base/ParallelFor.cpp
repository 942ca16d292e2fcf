/*
 * The caller and its helper threads draw indices from one atomic counter until it reaches count,
 * so each index goes to exactly one worker.
 */
#include "base/ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace rt {

std::size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t WorkerCount(std::size_t jobs, std::size_t cap) {
    return std::max<std::size_t>(1, std::min({UsableCores(), cap, jobs}));
}

void ParallelFor(std::size_t workers, std::size_t count,
                 const std::function<void(std::size_t worker, std::size_t index)>& body) {
    std::atomic<std::size_t> next{0};
    const auto run = [&](std::size_t worker) {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            body(worker, i);
        }
    };
    // Declared after the counter, so the jthreads are joined at scope end before the counter they
    // refer to is destroyed.
    std::vector<std::jthread> helpers;
    for (std::size_t w = 1; w < workers; ++w) {
        helpers.emplace_back(run, w);
    }
    run(0);
}

}  // namespace rt
