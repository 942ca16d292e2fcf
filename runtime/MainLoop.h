// MainLoop: drives frames.
//
// One frame: begin the frame on the clock, Start for new components, the
// fixed steps that are due (at the clock's fixed interval), the update pass,
// the asset pass (completed asynchronous asset operations, AssetSystem::Pump),
// the routines that are due (RoutineRunner::RunDue), the late update pass, then the end of frame
// (deferred destroys, pending scene load) and the quit check. Focus and pause
// notices are delivered between frames. SIGINT and SIGTERM only set a flag;
// the loop reads it at the end of the frame and walks to an orderly quit.
//
// Thread rule: main thread only, except RequestQuit (any thread, signal safe).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace rt {

class MainLoop {
public:
    MainLoop() = default;
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Runs one frame. The first frame also starts the application playing.
    void RunFrame();
    // Manual clock only: advance the clock by dt and run a frame, `frames` times.
    void Step(std::chrono::microseconds dt, int frames = 1);
    // Runs frames until a quit, or until maxFrames frames ran (-1: no limit).
    // Paces frames to the application's target frame rate by sleeping.
    // Returns the number of frames run.
    std::int64_t Run(std::int64_t maxFrames = -1);

    // Asks for an orderly quit at the end of the current (or next) frame.
    void RequestQuit() { m_quitRequested.store(true, std::memory_order_release); }
    bool IsQuitRequested() const { return m_quitRequested.load(std::memory_order_acquire); }
    // A quit asked for, by a request or by a signal not yet read at a frame's
    // end: long-running work inside the frame checks it to end early.
    bool IsQuitPending() const;
    // True once a quit signal (SIGINT/SIGTERM) asked for the quit.
    bool QuitBySignal() const { return m_quitBySignal; }
    // Delivers the quit notice, stops playing, destroys every scene object,
    // stops the remaining routines and joins the thread pool and the asset I/O thread.
    void Quit();
    bool HasQuit() const { return m_hasQuit; }

    // Caps the frame rate of Run below the application's target (0: no
    // cap), as a hidden window does. Any thread.
    void SetFrameRateCap(int framesPerSecond) {
        m_frameRateCap.store(framesPerSecond, std::memory_order_relaxed);
    }
    int frameRateCap() const { return m_frameRateCap.load(std::memory_order_relaxed); }

    void SendFocus(bool focus);
    void SendPause(bool pause);

    // SIGINT and SIGTERM request a quit.
    static void InstallSignalHandlers();

private:
    void RunFixedSteps();

    std::atomic<bool> m_quitRequested{false};
    std::atomic<int> m_frameRateCap{0};
    bool m_hasQuit = false;
    bool m_quitBySignal = false;
    double m_fixedAccumulator = 0.0;
};

}  // namespace rt
