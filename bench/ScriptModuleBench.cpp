// One frame call into the game code: ScriptModule::Update on a Lua object
// whose Update counts frames, against a C++ module doing the same through
// the same IModule virtual call. Prints the cost per call, the ratio, the
// host-side allocations per call (operator new) and the growth of the Lua
// heap over the run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "bench/BestNsPerCall.h"
#include "bench/CountingAllocator.h"
#include "framework/core/ScriptModule.h"
#include "runtime/ScriptVm.h"

namespace {

using Engine::Framework::IModule;

// The product kCalls * kRounds is evaluated as int: 7,000,000 here, well below the limit of a
// 32-bit int. Keep it in range when raising either constant.
constexpr int kCalls = 1'000'000;
constexpr int kRounds = 7;

// Baseline for the comparison: Update does the same two additions as the Lua Update in kLuaModule,
// so a change to one belongs in the other as well.
class CountingModule : public IModule {
public:
    bool Inited() const override { return true; }
    void Init(std::function<void()>) override {}
    void Release() override {}
    void OnChangeModuleFinished() override {}
    void OnSceneLoaded() override {}
    void Update(float deltaTime) override {
        ++frames;
        elapsed += deltaTime;
    }
    void LateUpdate(float) override {}
    void FixedUpdate(float) override {}
    void OnApplicationFocus(bool) override {}
    void OnApplicationPause(bool) override {}
    void OnApplicationQuit() override {}
    void OnDrawGizmos() override {}
    void OnGUI() override {}
    long frames = 0;
    double elapsed = 0;
};

// The nested table returned at the end is what the path "Game.GameEntry" names in main. Setting
// M.__index to M lets an object made by new find Init and Update through its metatable.
constexpr const char* kLuaModule = R"(
local M = {}
M.__index = M
function M.new() return setmetatable({ frames = 0, elapsed = 0 }, M) end
function M:Init() end
function M:Update(dt) self.frames = self.frames + 1 self.elapsed = self.elapsed + dt end
return { Game = { GameEntry = M } })";

}  // namespace

int main() {
    auto vm = std::make_shared<rt::ScriptVm>();
    rt::ScriptRef code;
    rt::ScriptRef object;
    // The || stops at the first failure, so CreateObject runs only once LoadModule has succeeded
    // and code has been filled in.
    if (!vm->LoadModule("bench.lua", kLuaModule, &code).ok() ||
        !vm->CreateObject(code, "Game.GameEntry", &object).ok()) {
        std::fprintf(stderr, "the benchmark module does not load\n");
        return 1;
    }
    std::unique_ptr<IModule> script =
        std::make_unique<Engine::Framework::ScriptModule>(vm, object, "Game.GameEntry");
    std::unique_ptr<IModule> native = std::make_unique<CountingModule>();
    script->Init({});
    // These calls come before the heap reading and the allocation scope, so what the first calls
    // set up is not counted as cost per call.
    for (int i = 0; i < 1000; ++i) {
        script->Update(0.016f);  // warm
    }

    const double nativeNs =
        vesk::bench::BestNsPerCall(kCalls, kRounds, [&] { native->Update(0.016f); });
    // Read after the native run and just before the scripted one, so the heap figures and the
    // allocation count bracket the script calls alone.
    const std::size_t heapBefore = vm->MemoryInUse();
    const vesk::bench::AllocationScope allocations;
    const double scriptNs =
        vesk::bench::BestNsPerCall(kCalls, kRounds, [&] { script->Update(0.016f); });
    // Averaged over all rounds, not just the best one: 700 allocations in 7,000,000 calls would
    // print as 0.0001.
    const double allocationsPerCall = static_cast<double>(allocations.Count()) / (kCalls * kRounds);
    // No collection is requested between the two readings, so the growth can include garbage that
    // Lua has not collected yet.
    const std::size_t heapAfter = vm->MemoryInUse();

    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("C++ module Update: %.1f ns\n", nativeNs);
    std::printf("Lua module Update through ScriptModule: %.1f ns (ratio %.1f)\n", scriptNs,
                scriptNs / nativeNs);
    std::printf("host allocations per call: %.4f\n", allocationsPerCall);
    std::printf("Lua heap: %zu bytes before, %zu after %d calls\n", heapBefore, heapAfter,
                kCalls * kRounds);
    vm->Release(code);
    return 0;
}
