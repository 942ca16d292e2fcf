/*
 * Checks that ListEx::Shuffle keeps a two-element list in order and permutes a longer one without
 * losing or repeating elements.
 */
#include "framework/util/ListEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using Engine::Framework::ListEx;

TEST(ListExTest, ShortListsStayAndLongerOnesArePermuted) {
    std::vector<int> two = {1, 2};
    for (int i = 0; i < 20; ++i) {
        ListEx::Shuffle(two);
        EXPECT_EQ(two, (std::vector<int>{1, 2}));
    }
    std::vector<int> many(50);
    std::iota(many.begin(), many.end(), 0);
    std::vector<int> shuffled = many;
    bool changed = false;
    // A shuffle can by chance return the original order, so the test fails only after five
    // unchanged tries.
    for (int i = 0; i < 5 && !changed; ++i) {
        ListEx::Shuffle(shuffled);
        changed = shuffled != many;
    }
    EXPECT_TRUE(changed);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, many);
}

}  // namespace
