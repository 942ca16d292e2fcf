#include "framework/data/NameHash.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/PackageFiles.h"

namespace Engine::Framework {
namespace {

// Values stored in shipped index and mapping files: they must never change.
struct Golden {
    const char* name;
    std::int32_t hash;
};
constexpr Golden kGolden[] = {
    {"", 371857150},
    {"a", 372029373},
    {"abc", 1099313834},
    {"aa_", 696029295},
    {"fa8", 696029295},
    {"ui/main.lua", -993163204},
    {"数据/表.lua", 1086511751},
    {"\xF0\x9F\x98\x80x", 1131360249},  // outside the BMP: a surrogate pair
};

TEST(NameHashTest, GoldenValues) {
    for (const Golden& g : kGolden) {
        EXPECT_EQ(NameHash::Of(g.name), g.hash) << g.name;
    }
}

TEST(NameHashTest, StopsAtTheFirstZeroUnitInEitherLane) {
    using namespace std::string_literals;
    EXPECT_EQ(NameHash::Of("ab\0cd"s), NameHash::Of("ab"));
    EXPECT_EQ(NameHash::Of("a\0cd"s), NameHash::Of("a"));
}

// Byte sequences that spell a character without being its UTF-8 form count
// as U+FFFD: an overlong zero must not end the name, an overlong letter must
// not pass for the letter.
TEST(NameHashTest, SequencesThatAreNoCharacterCountAsTheReplacement) {
    struct Case {
        const char* name;
        const char* spelled;   // what a lax decoder reads
        const char* replaced;  // the same name with U+FFFD in place of the sequence
    };
    const Case cases[] = {
        {"a\xC0\x80"
         "b",
         "a",
         "a\xEF\xBF\xBD"
         "b"},
        {"a\xE0\x80\x80"
         "b",
         "a",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC1\x81.lua", "A.lua", "\xEF\xBF\xBD.lua"},
        {"x\xF0\x80\x81\x81", "xA", "x\xEF\xBF\xBD"},
        {"s\xED\xA0\x80", "s\xED\xA0\x80", "s\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        if (std::string(c.spelled) != c.name) {
            EXPECT_NE(NameHash::Of(c.name), NameHash::Of(c.spelled)) << c.spelled;
        }
        EXPECT_EQ(NameHash::Of(c.name), NameHash::Of(c.replaced)) << c.replaced;
        EXPECT_FALSE(NameHash::IsValidUtf8(c.name)) << c.replaced;
    }
    for (const Golden& g : kGolden) {
        EXPECT_TRUE(NameHash::IsValidUtf8(g.name)) << g.name;
    }
    EXPECT_TRUE(NameHash::IsValidUtf8("\xEF\xBF\xBD"));
    EXPECT_FALSE(NameHash::IsValidUtf8("\xFF"));
    EXPECT_FALSE(NameHash::IsValidUtf8("ab\xE4\xB8"));
}

TEST(NameHashTest, AgreesWithAnIndependentScriptOnMixedNames) {
    for (const std::string name : {"script/zscript/ui/panel_main.lua", "Ω/ü/中文名.lua", "a/b"}) {
        EXPECT_EQ(NameHash::Of(name), vesk::test::PythonNameHash(name)) << name;
    }
}

TEST(NameHashTest, Utf16LengthCountsSurrogatePairsAsTwo) {
    EXPECT_EQ(NameHash::Utf16Length("abc"), 3u);
    EXPECT_EQ(NameHash::Utf16Length("数据"), 2u);
    EXPECT_EQ(NameHash::Utf16Length("\xF0\x9F\x98\x80"), 2u);
}

}  // namespace
}  // namespace Engine::Framework
