/*
 * Drives rt::Clock mostly in manual mode, where time moves only through Advance or SetTimeMicros,
 * so that tick counts, frame deltas and UTC time can be compared with exact numbers.
 */
#include "runtime/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Clock, ManualModeStartsAboveZeroAndMovesOnlyWhenTold) {
    rt::Clock clock;
    clock.SetManual(true);
    EXPECT_EQ(clock.NowMicros(), rt::Clock::kManualStartMicros);
    EXPECT_GT(clock.TickCountMs(), 0);
    clock.Advance(10min);
    // Ten minutes are 600,000 ms on top of the start value, converted from microseconds.
    EXPECT_EQ(clock.TickCountMs(), rt::Clock::kManualStartMicros / 1000 + 600'000);
}

TEST(Clock, TickPlusLongDurationDoesNotOverflow) {
    rt::Clock clock;
    clock.SetManual(true);
    // Far beyond the 24.8 days after which a 32-bit millisecond tick wraps.
    clock.SetTimeMicros(std::int64_t{400} * 24 * 3600 * 1'000'000);
    // 400 days are 34,560,000,000 ms, about 16 times what a signed 32-bit integer holds.
    EXPECT_EQ(clock.TickCountMs(), std::int64_t{400} * 24 * 3600 * 1000);
    EXPECT_GT(clock.TickCountMs() + 600'000, clock.TickCountMs());
}

TEST(Clock, FrameDeltaFollowsManualTimeAndIsClamped) {
    rt::Clock clock;
    clock.SetManual(true);
    clock.Advance(20ms);
    clock.BeginFrame();
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 0.02f);
    clock.Advance(5s);
    clock.BeginFrame();
    // The 5 seconds since the last frame are cut to the maximum delta.
    EXPECT_FLOAT_EQ(clock.DeltaTime(), clock.MaximumDeltaTime());
    EXPECT_EQ(clock.FrameCount(), 2);
}

TEST(Clock, ManualWallClockAndZone) {
    rt::Clock clock;
    clock.SetManual(true);
    clock.SetUtcMillis(1'700'000'000'000);
    clock.SetZoneOffsetMinutes(480);
    clock.Advance(1500ms);
    // The 1500 ms are added to UTC, while the zone offset leaves it unchanged.
    EXPECT_EQ(clock.UtcNowMillis(), 1'700'000'001'500);
    EXPECT_EQ(clock.ZoneOffsetMinutes(), 480);
}

TEST(Clock, RealModeIsMonotonic) {
    rt::Clock clock;
    const auto a = clock.NowMicros();
    const auto b = clock.NowMicros();
    EXPECT_GE(a, 0);
    // Two reads can fall within the same microsecond, so equal values are allowed.
    EXPECT_GE(b, a);
}
