// PatchFileList: reading the patch file list as the launcher does, and the
// paths it may name.
#include "framework/data/PatchFileList.h"

#include <gtest/gtest.h>

namespace {

using Engine::Framework::PatchFileList;
using Entry = PatchFileList::Entry;

// A line needs at least one separator to count, so "no separator" and the blank line yield no
// entry. The "\r" sits in the third field here and does not reach the version.
TEST(PatchFileListTest, ReadsTwoFieldsPerLineAndSkipsShortLines) {
    const std::string text =
        "data/a.txt|1.0.1\n"
        "no separator\n"
        "\n"
        "assets/b.bundle|1.0.2|later field\r\n"
        "last|1.0.3";  // no final line break
    EXPECT_EQ(PatchFileList::Parse(text),
              (std::vector<Entry>{
                  {"data/a.txt", "1.0.1"}, {"assets/b.bundle", "1.0.2"}, {"last", "1.0.3"}}));
    const std::vector<Entry> entries{{"x/y.txt", "2.0.0"}, {"z", "2.0.1"}};
    EXPECT_EQ(PatchFileList::Format(entries), "x/y.txt|2.0.0\nz|2.0.1\n");
    EXPECT_EQ(PatchFileList::Parse(PatchFileList::Format(entries)), entries);
}

// A third field that is not a plain number within range leaves the size empty but keeps the entry,
// so all six lines are returned.
TEST(PatchFileListTest, AThirdFieldCarriesTheInstalledSize) {
    const std::string text =
        "a|1.0.1|12\n"
        "b|1.0.1|\n"
        "c|1.0.1|-3\n"
        "d|1.0.1|7x\n"
        "e|1.0.1|18446744073709551616\n"  // one past the largest size
        "f|1.0.1|0|later\n";
    const std::vector<Entry> entries = PatchFileList::Parse(text);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].size, 12u);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(entries[i].size, std::nullopt) << entries[i].relativePath;
    }
    // Zero is a real size and differs from no size; the field after it is ignored.
    EXPECT_EQ(entries[5].size, 0u);
    const std::vector<Entry> sized{{"x", "2.0.0", 5}, {"y", "2.0.1", std::nullopt}};
    // An entry without a size is written with two fields, with no trailing separator, so parsing
    // the text gives the same entries again.
    EXPECT_EQ(PatchFileList::Format(sized), "x|2.0.0|5\ny|2.0.1\n");
    EXPECT_EQ(PatchFileList::Parse(PatchFileList::Format(sized)), sized);
}

// Path parts are judged whole: "..data" is an ordinary name while ".." is refused, as are "." and
// empty parts. '|' and a line break are refused too; they are the separators of the list itself,
// so such a path could not be read back.
TEST(PatchFileListTest, OnlyPathsThatStayInsideTheFolderAreSafe) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"a.txt", true},        {"data/sub/a.txt", true},
        {"..data/a", true},     {"", false},
        {"/etc/passwd", false}, {"../a", false},
        {"a/../../b", false},   {"a/./b", false},
        {"a//b", false},        {"a/", false},
        {"a\\..\\b", false},    {"a|b", false},
        {"a\nb", false},        {"..", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatchFileList::IsSafeRelativePath(c.path), c.safe) << '"' << c.path << '"';
    }
}

}  // namespace
