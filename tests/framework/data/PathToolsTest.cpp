/*
 * Checks path text rules, the folders derived from the engine's base paths, file search, folder
 * creation and bounded character copies, then the config that builds data file paths and opens
 * them. The text and copy tests need no engine and use plain TEST. The others take m_writable,
 * m_shipped and m_appData from the fixture and put files below its root.
 */
#include "framework/data/PathTools.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "framework/data/DataPathConfig.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::DataPathConfig;
using Engine::Framework::PathTools;

class Paths : public vesk::test::EngineFixture {};

TEST(PathUtilities, TextRules) {
    struct Case {
        const char* name;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"normalize pair then single", PathTools::NormalizePath("a\\\\b\\c"), "a/b/c"},
        {"last folder prefers the slash", PathTools::GetLastFolderName("x/y\\z"), "y\\z"},
        {"last folder by backslash", PathTools::GetLastFolderName("x\\y"), "y"},
        {"last folder of bare name", PathTools::GetLastFolderName("name"), "name"},
        {"without file name: bare", PathTools::GetFilePathWithoutFileName("file.txt"), "file.txt"},
        {"without file name: trailing slash", PathTools::GetFilePathWithoutFileName("a/b/"), "a/b"},
        {"without file name", PathTools::GetFilePathWithoutFileName("a/b/c.txt"), "a/b"},
        {"file name", PathTools::GetFileName("a/b/c.txt"), "c.txt"},
        {"combine inserts separator", PathTools::Combine("a", "b", false), "a/b"},
        {"combine keeps separator", PathTools::Combine("a/", "b", false), "a/b"},
        {"combine absolute replaces", PathTools::Combine("a", "/b", false), "/b"},
        {"combine normalises", PathTools::Combine("a", "b\\c", true), "a/b/c"},
        {"combine three", PathTools::Combine("a", "b", "c\\d"), "a/b/c/d"},
        {"combine five", PathTools::Combine("a", "b", "c", "d", "e"), "a/b/c/d/e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

TEST_F(Paths, PropertiesEndInSlashUnderTheirBaseFolder) {
    EXPECT_EQ(PathTools::PatchsDownloadPath(), m_writable + "/patchs/");
    EXPECT_EQ(PathTools::EncryptDataStreamingDataPath(), m_shipped + "/data/");
    EXPECT_EQ(PathTools::ZMapPersistentDataPath(), m_writable + "/data/zmap/");
    EXPECT_EQ(PathTools::MapDataPersistentDataPath(), m_writable + "/data/map/mdata/");
    EXPECT_EQ(PathTools::ScriptApplicationDataPath(), m_appData + "/Scripts/Lua/");
    EXPECT_EQ(PathTools::PatchsUnZipPath(), m_writable + "/")
        << "patches unpack at the writable root";
    EXPECT_FALSE(PathTools::IsAndroid32());
}

// The choice is made from the disk on each call and is not remembered: once the writable file is
// removed, the next call gives the shipped path. That path is returned although this test puts no
// file there.
TEST_F(Paths, WritableCopyWinsAndIsCheckedOnEveryCall) {
    const auto writableFile = m_root.Write("writable/data/table.bytes", "x");
    EXPECT_EQ(PathTools::GetRunTimeDataPackPath("table.bytes"), writableFile.string());
    std::filesystem::remove(writableFile);
    EXPECT_EQ(PathTools::GetRunTimeDataPackPath("table.bytes"), m_shipped + "/data/table.bytes");
}

TEST_F(Paths, GetFilesMatchesWildcardsAtOneOrAllLevels) {
    m_root.Write("writable/f/a.txt", "");
    m_root.Write("writable/f/b.bin", "");
    m_root.Write("writable/f/sub/c.txt", "");
    const std::string folder = m_writable + "/f";
    EXPECT_EQ(PathTools::GetFiles(folder, "*.txt", 0),
              (std::vector<std::string>{folder + "/a.txt"}));
    // The last argument is 0 for the folder alone and 1 for its subfolders too, which adds
    // sub/c.txt.
    EXPECT_EQ(PathTools::GetFiles(folder, "*.txt", 1)->size(), 2u);
    // A missing folder gives no value, which callers can tell from an empty list.
    EXPECT_EQ(PathTools::GetFiles(folder + "/missing", "*", 0), std::nullopt);
}

TEST_F(Paths, MakeSureDirsCreatesParentsAndReportsFailure) {
    PathTools::MakeSureDirs(m_writable + "/x/y/z");
    EXPECT_TRUE(std::filesystem::is_directory(m_writable + "/x/y/z"));
    // An empty path is accepted and must not throw.
    PathTools::MakeSureDirs("");
    m_root.Write("writable/file", "");
    // A regular file stands where a parent folder is needed, so the folder cannot be created.
    EXPECT_THROW(PathTools::MakeSureDirs(m_writable + "/file/sub"),
                 std::filesystem::filesystem_error);
}

// CharArrayCopy copies the full count or refuses: from 1, three characters end exactly at the
// source's 4, but from 2 they would need 5. CharArrayCopy_S shortens the count to what both arrays
// allow and returns it.
TEST(CharArrayCopy, ChecksBoundsInsteadOfWritingPast) {
    const std::array<char, 4> src{'a', 'b', 'c', 'd'};
    std::array<char, 6> dst{};
    EXPECT_TRUE(PathTools::CharArrayCopy(src, 1, dst, 2, 3));
    EXPECT_EQ(std::string(dst.data() + 2, 3), "bcd");
    EXPECT_FALSE(PathTools::CharArrayCopy(src, 2, dst, 0, 3)) << "past the source";
    EXPECT_FALSE(PathTools::CharArrayCopy(src, 0, dst, 4, 3)) << "past the destination";
    EXPECT_FALSE(PathTools::CharArrayCopy(src, -1, dst, 0, 1));

    std::array<char, 3> small{'x', 'x', 'x'};
    // 100 is cut to the smaller of 4 characters left in the source and 2 places left in the
    // destination.
    EXPECT_EQ(PathTools::CharArrayCopy_S(src, 0, small, 1, 100), 2);
    EXPECT_EQ(std::string(small.data(), 3), "xab");
    EXPECT_EQ(PathTools::CharArrayCopy_S(src, 3, small, 0, 100), 1);
    // A start beyond the source copies nothing and returns 0.
    EXPECT_EQ(PathTools::CharArrayCopy_S(src, 9, small, 0, 1), 0);
}

TEST_F(Paths, DataPathConfigForms) {
    DataPathConfig config;
    EXPECT_EQ(config.GetPersistentDataPath("items", false), m_writable + "/data/bdata/items.data");
    // The flag adds the language folder, which is zh_cn until SetLanguage is called.
    EXPECT_EQ(config.GetStreamAssetsDataPath("items", true),
              m_shipped + "/data/bdata/language/zh_cn/items.data");
    config.SetLanguage("en");
    EXPECT_EQ(config.GetPersistentDataPath("items", true),
              m_writable + "/data/bdata/language/en/items.data");
}

TEST_F(Paths, SyncLoadReadsFilesAndFailsCleanly) {
    DataPathConfig config;
    m_root.Write("shipped/data/bdata/t.data", "payload");
    for (const std::string& path :
         {m_shipped + "/data/bdata/t.data", "file://" + m_shipped + "/data/bdata/t.data"}) {
        auto stream = config.SyncLoad(path);
        ASSERT_NE(stream, nullptr);
        std::string text(std::istreambuf_iterator<char>(*stream), {});
        EXPECT_EQ(text, "payload") << path;
    }
    EXPECT_THROW(config.SyncLoad(m_shipped + "/none.data"), std::runtime_error);
    // A failed request is a failure, not a stream of whatever arrived.
    EXPECT_THROW(config.SyncLoad("file://" + m_shipped + "/none.data"), std::runtime_error);
}

}  // namespace
