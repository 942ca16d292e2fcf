/*
 * Checks the lookup of translated text by id and the filling of numbered placeholders. The fixture
 * sets the table key and writes an id-range table and a language table; GetStrById then finds a
 * text through them, and FormatStrById fills its placeholders as well. FillPlaceholders is also
 * tested alone, without any tables.
 */
#include "framework/data/I18NTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/AESHelper.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/DataTableFiles.h"

namespace {

using Engine::Framework::I18NTools;
using nlohmann::json;

class I18NToolsTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Framework::AESHelper::Instance().SetKey(vesk::test::kTableKey);
        // The range 1 to 100 written here reappears in the name of the language file below, so the
        // two must be changed together.
        vesk::test::WriteTable(
            m_writable, "IdArray.json",
            json::array({{{"Id", 1}, {"TableType", 113}, {"StartId", 1}, {"EndId", 100}}}));
        vesk::test::WriteTable(m_writable, "Language_1_100.json",
                               json::array({{{"Id", 7}, {"En", R"(Line one\nline two\\n)"}},
                                            {{"Id", 8}, {"En", "开始游戏"}}}));
    }
};

TEST_F(I18NToolsTest, TextByIdWithLineBreaksResolved) {
    // The raw text ends in two backslashes and an n. The last backslash and the n become a line
    // break and the first backslash stays.
    EXPECT_EQ(I18NTools::GetStrById(7), "Line one\nline two\\\n");
    EXPECT_EQ(I18NTools::GetStrById(8), "开始游戏");
    EXPECT_EQ(I18NTools::GetStrById(9), "");
    EXPECT_EQ(I18NTools::GetStrById(0), "");
}

// An editor platform gives an empty string even for an id that exists, until the application is
// playing.
TEST_F(I18NToolsTest, EditorOutsidePlayModeGetsNothing) {
    engine().application().platform = rt::RuntimePlatform::LinuxEditor;
    EXPECT_EQ(I18NTools::GetStrById(7), "");
    engine().application().SetPlaying(true);
    EXPECT_EQ(I18NTools::GetStrById(8), "开始游戏");
    engine().application().SetPlaying(false);
}

TEST(I18NToolsFill, PlaceholdersAreFilledAndAnythingMalformedStaysAsWritten) {
    const std::vector<std::string> args = {"a", "b{0}", "c"};
    struct Case {
        const char* pattern;
        const char* filled;
    };
    const std::vector<Case> cases = {
        {"{0}-{1}-{2}", "a-b{0}-c"},  // an argument is never read as a pattern
        {"{2}{2}{0}", "cca"},
        {"{{0}} {{", "{0} {"},
        {"{0,8}|{1:F2}|{2:}", "a|b{0}|c"},
        {"{3} {10}", "{3} {10}"},  // no such argument
        {"{-1} {x} {} { 0}", "{-1} {x} {} { 0}"},
        {"tail {", "tail {"},
        {"tail {1", "tail {1"},
        {"tail {1:", "tail {1:"},
        {"{0:{1}}", "{0:b{0}}"},  // a brace in a format part ends it
        {"}a}", "}a}"},
        {"{0000001}", "{0000001}"},  // more index digits than any table needs
        {"{99999999999999999999}", "{99999999999999999999}"},
        {"", ""},
        {"开始{0}", "开始a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(I18NTools::FillPlaceholders(c.pattern, args), c.filled) << c.pattern;
    }
    EXPECT_EQ(I18NTools::FillPlaceholders("{0}", {}), "{0}");
}

TEST_F(I18NToolsTest, FormatStrByIdFillsTheTableText) {
    // Replaces the language file from SetUp, so id 9 exists here although the first test expects
    // it to be absent.
    vesk::test::WriteTable(m_writable, "Language_1_100.json",
                           json::array({{{"Id", 9}, {"En", R"({0} of {1}\n{2)"}}}));
    const std::vector<std::string> args = {"1", "3"};
    EXPECT_EQ(I18NTools::FormatStrById(9, args), "1 of 3\n{2");
    EXPECT_EQ(I18NTools::FormatStrById(10, args), "");
}

}  // namespace
