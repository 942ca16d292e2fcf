// GameVersionManager: first-start decisions, the stored hot version and the
// game information file.
#include "framework/data/GameVersionManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/data/PathTools.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/data/StagedInstall.h"
#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/PreferenceStore.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

using Engine::Framework::GameVersionManager;
using Engine::Framework::PlayerPrefsTool;

// Must be the same key that SaveHotVersion writes, because the tests plant and inspect the stored
// value directly.
constexpr const char* kKey = "tessel_game_version";

// The manager is a single instance that is initialized again and again, so a reference taken once
// shows the state after each later Init. Some tests rely on values left from the Init before.
class GameVersionManagerTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Framework::GlobalTools::bIsOpenDebugLog = true;
        Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    }
    // Stands for one start of the application. The version is set first because Init compares it
    // with the stored one.
    GameVersionManager& Init(const std::string& appVersion) {
        engine().application().version = appVersion;
        GameVersionManager::Instance().Init();
        return GameVersionManager::Instance();
    }
};

// It is a first start when nothing is stored or when the application is newer than the stored
// version: 1.3.1 over 1.3.0 is one, while an equal or older application, such as 1.2.9 over 1.3.0,
// is not.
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
        // Removes what the previous case stored, so that "never stored" really holds.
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
        // The fallback makes both versions equal at 1.4.0, so damage alone does not turn a normal
        // start into a first one.
        EXPECT_FALSE(manager.IsFirstStart()) << damaged;
        EXPECT_TRUE(m_console.Contains("is damaged")) << damaged;
    }
    // A malformed application version leaves AppVersion empty without raising.
    PlayerPrefsTool::DeleteAll();
    // Init catches the format error itself, and the 1.4.0 left from the loop above is cleared
    // rather than kept.
    EXPECT_NO_THROW(Init("1.0.beta"));
    EXPECT_TRUE(GameVersionManager::Instance().AppVersion.IsEmpty());
}

// A first start throws the staged patch away, a normal start installs it, and the staging folder
// is gone in both cases.
TEST_F(GameVersionManagerTest, InitSettlesAStagedInstallBeforeReadingTheGameInformation) {
    const std::filesystem::path archive = std::filesystem::path(m_writable) / "patchs/1.0.2.zip";
    std::filesystem::create_directories(archive.parent_path());
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "normal start");
        GameVersionManager& manager = Init("1.0.0");
        if (firstStart) {
            // Removing the key and saving makes the next Init see no stored version, which is the
            // condition for a first start.
            PlayerPrefsTool::DeleteKey(kKey);
            ASSERT_TRUE(PlayerPrefsTool::Save());
        } else {
            // The stored 1.0.1 is newer than the application's 1.0.0, so the next Init is a normal
            // start.
            ASSERT_TRUE(manager.SaveHotVersion("1.0.1"));
        }
        vesk::test::MakeZipWithPython(
            archive, {{GameVersionManager::GAME_INFO_PATH, R"({"infos":[{"channel":"staged"}]})"}});
        ASSERT_TRUE(Engine::Framework::StagedInstall().Stage(archive.string(), "1.0.2", "").ok());

        Init("1.0.0");
        EXPECT_EQ(manager.HotVersion.StrVersion(), firstStart ? "" : "1.0.2");
        // The channel name exists only inside the archive, so reading it in the same Init shows
        // that the patch was put in place before the game information was loaded. In the other
        // order it would appear one start late.
        EXPECT_EQ(manager.gameInfo.channel, firstStart ? "" : "staged");
        EXPECT_FALSE(std::filesystem::exists(Engine::Framework::PathTools::PatchsStagingPath()));
    }
}

TEST_F(GameVersionManagerTest, AHotVersionThatCannotBeStoredChangesNothing) {
    GameVersionManager& manager = Init("1.0.0");
    ASSERT_TRUE(manager.SaveHotVersion("1.0.5"));
    // A folder where the store writes its temporary file makes the save fail.
    const std::filesystem::path store = rt::PreferenceStore::Default().file();
    const std::filesystem::path blocker = store.string() + ".tmp";
    std::filesystem::create_directory(blocker);
    EXPECT_FALSE(manager.SaveHotVersion("1.0.6"));
    EXPECT_EQ(manager.HotVersion.StrVersion(), "1.0.5");
    // The value in memory has to go back to 1.0.5 along with the manager's field; otherwise the
    // store and the manager would disagree.
    EXPECT_EQ(PlayerPrefsTool::GetString(kKey), "1.0.5");
    std::filesystem::remove(blocker);
    // A later save of the store does not store the refused version either.
    PlayerPrefsTool::SetInt("other", 1);
    ASSERT_TRUE(PlayerPrefsTool::Save());
    // A separate store object reads the file itself, not the values held by the default store.
    EXPECT_EQ(rt::PreferenceStore(store).GetString(kKey), "1.0.5");
}

TEST_F(GameVersionManagerTest, SaveHotVersionStoresOnlyVersions) {
    GameVersionManager& manager = Init("1.0.0");
    ASSERT_TRUE(manager.SaveHotVersion("1.0.5"));
    EXPECT_TRUE(m_console.Contains("SaveHotVersion :1.0.5"));
    EXPECT_EQ(manager.HotVersion.StrVersion(), "1.0.5");
    // Written through at once: a fresh read of the store file sees it.
    EXPECT_EQ(rt::PreferenceStore(rt::PreferenceStore::Default().file()).GetString(kKey), "1.0.5");

    // Each text is refused without touching the field or the stored value. The empty one matters
    // too, since storing it would replace a good version with nothing.
    for (const char* bad : {"1.0.x", "", "1.0", "2.0.0-rc"}) {
        EXPECT_FALSE(manager.SaveHotVersion(bad));
        EXPECT_EQ(manager.HotVersion.StrVersion(), "1.0.5") << bad;
        EXPECT_EQ(PlayerPrefsTool::GetString(kKey), "1.0.5") << bad;
    }
    EXPECT_TRUE(m_console.Contains("refused"));
    // The stored 1.0.5 is still in force and newer than 1.0.0, so the refused texts did not cause
    // a first start.
    EXPECT_FALSE(Init("1.0.0").IsFirstStart());
}

TEST_F(GameVersionManagerTest, GameInfoComesFromTheWritableCopyFirstAndKeepsDefaults) {
    // Only the shipped copy exists at this point, so it is the one used. The unknown member
    // "extra" is ignored.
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
    // The writable copy wins over the shipped one, and of its two list entries the first is taken.
    EXPECT_EQ(manager.gameInfo.channel, "patched");
    EXPECT_EQ(manager.gameInfo.gray_test, 0) << "a member of the wrong type is ignored";

    // An empty list, a missing member or a broken file leave the values as they were.
    for (const char* text : {R"({"infos":[]})", R"({"appversion":"1.0.0"})", "{broken"}) {
        m_root.Write("writable/info/gameinfo.txt", text);
        Init("1.0.0");
        // The file present in the writable folder still decides: a useless one keeps "patched" and
        // does not lead back to the "shipped" copy.
        EXPECT_EQ(manager.gameInfo.channel, "patched") << text;
    }
}

}  // namespace
