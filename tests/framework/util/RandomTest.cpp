/*
 * Pins the Random generator to stored results, so a change in its arithmetic or in the number of
 * draws shows up. The first test replays one fixed order of calls for each seed, where every
 * result depends on the calls before it. The others check that trivial arguments leave the state
 * untouched, that dice keep their range, and that the highest draw stays below the upper bounds.
 */
#include "framework/util/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace Engine::Framework {
namespace {

// Expected values from tests/framework/util/data/expected_values.py, which
// steps the same generator in Python integer arithmetic.
struct SequenceCase {
    // The fields follow the order of the calls in the test. That order must not change on one side
    // only, since every draw moves the state on.
    std::uint64_t seed;
    int ints[3];
    int randInt100;
    int randIntPlusMinus50;
    int randIntFullRange;
    float unitFloat;
    double unitDouble;
    float float2_5;
    float floatMinus1To3;
    double double10To20;
    bool randBool;
    int randByte;
    double doublePI;
    int dice6;
    std::int64_t dice6x3;
    bool chanceHalf;
    // The state after the last call, which catches an operation that draws too often or too seldom
    // even when its own result is right.
    std::uint64_t finalState;
};

const SequenceCase kSequences[] = {
    {12345,
     {470636529, 1139821166, 1656242437},
     94,
     10,
     -1887757396,
     0.5877368450164795f,
     0.7829877496697009,
     1.5758967399597168f,
     0.5053483247756958f,
     19.799902653321624,
     true,
     203,
     4.0980207832204005,
     3,
     10,
     false,
     7029343074500958070ull},
    {0xFFFFFFFFFFFFFFFFull,
     {1001621329, 833181039, 267521707},
     5,
     30,
     -1626899322,
     0.2085706740617752f,
     0.293079040478915,
     0.6293050050735474f,
     0.5577216148376465f,
     10.416795341297984,
     false,
     33,
     4.744598612422289,
     3,
     7,
     false,
     14815766098102567796ull},
};

TEST(RandomTest, EveryOperationFollowsTheStoredSequence) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.seed);
        Random g(c.seed);
        for (int expected : c.ints) {
            EXPECT_EQ(g.RandInt(), expected);
        }
        EXPECT_EQ(g.RandInt(100), c.randInt100);
        EXPECT_EQ(g.RandInt(-50, 50), c.randIntPlusMinus50);
        // The full range is 2^32 - 1 wide, which does not fit in an int, so the width needs a
        // larger type.
        EXPECT_EQ(g.RandInt(INT_MIN, INT_MAX), c.randIntFullRange);
        EXPECT_EQ(g.RandFloat(), c.unitFloat);
        EXPECT_EQ(g.RandDouble(), c.unitDouble);
        EXPECT_EQ(g.RandFloat(2.5f), c.float2_5);
        EXPECT_EQ(g.RandFloat(-1.0f, 3.0f), c.floatMinus1To3);
        // Unlike the exact checks above, this allows the last few bits to differ.
        EXPECT_DOUBLE_EQ(g.RandDouble(10.0, 20.0), c.double10To20);
        EXPECT_EQ(g.RandBool(), c.randBool);
        EXPECT_EQ(g.RandByte(), c.randByte);
        EXPECT_DOUBLE_EQ(g.RandDoublePI(), c.doublePI);
        EXPECT_EQ(g.Dice(6), c.dice6);
        EXPECT_EQ(g.Dice(6, 3), c.dice6x3);
        EXPECT_EQ(g.Chance(0.5f), c.chanceHalf);
        EXPECT_EQ(g.Seed(), c.finalState);
    }
}

TEST(RandomTest, EarlyReturnsDoNotDraw) {
    Random g(99);
    const std::uint64_t start = g.Seed();
    EXPECT_EQ(g.RandInt(0), 0);
    EXPECT_EQ(g.RandInt(-3), 0);
    EXPECT_EQ(g.RandInt(5, 5), 5);
    // An empty or reversed range returns its first bound, here 7.
    EXPECT_EQ(g.RandInt(7, 2), 7);
    // A die without sides counts as 1, while no throws at all add up to 0.
    EXPECT_EQ(g.Dice(0), 1);
    EXPECT_EQ(g.Dice(6, 0), 0);
    EXPECT_EQ(g.RandFloat(0.0f), 0.0f);
    EXPECT_EQ(g.RandDouble(-1.0), 0.0);
    EXPECT_EQ(g.RandFloat(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(g.RandDouble(3.0, 1.0), 3.0);
    // None of the calls above may have moved the state. The RandBool below shows that a real draw
    // does move it.
    EXPECT_EQ(g.Seed(), start);
    g.Seed(start);
    (void)g.RandBool();
    EXPECT_NE(g.Seed(), start);
}

TEST(RandomTest, DiceStayInRange) {
    Random g(7);
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t sum = g.Dice(6, 3);
        ASSERT_GE(sum, 3);
        ASSERT_LE(sum, 18);
        const int wide = g.RandInt(INT_MIN, INT_MAX);
        ASSERT_GE(wide, INT_MIN);
    }
}

// The state just before the step whose upper bits are 0x7FFFFFFF (from
// expected_values.py): r = 2^31 - 1, whose float rounds to 1.
constexpr std::uint64_t kSeedBeforeTopValue = 16642926052684025877ull;

TEST(RandomTest, TopDrawStaysBelowEveryUpperBoundWithTheSameIntegers) {
    // Each check starts a new generator from this seed, so each one sees the top draw as its
    // first.
    EXPECT_EQ(Random(kSeedBeforeTopValue).RandInt(), Random::MaxValue);
    // This is the largest float below 1. A plain conversion of the draw would round up to 1.
    EXPECT_EQ(Random(kSeedBeforeTopValue).RandFloat(), 0.99999994f);
    EXPECT_LT(Random(kSeedBeforeTopValue).RandDouble(), 1.0);
    EXPECT_TRUE(Random(kSeedBeforeTopValue).Chance(1.0f));
    EXPECT_LT(Random(kSeedBeforeTopValue).RandFloat(3.0f), 3.0f);
    // Floats near 1e6 are 0.0625 apart, so a result just under the upper bound would round onto it
    // unless held back.
    EXPECT_LT(Random(kSeedBeforeTopValue).RandFloat(1e6f, 1e6f + 1.0f), 1e6f + 1.0f);
    // Doubles near 1e15 are 0.125 apart, which leaves only two steps in this range and the same
    // rounding risk.
    EXPECT_LT(Random(kSeedBeforeTopValue).RandDouble(1e15, 1e15 + 0.25), 1e15 + 0.25);
    EXPECT_LT(Random(kSeedBeforeTopValue).RandDoublePI(), 6.28318530717958);
    // The range is 6e38 wide, more than a float can hold, so a width computed in float would
    // become infinite.
    const float wide = Random(kSeedBeforeTopValue).RandFloat(-3e38f, 3e38f);
    EXPECT_LT(wide, 3e38f);
    EXPECT_GE(wide, -3e38f);
}

}  // namespace
}  // namespace Engine::Framework
