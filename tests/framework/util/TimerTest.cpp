/*
 * Pins the timer's edge cases: a negative total that Increase never uses up, a zero total that is
 * over from the start, and clamping at an ordinary total.
 */
#include "framework/util/Timer.h"

#include <gtest/gtest.h>

namespace Engine::Framework {
namespace {

TEST(TimerTest, InfiniteAndZeroTotals) {
    Timer infinite(-1.0f);
    EXPECT_TRUE(infinite.IsInfinite());
    EXPECT_FALSE(infinite.IsFinite());
    EXPECT_FALSE(infinite.IsPositiveFinite());
    EXPECT_FALSE(infinite.Increase(1e30f));
    EXPECT_EQ(infinite.Unit(), 0.0f);
    // Exceed ends even an infinite timer, which then reads as full.
    infinite.Exceed();
    EXPECT_EQ(infinite.Unit(), 1.0f);

    Timer zero(0.0f);
    EXPECT_EQ(zero.Unit(), 1.0f);
    EXPECT_TRUE(zero.IsExceed());
    EXPECT_FALSE(zero.IsPositiveFinite());
    EXPECT_TRUE(zero.Increase(0.0f));
}

TEST(TimerTest, IncreaseClampsAndReportsExceed) {
    Timer t(2.0f);
    EXPECT_FALSE(t.Increase(0.5f));
    EXPECT_FALSE(t.Increase(-4.0f));  // ignored
    EXPECT_EQ(t.Current(), 0.5f);
    // 0.5 of 2 seconds is a quarter, with 1.5 left.
    EXPECT_EQ(t.Unit(), 0.25f);
    EXPECT_EQ(t.Remain(), 1.5f);
    EXPECT_TRUE(t.IsNotExceed());
    // 0.5 + 5 passes the total, so the current time stops at 2.
    EXPECT_TRUE(t.Increase(5.0f));
    EXPECT_EQ(t.Current(), 2.0f);
    EXPECT_TRUE(t.IsExceed());
    t.Reset();
    EXPECT_EQ(t.Current(), 0.0f);
    t.Redefine(4.0f);
    EXPECT_EQ(t.Total(), 4.0f);
    EXPECT_TRUE(t.IsPositiveFinite());
}

}  // namespace
}  // namespace Engine::Framework
