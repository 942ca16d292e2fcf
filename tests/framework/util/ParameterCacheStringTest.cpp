/*
 * Checks that ParameterCacheString numbers names in order of registration and looks them up both
 * ways, case-sensitively, on one shared instance.
 */
#include "framework/util/ParameterCacheString.h"

#include <gtest/gtest.h>

namespace {

using Engine::Framework::ParameterCacheString;

TEST(ParameterCacheStringTest, NamesMapToTheirFirstPosition) {
    ParameterCacheString& cache = ParameterCacheString::Instance();
    // Positions start at 0 only while nothing else in the process has registered a name.
    EXPECT_EQ(cache.RegisterParameter("speed"), 0);
    EXPECT_EQ(cache.RegisterParameter("jump"), 1);
    // A repeated name takes a new position, 2, but lookups by name keep giving 0.
    EXPECT_EQ(cache.RegisterParameter("speed"), 2);
    EXPECT_EQ(cache.GetParameterId("speed"), 0);
    EXPECT_EQ(cache.GetParameterId("Speed"), -1);
    EXPECT_EQ(cache.GetParameterName(1), "jump");
    EXPECT_FALSE(cache.GetParameterName(-1).has_value());
    EXPECT_FALSE(cache.GetParameterName(3).has_value());
    EXPECT_EQ(cache.ParameterCount(), 3);
}

}  // namespace
