// GameVersion: parsing, comparison and upgrades.
#include "framework/data/GameVersion.h"

#include <gtest/gtest.h>

namespace {

using Engine::Framework::GameVersion;
using Engine::Framework::GameVersionFormatError;

// The first number that differs decides, so 2.0.0 beats 1.99.99. Parts compare as numbers, not as
// text, which is why 1.2.10 is bigger than 1.2.9 and 01.2.3 equals 1.2.3.
TEST(GameVersionTest, ComparesDlcThenCsThenRes) {
    struct Case {
        const char* a;
        const char* b;
        bool bigger;
    };
    const Case cases[] = {
        {"1.2.3", "1.2.2", true},   {"1.2.3", "1.1.9", true},    {"1.2.3", "1.2.3", false},
        {"2.0.0", "1.99.99", true}, {"1.99.99", "2.0.0", false}, {"1.2.10", "1.2.9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameVersion(c.a).IsBigger(GameVersion(c.b)), c.bigger) << c.a << " > " << c.b;
    }
    EXPECT_TRUE(GameVersion("01.2.3").IsEqual(GameVersion("1.2.3")));
    EXPECT_FALSE(GameVersion("1.2.3").IsEqual(GameVersion("1.2.4")));
}

TEST(GameVersionTest, TextsWithoutThreePartsChangeNothing) {
    GameVersion version("1.2.3");
    // The number of parts is judged before their content: "..." splits into four empty parts and
    // is passed over silently, whereas "1..3" has three and raises in the next test.
    for (const char* text : {"", "1.2", "1.2.3.4", "1", "..."}) {
        version.ResetGameVersion(text);
        EXPECT_EQ(version.StrVersion(), "1.2.3") << text;
        EXPECT_EQ(version.NumberRes(), 3) << text;
    }
    EXPECT_TRUE(GameVersion("").IsEmpty());
    EXPECT_TRUE(GameVersion("1.2").IsEmpty());
    EXPECT_EQ(GameVersion("1.2").NumberDlc(), 0);
}

// All three parts must be parsed before any is stored. In "1.2.3a" the first two are fine, and the
// failure of the last must still leave text and numbers alone.
TEST(GameVersionTest, BadNumbersRaiseAndChangeNothing) {
    GameVersion version("1.2.3");
    for (const char* text :
         {"1..3", "1.x.3", "1.2.3a", "1.2. 3", " 1.2.3", "1.+2.3", "1.2.99999999999", "1.2.0x1"}) {
        EXPECT_THROW(version.ResetGameVersion(text), GameVersionFormatError) << text;
        EXPECT_EQ(version.StrVersion(), "1.2.3") << text;
        EXPECT_EQ(version.NumberDlc(), 1) << text;
        EXPECT_EQ(version.NumberCs(), 2) << text;
        EXPECT_EQ(version.NumberRes(), 3) << text;
        EXPECT_FALSE(GameVersion::IsValid(text)) << text;
    }
    // A minus sign is accepted, a plus sign is not, and each part must fit a 32-bit signed
    // integer, whose largest value is 2147483647.
    EXPECT_TRUE(GameVersion::IsValid("0.0.-1"));
    EXPECT_TRUE(GameVersion::IsValid("2147483647.0.0"));
    EXPECT_FALSE(GameVersion::IsValid("2147483648.0.0"));
}

// Only the one printed form of a version may name an archive file.
TEST(GameVersionTest, CanonicalTextsAreTheOnesTheNumbersPrintAs) {
    // Several of the refused texts are valid versions: 01.2.3 would print as 1.2.3 and -0.0.0 as
    // 0.0.0. Negative numbers are refused even though they parse.
    const struct {
        const char* text;
        bool canonical;
    } cases[] = {
        {"1.2.3", true},   {"0.0.0", true},   {"10.20.300", true},       {"2147483647.0.0", true},
        {"01.2.3", false}, {"1.02.3", false}, {"1.2.00", false},         {"1.-2.3", false},
        {"-0.0.0", false}, {"1.2", false},    {"1.2.3.4", false},        {"", false},
        {"1.2.3 ", false}, {"1.2.x", false},  {"2147483648.0.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameVersion::IsCanonical(c.text), c.canonical) << '"' << c.text << '"';
    }
}

// Flags are tried in the order dlc, cs, res, and the ones after the first that is set have no
// effect. Raising dlc on 1.4.7 puts the other two back to 1, not 0, giving 2.1.1, while raising cs
// keeps res and gives 1.5.7.
TEST(GameVersionTest, UpgradeRaisesTheFirstFlaggedNumber) {
    struct Case {
        bool dlc, cs, res;
        const char* expected;
    };
    const Case cases[] = {
        {true, true, true, "2.1.1"},   {false, true, false, "1.5.7"},  {false, true, true, "1.5.7"},
        {false, false, true, "1.4.8"}, {false, false, false, "1.4.7"},
    };
    for (const Case& c : cases) {
        GameVersion version("1.4.7");
        version.Upgrade(c.dlc, c.cs, c.res);
        EXPECT_EQ(version.StrVersion(), c.expected);
    }
    GameVersion padded("01.2.3");
    EXPECT_EQ(padded.StrVersion(), "01.2.3");
    // Even without a flag the text is rebuilt from the numbers, which drops the leading zero that
    // was kept until now.
    padded.Upgrade(false, false, false);
    EXPECT_EQ(padded.StrVersion(), "1.2.3");
}

}  // namespace
