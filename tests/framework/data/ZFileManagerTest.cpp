/*
 * Tests how ZFileManager finds Lua files by name, either in zip packages listed by mapping files
 * or, in source mode, in plain folders. Tests lay out packages and mapping files on disk, call
 * Init, and then check what Read returns and what the captured console holds. The manager is one
 * instance for the whole process, so the fixture resets its mode before each test and releases it
 * afterwards. Within a test, Release followed by Init is the way changed mapping files or packages
 * are picked up.
 */
#include "framework/data/ZFileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/data/ZipFileWithIndex.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/PackageFiles.h"
#include "tests/support/ZipArchiveMaker.h"

namespace Engine::Framework {
namespace {

namespace fs = std::filesystem;
using vesk::test::MappingPackSpec;
using vesk::test::ZipEntrySpec;

class ZFileManagerTest : public vesk::test::EngineFixture {
protected:
    // The source-mode flag is static and outlives a test. Without this reset, the source-mode
    // test, which sets it to true, would change the lookup of whatever test runs next in the same
    // process.
    void SetUp() override {
        EngineFixture::SetUp();
        ZFileManager::bIsUseSourceFile = false;
    }
    // The manager is released before the base fixture tears down, so mappings loaded here do not
    // carry over into the next test.
    void TearDown() override {
        ZFileManager::Instance().Release();
        EngineFixture::TearDown();
    }
    // A signed, indexed package below `base` (the shipped folder by default).
    void Package(const std::string& pack, const std::vector<ZipEntrySpec>& entries,
                 const std::string& base = {}) {
        // Pack names carry folders: "script/zscript/scripts" becomes script/zscript/scripts.zip
        // below the base, which is why the parent folders are created first.
        const fs::path zip = fs::path(base.empty() ? m_shipped : base) / (pack + ".zip");
        fs::create_directories(zip.parent_path());
        vesk::test::MakeZipWithPython(zip, entries);
        // The order matters: the index is built from the finished archive, and signing comes last,
        // once both the archive and its index are made.
        ZipFileWithIndex::CreateIndexFile(zip.string());
        vesk::test::SignPackage(zip);
    }
    // When one name is listed in several of these three mapping files, ZMapMapping beats
    // ScriptMapping, and ScriptMapping beats DataMapping.
    fs::path DataMapping() const { return fs::path(m_shipped) / "data/res_mapping.byte"; }
    fs::path ScriptMapping() const {
        return fs::path(m_shipped) / "script/zscript/res_mapping.byte";
    }
    fs::path ZMapMapping() const { return fs::path(m_shipped) / "data/zmap/res_mapping.byte"; }

    // Copies the bytes out, since a span does not own what it points at. An empty optional means
    // not found, which keeps that case apart from a file that exists with no content. A failed
    // read must also leave the span empty.
    std::optional<std::string> Read(std::string_view path) {
        std::span<const std::uint8_t> bytes;
        if (!ZFileManager::Instance().ReadBytes(path, bytes)) {
            EXPECT_TRUE(bytes.empty());
            return std::nullopt;
        }
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(ZFileManagerTest, ReadsMappedFilesWithOrWithoutTheLuaExtension) {
    // The entry names cover a plain name, one in a subfolder, one ending in an underscore and one
    // with non-ASCII characters. Each of them is later asked for without its extension.
    Package("script/zscript/scripts", {{"main.lua", "return 'main'"},
                                       {"ui/panel.lua", "return 'panel'"},
                                       {"aa_.lua", "aa"},
                                       {"ui/名字.lua", "name"}});
    Package("data/zdata/tables", {{"fa8.lua", "fa"}});
    // One mapping file may list packages from different trees: the script mapping also names
    // data/zdata/tables. The pack path counts from the shipped folder, not from the folder of the
    // mapping file.
    vesk::test::WriteMappingWithPython(
        ScriptMapping(),
        {{"script/zscript/scripts", {"main.lua", "ui/panel.lua", "aa_.lua", "ui/名字.lua"}},
         {"data/zdata/tables", {"fa8.lua"}}});
    ZFileManager::Instance().Init();
    // A lookup uses the entry name alone, without the package path, and the .lua ending may be
    // given or left out.
    EXPECT_EQ(Read("main"), "return 'main'");
    EXPECT_EQ(Read("main.lua"), "return 'main'");
    EXPECT_EQ(Read("ui/panel"), "return 'panel'");
    EXPECT_EQ(Read("ui/名字"), "name");
    EXPECT_EQ(Read("aa_"), "aa");
    EXPECT_EQ(Read("fa8"), "fa");
    EXPECT_EQ(Read("unmapped"), std::nullopt);
    EXPECT_TRUE(ZFileManager::Instance().IsExistFile("main"));
    EXPECT_FALSE(ZFileManager::Instance().IsExistFile("unmapped"));
}

TEST_F(ZFileManagerTest, MissingPackageAndMissingEntryAreLoggedAndNotFound) {
    Package("script/zscript/scripts", {{"main.lua", "return 1"}});
    // Sets up two different gaps: ghost.lua is mapped to a package that exists but does not hold
    // it, and lost.lua is mapped to a package for which no zip is written.
    vesk::test::WriteMappingWithPython(ScriptMapping(),
                                       {{"script/zscript/scripts", {"main.lua", "ghost.lua"}},
                                        {"script/zscript/absent", {"lost.lua"}}});
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("lost"), std::nullopt);
    EXPECT_TRUE(
        m_console.Contains("fullPath is null! res=" + m_shipped + "/script/zscript/absent.zip"));
    EXPECT_EQ(Read("ghost"), std::nullopt);
    EXPECT_TRUE(m_console.Contains("relativePath is error! path=ghost.lua"));
    // The mapping alone decides existence; the entry is not looked at.
    EXPECT_TRUE(ZFileManager::Instance().IsExistFile("ghost"));
    // This name is mapped too, but there is no zip behind it, and that is enough for the answer to
    // be false.
    EXPECT_FALSE(ZFileManager::Instance().IsExistFile("lost"));
}

TEST_F(ZFileManagerTest, LaterMappingFileWinsAndMissingOnesAreReported) {
    Package("data/zdata/tables", {{"shared.lua", "from data"}});
    Package("script/zscript/scripts", {{"shared.lua", "from scripts"}});
    // This package is on disk from the start, but no mapping file names it until the second half
    // of the test, so its copy of shared.lua cannot win before that.
    Package("data/zmap/maps", {{"shared.lua", "from maps"}, {"map1.lua", "m1"}});
    vesk::test::WriteMappingWithPython(DataMapping(), {{"data/zdata/tables", {"shared.lua"}}});
    vesk::test::WriteMappingWithPython(ScriptMapping(),
                                       {{"script/zscript/scripts", {"shared.lua"}}});
    // Opened before Init, because the message about the absent mapping file comes from the load.
    OpenDebugLog();
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("shared"), "from scripts");
    EXPECT_TRUE(m_console.Contains("文件缺失：FillMapping cant find mappingFile:" +
                                   ZMapMapping().string()));

    // Release drops the first load, so the second Init reads all the mapping files again and sees
    // the one written in between.
    ZFileManager::Instance().Release();
    vesk::test::WriteMappingWithPython(ZMapMapping(),
                                       {{"data/zmap/maps", {"shared.lua", "map1.lua"}}});
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("shared"), "from maps");
    EXPECT_EQ(Read("map1"), "m1");
}

TEST_F(ZFileManagerTest, WrongEndMarkerKeepsTheNamesWithOneWarning) {
    Package("data/zdata/tables", {{"t.lua", "table"}});
    // The trailing 0 is the only thing that sets this mapping apart from the usual ones. The names
    // that come before the marker must stay usable.
    vesk::test::WriteMappingWithPython(DataMapping(), {{"data/zdata/tables", {"t.lua"}}}, 0);
    OpenDebugLog();
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("t"), "table");
    std::size_t warnings = 0;
    for (const auto& line : m_console.Lines()) {
        // The comparison adds 0 or 1, so this counts the lines that match the whole text and would
        // show a warning repeated for each name or package.
        warnings += line.text == "FillMapping Error";
    }
    EXPECT_EQ(warnings, 1u);
}

TEST_F(ZFileManagerTest, WritableCopyOfAPackageWinsOverTheShippedOne) {
    Package("script/zscript/scripts", {{"main.lua", "shipped"}});
    // Same pack path and entry name, but below the writable folder. The mapping file exists only
    // in the shipped folder, so it serves both copies.
    Package("script/zscript/scripts", {{"main.lua", "patched"}}, m_writable);
    vesk::test::WriteMappingWithPython(ScriptMapping(), {{"script/zscript/scripts", {"main.lua"}}});
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("main"), "patched");
}

TEST_F(ZFileManagerTest, AfterReleaseNothingIsFoundAndPackagesMayBeReplaced) {
    Package("script/zscript/scripts", {{"main.lua", "old"}});
    vesk::test::WriteMappingWithPython(ScriptMapping(), {{"script/zscript/scripts", {"main.lua"}}});
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("main"), "old");
    ZFileManager::Instance().Release();
    // After Release a read fails; it does not load the mappings again by itself. The package is
    // still on disk at this point, so only the dropped state explains the miss.
    EXPECT_EQ(Read("main"), std::nullopt);
    fs::remove(fs::path(m_shipped) / "script/zscript/scripts.zip");
    // Writes the archive, its index and its signature again at the same path, so the next Init
    // meets a complete package with new content.
    Package("script/zscript/scripts", {{"main.lua", "new"}});
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("main"), "new");
}

// Damaged mapping files: what was read before the damage stays, nothing
// crashes, and hostile package names never become paths.
TEST_F(ZFileManagerTest, DamagedMappingFilesAndHostilePackageNames) {
    Package("data/zdata/tables", {{"t.lua", "table"}});
    fs::create_directories(fs::path(m_writable) / "escape");
    // This package really exists, so a failed read of "e" cannot be put down to a missing zip.
    Package("escape/evil", {{"e.lua", "outside"}}, m_writable);
    // The order is part of the test: a good pack comes first, the two refused names follow, and
    // the last pack is the one that gets cut. Reading "t" then shows that neither a refusal nor
    // the cut discards earlier names.
    vesk::test::WriteMappingWithPython(DataMapping(), {{"data/zdata/tables", {"t.lua"}},
                                                       {"../writable/escape/evil", {"e.lua"}},
                                                       {"/abs/evil", {"f.lua"}},
                                                       {"data/zdata/late", {"late.lua"}}});
    // Cut the file inside the last pack record.
    auto bytes = vesk::test::ReadBytes(DataMapping());
    bytes.resize(bytes.size() - 6);
    vesk::test::WriteBytes(DataMapping(), bytes);
    OpenDebugLog();
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("t"), "table");
    EXPECT_EQ(Read("e"), std::nullopt);
    EXPECT_EQ(Read("f"), std::nullopt);
    EXPECT_FALSE(ZFileManager::Instance().IsExistFile("e"));
    EXPECT_TRUE(
        m_console.Contains("FillMapping refuses the package name \"../writable/escape/evil\""));
    EXPECT_TRUE(m_console.Contains("truncated"));
}

// Something other than a plain file in a mapping file's place is refused
// with its own message (a link to /dev/zero would be read without end); the
// other mapping files still load.
TEST_F(ZFileManagerTest, MappingFileThatIsNoRegularFileIsRefused) {
    Package("script/zscript/scripts", {{"main.lua", "main"}});
    vesk::test::WriteMappingWithPython(ScriptMapping(), {{"script/zscript/scripts", {"main.lua"}}});
    fs::create_directories(DataMapping().parent_path());
    // A folder stands where the third mapping file belongs, in both rounds of the loop.
    fs::create_directories(ZMapMapping());
    // This is a well-formed mapping, so when the link to it is refused, the link itself is the
    // reason and not the content behind it.
    vesk::test::WriteMappingWithPython(fs::path(m_root.path()) / "real.byte",
                                       {{"script/zscript/scripts", {"main.lua"}}});
    for (const char* target : {"/dev/zero", "real.byte"}) {
        // Removes the link and not its target. In the first round nothing is there, which
        // fs::remove reports by returning false without an error.
        fs::remove(DataMapping());
        fs::create_symlink(target[0] == '/' ? fs::path(target) : m_root.path() / target,
                           DataMapping());
        OpenDebugLog();
        ZFileManager::Instance().Init();
        EXPECT_EQ(Read("main"), "main") << target;
        EXPECT_TRUE(
            m_console.Contains("FillMapping refuses the mapping file: " + DataMapping().string()))
            << target;
        EXPECT_TRUE(m_console.Contains("FillMapping refuses the mapping file: " +
                                       ZMapMapping().string() + ": not a regular file"));
        // A refused file is present, so it must not also be reported as missing.
        EXPECT_FALSE(m_console.Contains("文件缺失"));
        ZFileManager::Instance().Release();
    }
}

TEST_F(ZFileManagerTest, HugeCountsInAMappingFileAreRefused) {
    struct Case {
        const char* what;
        std::size_t at;
    };
    Package("data/zdata/tables", {{"t.lua", "table"}});
    vesk::test::WriteMappingWithPython(DataMapping(), {{"data/zdata/tables", {"t.lua"}}});
    // The offsets follow from the layout: two four-byte fields at 0 and 4, the name length at 8,
    // then the 17 characters of "data/zdata/tables" at 9 to 25, which puts the hash count at 26.
    // Another pack name would move that last offset.
    const auto good = vesk::test::ReadBytes(DataMapping());
    // capacity 0, pack count 4, name length byte 8, hash count 26
    for (const Case& c : {Case{"capacity", 0}, Case{"pack count", 4}, Case{"hash count", 26}}) {
        auto bad = good;
        // The fields are little-endian, so the byte at +3 is the highest one. A pack count of 1
        // becomes 0x7F000001, about 2.1 billion. Starting from a fresh copy means only one field
        // is wrong in each round.
        bad[c.at + 3] = 0x7F;
        vesk::test::WriteBytes(DataMapping(), bad);
        ZFileManager::Instance().Init();
        if (std::string(c.what) == "capacity") {
            EXPECT_EQ(Read("t"), "table") << c.what;  // only a sizing hint
        } else {
            EXPECT_EQ(Read("t"), std::nullopt) << c.what;
        }
        ZFileManager::Instance().Release();
    }
}

TEST_F(ZFileManagerTest, SourceModeSearchesTheFourFoldersInOrder) {
    ZFileManager::bIsUseSourceFile = true;
    const fs::path scripts = fs::path(m_appData) / "Scripts/Lua";
    const fs::path binding = scripts / ZFileManager::BINDING_SCRIPT_FOLDER;
    const fs::path data = fs::path(m_shipped) / "data/rdata";
    const fs::path maps = fs::path(m_shipped) / "data/map/lua";
    struct Step {
        fs::path folder;
        const char* text;
    };
    // Added from the last folder to the first, each addition must win.
    const Step steps[] = {
        {maps, "maps"}, {data, "data"}, {binding, "binding"}, {scripts, "scripts"}};
    // Init runs once, before any of the files exist. Each file added later is found without
    // another Init, so source mode looks at the disk on every read.
    ZFileManager::Instance().Init();
    EXPECT_EQ(Read("x/mod"), std::nullopt);
    for (const Step& s : steps) {
        fs::create_directories(s.folder / "x");
        // The temporary stream closes at the end of the statement, so the text is on file before
        // the next line reads it.
        std::ofstream(s.folder / "x/mod.lua") << s.text;
        EXPECT_EQ(Read("x/mod"), s.text);
        EXPECT_EQ(Read("x/mod.lua"), s.text);
    }
    EXPECT_TRUE(ZFileManager::Instance().IsExistFile("x/mod"));
    // Five bytes longer than _SMALL_FILE_LENGTH, so a read that stopped at that length would fail
    // the comparison.
    const std::string big(ZFileManager::_SMALL_FILE_LENGTH + 5, 'q');
    std::ofstream(scripts / "big.lua") << big;
    EXPECT_EQ(Read("big"), big);
    EXPECT_EQ(Read((scripts / "big").string()), big);  // an absolute path is used as it is
}

}  // namespace
}  // namespace Engine::Framework
