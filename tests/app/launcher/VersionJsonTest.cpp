// The version record reader: strict canonical versions (they name files),
// byte counts, members of the wrong type, and records that are not objects.
#include "app/launcher/VersionJson.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionJson, OnlyCanonicalVersionsCount) {
    struct Case {
        const char* text;
        bool canonical;
    };
    // Each component must fit a signed 32-bit integer: 2147483647 passes and 2147483648 fails. A
    // leading zero as in 01 or 07 is refused, so 1.2.7 has a single spelling and therefore a
    // single file name.
    const Case cases[] = {
        {"1.2.7", true},           {"0.0.0", true},     {"2147483647.0.10", true},
        {"01.2.7", false},         {"1.2.07", false},   {"+1.2.7", false},
        {"-1.2.7", false},         {"1.2", false},      {"1.2.7.8", false},
        {"1..7", false},           {"", false},         {"1.2.7 ", false},
        {"2147483648.0.0", false}, {"../1.2.7", false}, {"1.2.7/../../x", false},
        {"1.2.x", false},
    };
    for (const Case& c : cases) {
        // The quotes around the text keep the empty case and the trailing space visible in a
        // failure message.
        EXPECT_EQ(IsCanonicalVersion(c.text), c.canonical) << '"' << c.text << '"';
    }
}

TEST(VersionJson, CapacitiesAreDecimalByteCounts) {
    EXPECT_EQ(ParseCapacity("0"), 0);
    EXPECT_EQ(ParseCapacity("104857600"), 104857600);
    EXPECT_EQ(ParseCapacity("9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", "-1", "+1", "1e6", "12abc", " 12", "0x10", "9223372036854775808"}) {
        // Failure has to be an empty optional, not a number, because "0" is itself a valid
        // capacity. The last text is INT64_MAX plus one, which must be rejected and not wrapped or
        // clamped.
        EXPECT_FALSE(ParseCapacity(bad).has_value()) << bad;
    }
}

TEST(VersionJson, ARecordIsReadWithItsMembers) {
    const auto record = ParseVersionJson(R"({"state":2,"mincsversion":"3","appstoreurl":"s",
        "examineversions":["1.0.0",5,"1.1.0"],"product":{"name":"n","url":"https://g/"},
        "patchlist":[{"capacity":"10","cdnurl":"https://c/1.2.7.zip","clientversion":"1.2.7",
                      "md5":"AB"}]})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->state, 2);
    EXPECT_EQ(record->mincsversion, "3");
    EXPECT_EQ(record->appstoreurl, "s");
    // The number 5 between the two strings is dropped without losing the strings on either side or
    // their order.
    EXPECT_EQ(record->examineversions, (std::vector<std::string>{"1.0.0", "1.1.0"}));
    ASSERT_TRUE(record->product);
    EXPECT_EQ(record->product->url, "https://g/");
    // This has to be an ASSERT, since indexing an empty patchlist below would be undefined
    // behaviour.
    ASSERT_EQ(record->patchlist.size(), 1u);
    EXPECT_EQ(record->patchlist[0].capacity, "10");
    EXPECT_EQ(record->patchlist[0].md5, "AB");
}

TEST(VersionJson, AbsentAndMistypedMembersTakeTheirDefaults) {
    const auto record = ParseVersionJson(
        R"({"state":"1","patchlist":{},"product":"x","mincsversion":3,"examineversions":"1.0.0"})");
    ASSERT_TRUE(record);
    // The string "1" is not converted to a number, so state falls back to 0.
    EXPECT_EQ(record->state, 0);
    EXPECT_TRUE(record->patchlist.empty());
    EXPECT_FALSE(record->product);
    EXPECT_EQ(record->mincsversion, VersionJson::kDefault);
    // appstoreurl is the one member here that is absent, not mistyped; both routes end at
    // kDefault.
    EXPECT_EQ(record->appstoreurl, VersionJson::kDefault);
    EXPECT_TRUE(record->examineversions.empty());
}

TEST(VersionJson, PatchRecordsWithoutACanonicalVersionAreSkipped) {
    const auto record = ParseVersionJson(R"({"patchlist":[
        {"capacity":"1","cdnurl":"u","clientversion":"../../evil","md5":"m"},
        {"capacity":"1","cdnurl":"u","clientversion":"1.2.07","md5":"m"},
        {"capacity":"1","cdnurl":"u","md5":"m"},
        7,
        {"capacity":"1","cdnurl":"u","clientversion":"1.2.8","md5":"m"}]})");
    ASSERT_TRUE(record);
    // Four of the five entries are dropped: a path, a leading zero, a missing version and a bare
    // number. The good one comes last, so this also shows that a bad entry does not end the
    // reading.
    ASSERT_EQ(record->patchlist.size(), 1u);
    EXPECT_EQ(record->patchlist[0].clientversion, "1.2.8");
}

TEST(VersionJson, TextsThatAreNoObjectYieldNoRecord) {
    // The list mixes valid JSON of another kind, such as [] and 12, with objects cut off before
    // their closing brace.
    for (const char* text : {"", "[]", "null", "\"x\"", "{", "{\"state\":1", "12"}) {
        EXPECT_FALSE(ParseVersionJson(text)) << text;
    }
    // An oversized state leaves the record readable but gives -1, distinct from the 0 of a
    // mistyped one.
    const auto huge = ParseVersionJson(R"({"state":99999999999})");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->state, -1);  // out of range: no state any reader accepts
}

}  // namespace
