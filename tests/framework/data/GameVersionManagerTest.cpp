// GameVersionManager: first-start decisions, the stored hot version and the
// game information file.
#include "framework/data/GameVersionManager.h"

#include <gtest/gtest.h>

#include "framework/data/PlayerPrefsTool.h"
#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/PreferenceStore.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::GameVersionManager;
using Engine::Framework::PlayerPrefsTool;

constexpr const char* kKey = "tessel_game_version";

class GameVersionManagerTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Framework::GlobalTools::bIsOpenDebugLog = true;
        Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    }
    GameVersionManager& Init(const std::string& appVersion) {
        engine().application().version = appVersion;
        GameVersionManager::Instance().Init();
        return GameVersionManager::Instance();
    }
};

TEST_F(GameVersionManagerTest, FirstStartFollowsTheStoredHotVersion) {
    struct Case {
        const char* app;
        const char* stored;  // nullptr: never stored
        bool firstStart;
    };
    const Case cases[] = {
        {"1.0.0", nullptr, true}, {"9.9.9", nullptr, true},  {"1.2.9", "1.3.0", false},
        {"1.3.1", "1.3.0", true}, {"1.3.0", "1.3.0", false},
    };
    for (const Case& c : cases) {
        PlayerPrefsTool::DeleteAll();
        if (c.stored != nullptr) {
            PlayerPrefsTool::SetString(kKey, c.stored);
        }
        EXPECT_EQ(Init(c.app).IsFirstStart(), c.firstStart)
            << c.app << " over " << (c.stored ? c.stored : "none");
    }
}

TEST_F(GameVersionManagerTest, ADamagedStoredVersionReadsAsTheApplicationVersion) {
    for (const char* damaged : {"1.x.0", "1.2", "1.2.3 ", "garbage"}) {
        m_console.Clear();
        PlayerPrefsTool::SetString(kKey, damaged);
        GameVersionManager& manager = Init("1.4.0");
        EXPECT_EQ(manager.HotVersion.StrVersion(), "1.4.0") << damaged;
        EXPECT_FALSE(manager.IsFirstStart()) << damaged;
        EXPECT_TRUE(m_console.Contains("is damaged")) << damaged;
    }
    // A malformed application version leaves AppVersion empty without raising.
    PlayerPrefsTool::DeleteAll();
    EXPECT_NO_THROW(Init("1.0.beta"));
    EXPECT_TRUE(GameVersionManager::Instance().AppVersion.IsEmpty());
}

TEST_F(GameVersionManagerTest, SaveHotVersionStoresOnlyVersions) {
    GameVersionManager& manager = Init("1.0.0");
    manager.SaveHotVersion("1.0.5");
    EXPECT_TRUE(m_console.Contains("SaveHotVersion :1.0.5"));
    EXPECT_EQ(manager.HotVersion.StrVersion(), "1.0.5");
    // Written through at once: a fresh read of the store file sees it.
    EXPECT_EQ(rt::PreferenceStore(rt::PreferenceStore::Default().file()).GetString(kKey), "1.0.5");

    for (const char* bad : {"1.0.x", "", "1.0", "2.0.0-rc"}) {
        manager.SaveHotVersion(bad);
        EXPECT_EQ(manager.HotVersion.StrVersion(), "1.0.5") << bad;
        EXPECT_EQ(PlayerPrefsTool::GetString(kKey), "1.0.5") << bad;
    }
    EXPECT_TRUE(m_console.Contains("refused"));
    EXPECT_FALSE(Init("1.0.0").IsFirstStart());
}

TEST_F(GameVersionManagerTest, GameInfoComesFromTheWritableCopyFirstAndKeepsDefaults) {
    m_root.Write(
        "shipped/info/gameinfo.txt",
        R"({"infos":[{"channel":"shipped","upgrade":2,"repair_http":"https://r/","extra":1}]})");
    GameVersionManager& manager = Init("1.0.0");
    EXPECT_EQ(manager.gameInfo.channel, "shipped");
    EXPECT_EQ(manager.gameInfo.upgrade, 2);
    EXPECT_EQ(manager.gameInfo.repair_http, "https://r/");
    EXPECT_EQ(manager.gameInfo.gray_test, 0) << "missing members keep their defaults";
    EXPECT_EQ(manager.gameInfo.version_http, "");

    m_root.Write(
        "writable/info/gameinfo.txt",
        R"({"infos":[{"channel":"patched","gray_test":"not a number"},{"channel":"second"}]})");
    Init("1.0.0");
    EXPECT_EQ(manager.gameInfo.channel, "patched");
    EXPECT_EQ(manager.gameInfo.gray_test, 0) << "a member of the wrong type is ignored";

    // An empty list, a missing member or a broken file leave the values as they were.
    for (const char* text : {R"({"infos":[]})", R"({"appversion":"1.0.0"})", "{broken"}) {
        m_root.Write("writable/info/gameinfo.txt", text);
        Init("1.0.0");
        EXPECT_EQ(manager.gameInfo.channel, "patched") << text;
    }
}

}  // namespace
