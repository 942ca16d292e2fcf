// PatchFileList: reading the patch file list as the launcher does, and the
// paths it may name.
#include "framework/data/PatchFileList.h"

#include <gtest/gtest.h>

namespace {

using Engine::Framework::PatchFileList;
using Entry = PatchFileList::Entry;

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
