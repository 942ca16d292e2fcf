/*
 * Checks a counter that climbs from 0 to a total and stops there. Increase returns whether the
 * total has been reached, and Unit and RemainUnit give the progress as fractions. Totals that are
 * negative or at least kInfiniteTotal count as infinite, and a total of 0 is complete from the
 * start.
 */
#include "framework/util/Counter.h"

#include <gtest/gtest.h>

namespace Engine::Framework {
namespace {

TEST(CounterTest, TotalsOutsideTheFiniteRangeAreInfinite) {
    struct Case {
        std::int32_t total;
        bool infinite;
    };
    // The limit itself is already infinite, while one below it is the largest finite total.
    for (const Case& c :
         {Case{-5, true}, Case{Counter::kInfiniteTotal, true},
          Case{Counter::kInfiniteTotal - 1, false}, Case{0, false}, Case{10, false}}) {
        const Counter counter(c.total);
        EXPECT_EQ(counter.IsInfinite(), c.infinite) << c.total;
        EXPECT_EQ(counter.Current(), 0);
    }
    EXPECT_TRUE(Counter::Infinite.IsInfinite());
    EXPECT_TRUE(Counter::One.IsPositiveFinite());
}

TEST(CounterTest, ZeroCounterIsCompleteFromTheStart) {
    const Counter zero(0);
    EXPECT_TRUE(zero.IsZero());
    EXPECT_FALSE(zero.IsPositiveFinite());
    // Current divided by total would be 0/0 here, so a zero total has to report full progress
    // explicitly.
    EXPECT_EQ(zero.Unit(), 1.0f);
    EXPECT_EQ(zero.RemainUnit(), 0.0f);
    EXPECT_TRUE(zero.IsExceed());
}

TEST(CounterTest, IncreaseSaturatesAtTheTotal) {
    Counter counter(10);
    EXPECT_FALSE(counter.Increase(4));
    EXPECT_FALSE(counter.Increase(4));
    // 4 + 4 + 4 would be 12, but the value is held at 10.
    EXPECT_TRUE(counter.Increase(4));
    EXPECT_EQ(counter.Current(), 10);
    EXPECT_EQ(counter.Remain(), 0);
    EXPECT_FLOAT_EQ(counter.Unit(), 1.0f);
}

TEST(CounterTest, NonPositiveDeltasChangeNothing) {
    Counter counter(10);
    counter.Increase(3);
    EXPECT_FALSE(counter.Increase(0));
    EXPECT_FALSE(counter.Increase(-3));
    EXPECT_EQ(counter.Current(), 3);
    counter.Exceed();
    // The result tells whether the total is reached, not whether this call changed anything.
    EXPECT_TRUE(counter.Increase(-3));
    counter.Reset();
    EXPECT_EQ(counter.Current(), 0);
    EXPECT_FLOAT_EQ(Counter(4).RemainUnit(), 1.0f);
}

TEST(CounterTest, InfiniteCounterReportsProgressOnlyWhenSaturated) {
    Counter counter = Counter::Infinite;
    EXPECT_FALSE(counter.Increase(Counter::kInfiniteTotal - 1));
    // Even one step below the limit the progress reads 0, not a fraction close to 1.
    EXPECT_EQ(counter.Unit(), 0.0f);
    EXPECT_EQ(counter.RemainUnit(), 1.0f);
    EXPECT_TRUE(counter.Increase(Counter::kInfiniteTotal));  // no overflow on the way
    EXPECT_EQ(counter.Current(), Counter::kInfiniteTotal);
    EXPECT_EQ(counter.Unit(), 1.0f);
    EXPECT_EQ(counter.RemainUnit(), 0.0f);
}

}  // namespace
}  // namespace Engine::Framework
