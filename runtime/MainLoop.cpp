/*
 * Advances the program frame by frame and carries out one orderly quit. Run and Step both go
 * through RunFrame, which takes the shared Engine's clock, world, assets and routines through a
 * fixed order of passes. A signal handler only sets a process-wide flag; the frame's end turns
 * that flag into a quit request, and Quit then shuts the engine down once.
 */
#include "runtime/MainLoop.h"

#include <csignal>
#include <thread>

#include "runtime/Engine.h"
#include "runtime/PreferenceStore.h"

namespace rt {
namespace {

std::atomic<bool> g_signalled{false};

extern "C" void OnQuitSignal(int /*signal*/) {
    g_signalled.store(true);
}

}  // namespace

void MainLoop::InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool MainLoop::IsQuitPending() const {
    return IsQuitRequested() || g_signalled.load();
}

void MainLoop::RunFixedSteps() {
    Engine& engine = Engine::Get();
    Clock& clock = engine.clock();
    const double step = clock.FixedDeltaTime();
    // A step of zero or less would keep the loop below from ending.
    if (step <= 0.0) {
        return;
    }
    // Time left over is carried to the next frame. With a step of 0.02 and a frame of 0.05, two
    // steps run and 0.01 stays in the accumulator.
    m_fixedAccumulator += clock.DeltaTime();
    clock.SetInFixedStep(true);
    while (m_fixedAccumulator >= step) {
        m_fixedAccumulator -= step;
        engine.world().RunFixedUpdate();
    }
    clock.SetInFixedStep(false);
}

void MainLoop::RunFrame() {
    if (m_hasQuit) {
        return;
    }
    Engine& engine = Engine::Get();
    engine.application().SetPlaying(true);
    World& world = engine.world();

    engine.clock().BeginFrame();
    world.RunStarts();
    RunFixedSteps();
    world.RunUpdate();
    engine.assets().Pump();
    engine.routines().RunDue();
    world.RunLateUpdate();
    world.EndFrame();

    if (g_signalled.exchange(false)) {
        m_quitBySignal = true;
        RequestQuit();
    }
    if (IsQuitRequested()) {
        Quit();
    }
}

void MainLoop::Step(std::chrono::microseconds dt, int frames) {
    for (int i = 0; i < frames && !m_hasQuit; ++i) {
        Engine::Get().clock().Advance(dt);
        RunFrame();
    }
}

std::int64_t MainLoop::Run(std::int64_t maxFrames) {
    using Steady = std::chrono::steady_clock;
    Engine& engine = Engine::Get();
    std::int64_t frames = 0;
    auto nextFrame = Steady::now();
    while (!m_hasQuit && (maxFrames < 0 || frames < maxFrames)) {
        int target = engine.application().targetFrameRate;
        // The lower positive rate wins: target 60 with cap 10 gives 10, a frame of 100,000
        // microseconds. A target of 0 or less means unlimited, so there the cap alone applies.
        if (const int cap = m_frameRateCap.load(std::memory_order_relaxed);
            cap > 0 && (target <= 0 || cap < target)) {
            target = cap;
        }
        const auto frameLength = target > 0 ? std::chrono::microseconds(1'000'000 / target)
                                            : std::chrono::microseconds(0);
        if (engine.clock().IsManual()) {
            engine.clock().Advance(frameLength.count() > 0 ? frameLength
                                                           : std::chrono::microseconds(16'667));
        }
        RunFrame();
        ++frames;
        if (!engine.clock().IsManual() && frameLength.count() > 0) {
            // Sleep to the next frame instead of spinning; after a long frame, start afresh.
            nextFrame += frameLength;
            const auto now = Steady::now();
            if (nextFrame > now) {
                std::this_thread::sleep_until(nextFrame);
            } else {
                nextFrame = now;
            }
        }
    }
    // Reaching maxFrames also quits, so a later Run on this loop runs no frames.
    if (!m_hasQuit) {
        Quit();
    }
    return frames;
}

void MainLoop::Quit() {
    if (m_hasQuit) {
        return;
    }
    // Set first, so a Quit called again from the work below returns at once.
    m_hasQuit = true;
    Engine& engine = Engine::Get();
    // The quit notice precedes the save, so preferences changed in response to it are still
    // written.
    engine.world().SendQuit();
    PreferenceStore::SaveDefaultIfUsed();
    engine.application().SetPlaying(false);
    engine.world().DestroyAll();
    engine.routines().StopEverything();
    engine.threadPool().Shutdown();
    engine.assets().Shutdown();
}

void MainLoop::SendFocus(bool focus) {
    Engine::Get().world().SendFocus(focus);
}

void MainLoop::SendPause(bool pause) {
    Engine::Get().world().SendPause(pause);
}

}  // namespace rt
