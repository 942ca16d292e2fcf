/*
 * Serves time from one of two sources, chosen on each call by the manual flag: the system clocks,
 * or counters that tests set. Manual UTC is computed from an anchor pair, a UTC value and the
 * manual time it belongs to, so moving manual time also moves the wall clock. BeginFrame turns
 * NowMicros into the frame values.
 */
#include "runtime/Clock.h"

#include <algorithm>
#include <ctime>

namespace rt {

Clock::Clock() : m_start(Steady::now()) {}

std::int64_t Clock::NowMicros() const {
    if (IsManual()) {
        return m_manualMicros.load(std::memory_order_acquire);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - m_start).count();
}

std::int64_t Clock::UtcNowMillis() const {
    if (IsManual()) {
        // With anchors of 5000 ms and 1000000 us, a manual time of 1002500 us gives 5000 + 2500 /
        // 1000 = 5002 ms.
        const std::int64_t elapsedMicros =
            m_manualMicros.load(std::memory_order_acquire) - m_manualUtcBaseMicros.load();
        return m_manualUtcBaseMillis.load() + elapsedMicros / 1000;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Clock::ZoneOffsetMinutes() const {
    if (IsManual()) {
        return m_manualZoneMinutes.load();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds, so 19800 becomes 330.
    return static_cast<int>(local.tm_gmtoff / 60);
}

void Clock::SetManual(bool manual) {
    if (manual && !IsManual()) {
        // Keep the wall clock continuous with the moment manual mode begins.
        m_manualUtcBaseMillis = UtcNowMillis();
        m_manualUtcBaseMicros = m_manualMicros.load();
        // The first frame stepped by a test reports the time the test advanced.
        m_lastFrameMicros = m_manualMicros.load();
    }
    // Set last, because UtcNowMillis above must still see real mode to read the system clock.
    m_manual.store(manual, std::memory_order_release);
}

void Clock::SetTimeMicros(std::int64_t micros) {
    m_manualMicros.store(micros, std::memory_order_release);
}

void Clock::Advance(std::chrono::microseconds by) {
    m_manualMicros.fetch_add(by.count(), std::memory_order_acq_rel);
}

void Clock::SetUtcMillis(std::int64_t utcMillis) {
    m_manualUtcBaseMicros = m_manualMicros.load();
    m_manualUtcBaseMillis = utcMillis;
}

void Clock::SetZoneOffsetMinutes(int minutes) {
    m_manualZoneMinutes = minutes;
}

void Clock::BeginFrame() {
    const std::int64_t now = NowMicros();
    if (m_lastFrameMicros < 0) {
        m_deltaTime = 0.0f;
    } else {
        const double seconds = static_cast<double>(now - m_lastFrameMicros) / 1e6;
        // A 0.5 s stall reports 1/3 s under the default maximum, and a clock set backwards reports
        // 0.
        m_deltaTime = static_cast<float>(std::clamp(seconds, 0.0, double{m_maximumDeltaTime}));
    }
    m_lastFrameMicros = now;
    m_frameStart = static_cast<double>(now) / 1e6;
    ++m_frameCount;
}

}  // namespace rt
