// The idle frame of AppController::FrameUpdate and warm ObjectPool
// operations: their cost, and proof that they allocate nothing once warm.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/AppController.h"
#include "bench/CountingAllocator.h"
#include "framework/util/ObjectPool.h"
#include "runtime/Engine.h"

namespace {

using Engine::Framework::ObjectPool;

void BM_IdleFrameUpdate(benchmark::State& state) {
    rt::Engine::Get().clock().SetManual(true);
    AppController& app = AppController::Instance();
    // Warm up: the start-up sequence runs on the first frame.
    for (int i = 0; i < 10; ++i) {
        app.FrameUpdate();
    }
    // Counted inside the loop body only: the benchmark library allocates around its loop.
    std::uint64_t allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const vesk::bench::AllocationScope scope;
        app.FrameUpdate();
        allocations += scope.Count();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(frames);
    if (allocations != 0) {
        state.SkipWithError("an idle frame allocated");
    }
}
BENCHMARK(BM_IdleFrameUpdate);

struct Record {
    int payload[8] = {};
};

void BM_PoolNewStore(benchmark::State& state) {
    rt::Engine::Get().clock().SetManual(true);
    ObjectPool<Record> pool("bench", 8, true);
    pool.Store(pool.New());  // warm: one record in stock, storage reserved
    std::uint64_t allocations = 0;
    std::int64_t ops = 0;
    for (auto _ : state) {
        const vesk::bench::AllocationScope scope;
        auto r = pool.New();
        benchmark::DoNotOptimize(r.get());
        pool.Store(std::move(r));
        allocations += scope.Count();
        ++ops;
    }
    state.counters["allocs_per_op"] = static_cast<double>(allocations) / static_cast<double>(ops);
    if (allocations != 0) {
        state.SkipWithError("a warm New/Store allocated");
    }
}
BENCHMARK(BM_PoolNewStore);

// Baseline: what New/Store saves, a fresh allocation per record.
void BM_BaselineMakeUnique(benchmark::State& state) {
    for (auto _ : state) {
        auto r = std::make_unique<Record>();
        benchmark::DoNotOptimize(r.get());
    }
}
BENCHMARK(BM_BaselineMakeUnique);

}  // namespace

BENCHMARK_MAIN();
