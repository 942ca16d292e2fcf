// Clock: the one time source of the runtime.
//
// Frame time, real time since start-up, the millisecond tick count and the
// wall-clock UTC time with the local zone offset all derive from it. In real
// mode it reads the operating system's monotonic and wall clocks; in manual
// mode a test sets the time and steps frames, so "ten minutes later" takes a
// call instead of a wait.
//
// Thread rule: NowMicros(), TickCountMs(), RealtimeSinceStartup(), UtcNowMillis()
// and ZoneOffsetMinutes() may be called from any thread. Frame values
// (DeltaTime, FrameCount, ...) and BeginFrame() belong to the main thread.
// Time is kept in 64-bit microseconds, so no sum of a tick and a duration overflows.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace rt {

class Clock {
public:
    Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // Real time since start-up, in microseconds. In manual mode it starts at
    // kManualStartMicros (above zero) and moves only when a test moves it.
    std::int64_t NowMicros() const;
    // Milliseconds since start-up; never negative.
    std::int64_t TickCountMs() const { return NowMicros() / 1000; }
    double RealtimeSinceStartup() const { return static_cast<double>(NowMicros()) / 1e6; }

    // Wall-clock UTC time in milliseconds since the Unix epoch.
    std::int64_t UtcNowMillis() const;
    // Offset of the local zone from UTC in minutes (east positive).
    int ZoneOffsetMinutes() const;

    // --- manual mode (tests) ---
    static constexpr std::int64_t kManualStartMicros = 1'000'000;
    void SetManual(bool manual);
    bool IsManual() const { return m_manual.load(std::memory_order_acquire); }
    void SetTimeMicros(std::int64_t micros);
    void Advance(std::chrono::microseconds by);
    void SetUtcMillis(std::int64_t utcMillis);
    void SetZoneOffsetMinutes(int minutes);

    // --- frame bookkeeping, main thread ---
    // Starts a frame: the delta is the real time since the previous frame
    // began, clamped to MaximumDeltaTime (so a stall does not explode timers).
    void BeginFrame();
    float DeltaTime() const { return m_deltaTime; }
    // Seconds since start-up at the beginning of this frame.
    double FrameStartTime() const { return m_frameStart; }
    std::int64_t FrameCount() const { return m_frameCount; }
    float FixedDeltaTime() const { return m_fixedDeltaTime; }
    void SetFixedDeltaTime(float seconds) { m_fixedDeltaTime = seconds; }
    float MaximumDeltaTime() const { return m_maximumDeltaTime; }
    void SetMaximumDeltaTime(float seconds) { m_maximumDeltaTime = seconds; }
    // While the fixed-step pass runs, DeltaTime() reads the fixed step, as an
    // engine reports it inside fixed-step calls.
    void SetInFixedStep(bool inFixed) { m_inFixedStep = inFixed; }
    float CurrentDeltaTime() const { return m_inFixedStep ? m_fixedDeltaTime : m_deltaTime; }

private:
    using Steady = std::chrono::steady_clock;
    const Steady::time_point m_start;

    std::atomic<bool> m_manual{false};
    std::atomic<std::int64_t> m_manualMicros{kManualStartMicros};
    // Manual wall clock: UTC at the moment manual time was kManualStartMicros.
    std::atomic<std::int64_t> m_manualUtcBaseMillis{0};
    std::atomic<std::int64_t> m_manualUtcBaseMicros{kManualStartMicros};
    std::atomic<int> m_manualZoneMinutes{0};

    float m_deltaTime = 0.0f;
    float m_fixedDeltaTime = 0.02f;          // 50 fixed steps per second, the engine default
    float m_maximumDeltaTime = 1.0f / 3.0f;  // a frame never reports more than 1/3 s
    bool m_inFixedStep = false;
    double m_frameStart = 0.0;
    std::int64_t m_lastFrameMicros = -1;
    std::int64_t m_frameCount = 0;
};

}  // namespace rt
