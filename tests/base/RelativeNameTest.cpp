/*
 * Puts one table of names through rt::IsSafeRelativeName under four rule sets, and a second table
 * through rt::IsInsideFolder. Each name carries one expected answer per rule set, so a row shows
 * at once which option makes the difference. Names that climb out of the folder are refused under
 * all four.
 */
#include "base/RelativeName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rt::IsSafeRelativeName;
using rt::RelativeNameRules;

// The options the formats of this program pass.
constexpr RelativeNameRules kStrict{};  // asset archive entries, manifests
// Differs from the strict rules only by refusing any colon, as the "ab:c" row shows.
constexpr RelativeNameRules kPackName{.refuseColon = true};
// Control characters pass in general, so a tab is fine, but the three listed here stay refused.
constexpr RelativeNameRules kListEntry{
    .refuseControl = false, .refuseDriveLetter = false, .alsoRefused = "|\n\r"};
// Backslash acts as a separator here instead of being refused: "a\b" passes, while "a\..\..\x" is
// split into segments and found to climb out.
constexpr RelativeNameRules kArchiveEntry{
    .backslashSeparates = true, .plainSegmentsOnly = false, .refuseControl = false};

// The expected answers follow the order of the four rule sets above.
struct NameCase {
    std::string name;
    bool strict;
    bool packName;
    bool listEntry;
    bool archiveEntry;
};

TEST(IsSafeRelativeName, EachFormatRefusesTheNamesThatLeaveOrBlurItsFolder) {
    // The longest segment allowed. Two of them joined by a slash still pass, so this limit applies
    // per segment and the whole name has its own.
    const std::string longest(rt::kMaxNameSegment, 'a');
    // Names with a zero byte need the explicit length: without it the string would end at the zero
    // and become a plain "a" or "a.txt", which is accepted. Only a single letter before the colon
    // makes a drive, so "C:x" is refused by the strict rules while "ab:c" and "1:x" pass.
    const NameCase cases[] = {
        {"a.txt", true, true, true, true},
        {"dir/sub/a.txt", true, true, true, true},
        {"patchstaging/1.zip", true, true, true, true},
        {"..a/b..", true, true, true, true},
        {longest, true, true, true, true},
        {longest + "/" + longest, true, true, true, true},
        // Ways out of the folder: refused by every format.
        {"", false, false, false, false},
        {"..", false, false, false, false},
        {"../x", false, false, false, false},
        {"a/../../x", false, false, false, false},
        {"a/..", false, false, false, false},
        {"/etc/passwd", false, false, false, false},
        {"\\etc", false, false, false, false},
        {"a\\..\\..\\x", false, false, false, false},
        {std::string("a\0/../../x", 10), false, false, false, false},
        {std::string("a.txt\0", 6), false, false, false, false},
        {longest + "a", false, false, false, false},
        {std::string(rt::kMaxRelativeName + 1, 'a'), false, false, false, false},
        // Second spellings and other separators: only archive entries allow them.
        {"a//b", false, false, false, true},
        {"./a", false, false, false, true},
        {"a/.", false, false, false, true},
        {"dir/", false, false, false, true},
        {"a\\b", false, false, false, true},
        // Drive letters and colons.
        {"C:x", false, false, true, false},
        {"c:/x", false, false, true, false},
        {"ab:c", true, false, true, true},
        {"1:x", true, false, true, true},
        // Control characters, and the list's own field and line characters.
        {"a\tb", false, false, true, true},
        {"a\x7f", false, false, true, true},
        {"a\nb", false, false, false, true},
        {"a\rb", false, false, false, true},
        {"a|b", true, true, false, true},
    };
    for (const NameCase& c : cases) {
        // PrintToString escapes control characters, so a failing row stays readable.
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(IsSafeRelativeName(c.name, kStrict), c.strict);
        EXPECT_EQ(IsSafeRelativeName(c.name, kPackName), c.packName);
        EXPECT_EQ(IsSafeRelativeName(c.name, kListEntry), c.listEntry);
        EXPECT_EQ(IsSafeRelativeName(c.name, kArchiveEntry), c.archiveEntry);
    }
}

TEST(IsInsideFolder, ComparesWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    // "/data/gamer" begins with the text "/data/game" but is another folder. A folder counts as
    // inside itself, and a trailing slash on it changes nothing.
    const Case cases[] = {
        {"/data/game/a.txt", "/data/game", true}, {"/data/game/a.txt", "/data/game/", true},
        {"/data/game", "/data/game", true},       {"/data/gamer/a.txt", "/data/game", false},
        {"/data", "/data/game", false},           {"/other/a.txt", "/data/game", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::IsInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
}

}  // namespace
