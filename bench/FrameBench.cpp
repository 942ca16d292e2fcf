// The idle frame of AppController::FrameUpdate and warm ObjectPool
// operations: their cost, and proof that they allocate nothing once warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/host/AppController.h"
#include "app/host/Main.h"
#include "bench/CountingAllocator.h"
#include "framework/util/ObjectPool.h"
#include "runtime/Engine.h"
#include "tests/support/TempDir.h"

namespace {

using Engine::Framework::ObjectPool;

// Base folders in a fresh temporary folder, removed when the program ends,
// so the start-up's files (the log file, the preferences) land there.
void UseTemporaryFolders() {
    static const vesk::test::TempDir temporary;
    const std::string root = temporary.str();
    rt::Application& app = rt::Engine::Get().application();
    for (const char* sub : {"/shipped", "/writable", "/appdata"}) {
        std::filesystem::create_directories(root + sub);
    }
    app.streamingAssetsPath = root + "/shipped";
    app.persistentDataPath = root + "/writable";
    app.dataPath = root + "/appdata";
}

// Boots the application through the engine, as the host runs it: boot scene,
// main scene, the start-up sequence (a first start here: its copy routine
// needs the frame loop) and every connected service. Then one frame of zero
// length, so the frames measured below see a frame time of `frameSeconds`.
AppController& BootApplication() {
    static bool booted = false;
    if (!booted) {
        booted = true;
        rt::Engine::Get().clock().SetManual(true);
        UseTemporaryFolders();
        RegisterAppScenes();
        rt::Engine::Get().world().LoadScene(kBootSceneName);
        rt::Engine::Get().loop().Step(std::chrono::milliseconds(8), 20);
    }
    return AppController::Instance();
}

// Runs idle frames until the start-up has settled: its states and routines
// finished, and the answers it waits for from the network (which arrive on
// real time, not on the manual clock) are in. Steady means a whole second
// of frames, and at least kSteadyFrames of them, without an allocation.
bool WarmUp(AppController& app) {
    using Clock = std::chrono::steady_clock;
    constexpr int kSteadyFrames = 200;
    constexpr auto kSteadyTime = std::chrono::seconds(1);
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    int steady = 0;
    auto steadySince = Clock::now();
    while (Clock::now() < giveUp) {
        const vesk::bench::AllocationScope scope;
        app.FrameUpdate();
        if (scope.Count() != 0) {
            steady = 0;
            steadySince = Clock::now();
        } else if (++steady >= kSteadyFrames && Clock::now() - steadySince >= kSteadyTime) {
            return true;
        }
    }
    return false;
}

// frameSeconds 0: an idle frame, where no timer comes due. 1/120 s: frames as
// they come, including the periodic work (the memory sample once a second in
// debug builds, the game server heartbeat every 30 s), averaged per frame.
void RunFrames(benchmark::State& state, std::chrono::microseconds frameTime, bool mustNotAllocate) {
    AppController& app = BootApplication();
    if (!app.Report().servicesInitialised) {
        state.SkipWithError(
            ("the start-up did not initialise the services: " + app.Report().error).c_str());
        return;
    }
    rt::Engine::Get().loop().Step(frameTime);
    if (mustNotAllocate && !WarmUp(app)) {
        state.SkipWithError("the launcher never settled: its frames kept allocating");
        return;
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
    if (mustNotAllocate && allocations != 0) {
        state.SkipWithError("an idle frame allocated");
    }
}

void BM_IdleFrameUpdate(benchmark::State& state) {
    RunFrames(state, std::chrono::microseconds(0), true);
}
BENCHMARK(BM_IdleFrameUpdate);

void BM_FrameUpdateAt120Hz(benchmark::State& state) {
    RunFrames(state, std::chrono::microseconds(8'333), false);
}
BENCHMARK(BM_FrameUpdateAt120Hz);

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
