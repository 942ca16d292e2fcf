/*
 * Runs rt::ParallelFor with real threads and checks how work and per-worker state are shared out,
 * then checks the bounds of the worker count. The callback writes without locks, which is sound
 * only while each index is visited once and each worker number stays on one thread.
 */
#include "base/ParallelFor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace {

TEST(ParallelForThreaded, VisitsEachIndexOnceWithStateOwnedByItsWorker) {
    struct Case {
        std::size_t workers;
        std::size_t count;
    };
    // Covers more workers than items (8 for 3), zero workers, which still do the work in slot 0,
    // and zero items.
    for (const Case c : {Case{4, 1000}, Case{8, 3}, Case{1, 10}, Case{0, 5}, Case{4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.count << " items");
        std::vector<int> visits(c.count, 0);
        const std::size_t slots = c.workers == 0 ? 1 : c.workers;
        // Unsynchronised per-worker state: a race shows under the thread sanitizer.
        std::vector<std::vector<std::size_t>> seen(slots);
        std::vector<std::thread::id> owner(slots);
        rt::ParallelFor(c.workers, c.count, [&](std::size_t worker, std::size_t index) {
            ASSERT_LT(worker, slots);
            // The first visit records the worker's thread; later visits must come from the same
            // one.
            if (seen[worker].empty()) {
                owner[worker] = std::this_thread::get_id();
            }
            EXPECT_EQ(owner[worker], std::this_thread::get_id());
            seen[worker].push_back(index);
            ++visits[index];
        });
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(visits[i], 1) << i;
        }
    }
}

TEST(ParallelForThreaded, WorkerCountStaysWithinTheItemsTheCapAndTheCores) {
    const std::size_t cores = rt::UsableCores();
    EXPECT_GE(cores, 1u);
    EXPECT_EQ(rt::WorkerCount(0), 1u);
    EXPECT_EQ(rt::WorkerCount(1), 1u);
    // Expects 1000 items to exceed the number of cores, so the cores decide.
    EXPECT_EQ(rt::WorkerCount(1000), cores);
    EXPECT_EQ(rt::WorkerCount(1000, 1), 1u);
    // On a single core the answer is 1, hence an upper bound.
    EXPECT_LE(rt::WorkerCount(1000, 2), 2u);
}

}  // namespace
