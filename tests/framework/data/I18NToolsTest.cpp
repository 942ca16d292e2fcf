#include "framework/data/I18NTools.h"

#include <gtest/gtest.h>

#include "framework/data/AESHelper.h"
#include "tests/support/DataTableFiles.h"
#include "tests/support/EngineFixture.h"

namespace {

using Engine::Framework::I18NTools;
using nlohmann::json;

class I18NToolsTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Framework::AESHelper::Instance().SetKey(vesk::test::kTableKey);
        vesk::test::WriteTable(
            m_writable, "IdArray.json",
            json::array({{{"Id", 1}, {"TableType", 113}, {"StartId", 1}, {"EndId", 100}}}));
        vesk::test::WriteTable(m_writable, "Language_1_100.json",
                               json::array({{{"Id", 7}, {"En", R"(Line one\nline two\\n)"}},
                                            {{"Id", 8}, {"En", "开始游戏"}}}));
    }
};

TEST_F(I18NToolsTest, TextByIdWithLineBreaksResolved) {
    EXPECT_EQ(I18NTools::GetStrById(7), "Line one\nline two\\\n");
    EXPECT_EQ(I18NTools::GetStrById(8), "开始游戏");
    EXPECT_EQ(I18NTools::GetStrById(9), "");
    EXPECT_EQ(I18NTools::GetStrById(0), "");
}

TEST_F(I18NToolsTest, EditorOutsidePlayModeGetsNothing) {
    engine().application().platform = rt::RuntimePlatform::LinuxEditor;
    EXPECT_EQ(I18NTools::GetStrById(7), "");
    engine().application().SetPlaying(true);
    EXPECT_EQ(I18NTools::GetStrById(8), "开始游戏");
    engine().application().SetPlaying(false);
}

}  // namespace
