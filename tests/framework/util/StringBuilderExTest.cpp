/*
 * Checks the text the shared string builder gives for each kind of value, that Get empties it, and
 * that Clean drops what an earlier use left behind.
 */
#include "framework/util/StringBuilderEx.h"

#include <gtest/gtest.h>

namespace {

using Engine::Framework::StringBuilderEx;

TEST(StringBuilderExTest, AppendsTextFormsAndEmptiesOnGet) {
    StringBuilderEx& sb = StringBuilderEx::Instance();
    EXPECT_EQ(sb.Clean().Append("a").Append(1).Get(), "a1");
    EXPECT_EQ(sb.Get(), "");
    const char chars[] = {'x', 'y'};
    sb.Append(true).Append(' ').Append(2.5).Append(' ').Append(
        static_cast<std::uint64_t>(18446744073709551615u));
    // The null pointer adds nothing, so "xy" is followed directly by "-7".
    sb.Append(' ')
        .Append(std::span<const char>(chars))
        .Append(static_cast<const char*>(nullptr))
        .Append(-7L);
    EXPECT_EQ(sb.Get(), "True 2.5 18446744073709551615 xy-7");
    sb.Append("left over");
    EXPECT_EQ(sb.Clean().Append(0.1f).Get(), "0.1");
}

}  // namespace
