/*
 * Checks string helpers that accept null text as std::nullopt: prefix and suffix tests, joining,
 * comparison, edit distance and reading a quoted literal with escapes. Null is ordinary input
 * here, and each helper has its own answer for it: no match, a skipped element, a value sorting
 * before any text, or a length of zero. Exceptions are kept for a negative skip count and
 * malformed hex escapes.
 */
#include "framework/util/ExtendedString.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Engine::Framework::CompareOptions;
using Engine::Framework::ExtendedString;
using OptText = ExtendedString::OptText;

TEST(ExtendedStringTest, PrefixAndSuffixTests) {
    EXPECT_TRUE(ExtendedString::StartsWithEx("Level_01", "Level"));
    EXPECT_FALSE(ExtendedString::StartsWithEx("Level_01", "level"));
    EXPECT_TRUE(ExtendedString::StartsWithEx("Level_01", "level", CompareOptions::IgnoreCase));
    EXPECT_FALSE(ExtendedString::StartsWithEx(std::nullopt, "a"));
    EXPECT_FALSE(ExtendedString::StartsWithEx("a", std::nullopt));
    EXPECT_TRUE(ExtendedString::EndsWithEx("icon.PNG", ".png", CompareOptions::OrdinalIgnoreCase));
    EXPECT_FALSE(ExtendedString::EndsWithEx("png", "icon.png"));
    // One matching candidate is enough, and a null candidate is passed over. An empty list matches
    // nothing.
    const std::vector<OptText> candidates = {std::nullopt, "x", ".json"};
    EXPECT_TRUE(ExtendedString::EndsWithEx("a.json", candidates));
    EXPECT_FALSE(ExtendedString::StartsWithEx("a.json", std::vector<OptText>{}));
    EXPECT_TRUE(ExtendedString::IsNullOrEmptyEx(std::nullopt));
    EXPECT_TRUE(ExtendedString::IsNullOrEmptyEx(""));
    EXPECT_FALSE(ExtendedString::IsNullOrEmptyEx(" "));
}

TEST(ExtendedStringTest, JoinSkipsNullElements) {
    const std::vector<std::optional<std::string>> items = {std::nullopt, "a", std::nullopt, "b"};
    // A null element brings no separator with it, so the result is "a,b" and not ",a,,b".
    EXPECT_EQ(ExtendedString::JoinEx(",", items), "a,b");
    EXPECT_EQ(ExtendedString::JoinEx(std::nullopt, items), "");
    EXPECT_EQ(ExtendedString::JoinEx("-", std::vector<int>{1, 2, 3}), "1-2-3");
    // The converter returns null for even numbers, which drops the 2 from the joined text.
    const auto odd = [](int v) {
        return v % 2 ? std::optional<std::string>(std::to_string(v * 10)) : std::nullopt;
    };
    EXPECT_EQ(ExtendedString::JoinEx("+", std::vector<int>{1, 2, 3}, odd), "10+30");
}

TEST(ExtendedStringTest, ReversedCompareSkipsTheLastCharacters) {
    // The last argument is the number of characters left out at the end: with 1, both sides shrink
    // to "ab" and are equal. A count beyond the length, such as 5 below, leaves nothing to compare
    // and also gives 0.
    EXPECT_EQ(ExtendedString::ReversedCompareToEx("abc", "abd", 1), 0);
    EXPECT_EQ(ExtendedString::ReversedCompareToEx("abc", "abd", 0), -1);
    EXPECT_EQ(ExtendedString::ReversedCompareToEx("abd", "abc", 0), 1);
    EXPECT_EQ(ExtendedString::ReversedCompareToEx("ab", "abc", 0), -1);
    EXPECT_EQ(ExtendedString::ReversedCompareToEx("abc", "xbc", 5), 0);
    EXPECT_EQ(ExtendedString::ReversedCompareToEx(std::nullopt, std::nullopt, 0), 0);
    EXPECT_EQ(ExtendedString::ReversedCompareToEx(std::nullopt, "a", 0), -1);
    EXPECT_EQ(ExtendedString::ReversedCompareToEx("a", std::nullopt, 0), 1);
    EXPECT_THROW((void)ExtendedString::ReversedCompareToEx("abc", "abd", -1), std::out_of_range);
}

TEST(ExtendedStringTest, EditDistance) {
    // Each step adds one edit: k to s, then e to i, then a final g.
    EXPECT_EQ(ExtendedString::GetEditDistanceEx("kitten", "sitten"), 1);
    EXPECT_EQ(ExtendedString::GetEditDistanceEx("kitten", "sittin"), 2);
    EXPECT_EQ(ExtendedString::GetEditDistanceEx("kitten", "sitting"), 3);
    // Null counts as empty, so all four characters must be inserted.
    EXPECT_EQ(ExtendedString::GetEditDistanceEx(std::nullopt, "abcd"), 4);
    EXPECT_EQ(ExtendedString::GetEditDistanceEx("same", "same"), 0);
    EXPECT_EQ(ExtendedString::GetEditDistanceEx("游戏开始", "游戏结束"),
              2);  // characters, not bytes
}

TEST(ExtendedStringTest, EscapedLiterals) {
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    // The raw strings hand the backslashes to the function undecoded. An unknown escape such as \q
    // keeps its backslash, and the surrogate pair d83d de00 joins into one character of four UTF-8
    // bytes. The case with \0 gives its length of 3, because the string would otherwise end at the
    // zero byte.
    const std::vector<Case> cases = {
        {R"(key = "a\nb" rest)", std::string("a\nb")},
        {R"("tab\there \"quoted\" \\ end")", std::string("tab\there \"quoted\" \\ end")},
        {R"("\q stays")", std::string("\\q stays")},
        {R"("\x41\x42C")", std::string("ABC")},
        {R"("\xe6\xb8\xb8")", std::string("游")},
        {R"("\u6e38\u620f!")", std::string("游戏!")},
        {R"("\ud83d\ude00")", std::string("\xF0\x9F\x98\x80")},
        {R"("\x41\u0042\x43")", std::string("AC")},
        {"\"\\0\\a\\v\"", std::string("\0\a\v", 3)},
        {R"("no closing quote)", std::nullopt},
        {"no quote at all", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtendedString::GetEscapeString(c.input), c.expected) << c.input;
    }
    // A hex escape with too few digits or a non-hex digit throws, unlike a missing quote, which
    // gives nullopt.
    EXPECT_THROW((void)ExtendedString::GetEscapeString(R"("\x4")"), std::invalid_argument);
    EXPECT_THROW((void)ExtendedString::GetEscapeString(R"("\u12G4")"), std::invalid_argument);
}

}  // namespace
