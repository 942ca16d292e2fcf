/*
 * Exercises a table from names to ints that is filled with Add, sealed with EndFill, written as a
 * binary index and read back. The tests pin the byte layout through file sizes and patched
 * offsets, and check that names sharing a hash stay apart. They also cover the exceptions of the
 * fill and sealed phases. Damaged input takes two paths: Parse throws on the bytes, while Load
 * logs and returns an empty result.
 */
#include "framework/data/HashCodeMappingInt.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/data/PackBinary.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/PackageFiles.h"
#include "tests/support/ZipArchiveMaker.h"

namespace Engine::Framework {
namespace {

using vesk::test::ReadBytes;
using vesk::test::WriteBytes;

class HashCodeMappingIntTest : public vesk::test::EngineFixture {
protected:
    std::filesystem::path File(const char* name) const { return m_root.path() / name; }
};

// Starts from -99, a value no test here stores, so a lookup that fails and leaves v alone cannot
// pass for a match.
int ValueOf(const HashCodeMappingInt& t, std::string_view key) {
    int v = -99;
    EXPECT_TRUE(t.TryGetValue(key, v)) << key;
    return v;
}

TEST_F(HashCodeMappingIntTest, TwoUniqueNamesMakeATwentyFourByteFile) {
    HashCodeMappingInt t;
    t.Add("a.lua", 0);
    t.Add("b.lua", 1);
    t.EndFill();
    ASSERT_TRUE(t.Save(File("two.index").string()));
    // 4 bytes of hash count, two entries of 8 bytes each, and 4 bytes of conflict count, which is
    // written even when no names collide: 4 + 16 + 4 = 24.
    EXPECT_EQ(std::filesystem::file_size(File("two.index")), 24u);
    auto loaded = HashCodeMappingInt::Load(File("two.index").string());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ValueOf(*loaded, "a.lua"), 0);
    EXPECT_EQ(ValueOf(*loaded, "b.lua"), 1);
    EXPECT_EQ(loaded->Count(), 2);
}

// "aa_" and "fa8" have the same hash, so the hash alone cannot choose between 4 and 7; the names
// themselves must go into the file.
TEST_F(HashCodeMappingIntTest, CollidingNamesSurviveSaveAndLoadByName) {
    HashCodeMappingInt t;
    t.Add("aa_", 4);
    t.Add("fa8", 7);
    t.Add("数据/表.lua", 9);
    t.EndFill();
    ASSERT_TRUE(t.Save(File("c.index").string()));
    auto loaded = HashCodeMappingInt::Load(File("c.index").string());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ValueOf(*loaded, "aa_"), 4);
    EXPECT_EQ(ValueOf(*loaded, "fa8"), 7);
    EXPECT_EQ(ValueOf(*loaded, "数据/表.lua"), 9);
    // Only the colliding pair is stored by name: 4 + 8 + 4 + 2 * (12 + 3).
    EXPECT_EQ(std::filesystem::file_size(File("c.index")), 46u);
}

// A round trip cannot show a mistake that Save and Load share; bytes produced elsewhere can.
TEST_F(HashCodeMappingIntTest, ReadsAnIndexWrittenByAnIndependentScript) {
    const std::vector<std::pair<std::string, int>> entries = {
        {"main.lua", 0}, {"ui/panel.lua", 1}, {"aa_", 2}, {"fa8", 3}, {"中文/名字.lua", 4}};
    vesk::test::WriteIndexWithPython(File("py.index"), entries);
    auto loaded = HashCodeMappingInt::Load(File("py.index").string());
    ASSERT_TRUE(loaded);
    for (const auto& [name, pos] : entries) {
        EXPECT_EQ(ValueOf(*loaded, name), pos);
    }
    EXPECT_FALSE(loaded->ContainsKey("absent.lua"));
}

TEST_F(HashCodeMappingIntTest, FillPhaseAndSeal) {
    HashCodeMappingInt t;
    t.Add("x", 1);
    t.Add("x", 2);  // a repeated name keeps the last value
    EXPECT_EQ(t.Get("x"), 2);
    EXPECT_THROW((void)t.Get("y"), std::out_of_range);
    t.EndFill();
    EXPECT_TRUE(t.IsSealed());
    try {
        t.Add("z", 3);
        FAIL() << "Add after EndFill";
    } catch (const std::logic_error& e) {
        // The whole text is compared, leading space included, so the messages of Add and Set are
        // pinned as two different strings.
        EXPECT_STREQ(e.what(), " set after calling EndFill()");
    }
    try {
        t.Set("z", 3);
        FAIL() << "Set after EndFill";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Can't set after calling EndFill()");
    }
}

TEST_F(HashCodeMappingIntTest, MissingFileIsLoggedAndGivesNone) {
    OpenDebugLog();
    EXPECT_FALSE(HashCodeMappingInt::Load(File("none.index").string()));
    EXPECT_TRUE(m_console.Contains("Zip index file not exist:" + File("none.index").string()));
}

// Damaged index files: each refused cleanly, none asks for a huge allocation.
TEST_F(HashCodeMappingIntTest, DamagedFilesAreRefused) {
    HashCodeMappingInt t;
    t.Add("aa_", 1);
    t.Add("fa8", 2);
    t.Add("one.lua", 3);
    t.EndFill();
    // Offsets in these bytes: hash count at 0, the entry for "one.lua" at 4 to 11, conflict count
    // at 12, and the first conflict record from 16, with its name length at 20. The patches below
    // depend on this layout, so changing the three names can shift what they hit.
    const std::vector<std::uint8_t> good = t.Serialize();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The cuts fall before and inside the hash count, right after it, one byte short of the end of
    // the first entry, and one byte short of the whole file.
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{11}, good.size() - 1}) {
        cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + cut)});
    }
    auto patched = [&](std::size_t at, std::uint32_t v) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i) {
            // Writes the low byte first, matching the byte order of the index.
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        return b;
    };
    cases.push_back({"huge hash count", patched(0, 0x7FFFFFFF)});
    cases.push_back({"negative hash count", patched(0, 0xFFFFFFFF)});
    cases.push_back({"huge conflict count", patched(12, 0x10000000)});
    cases.push_back({"huge name length", patched(20, 0x7FFFFFF0)});
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    cases.push_back({"stray bytes", trailing});
    OpenDebugLog();
    for (const Case& c : cases) {
        EXPECT_THROW((void)HashCodeMappingInt::Parse(c.bytes), PackFormatError) << c.what;
        WriteBytes(File("bad.index"), c.bytes);
        EXPECT_FALSE(HashCodeMappingInt::Load(File("bad.index").string())) << c.what;
    }
    EXPECT_TRUE(m_console.Contains("Zip index file damaged: "));
}

}  // namespace
}  // namespace Engine::Framework
