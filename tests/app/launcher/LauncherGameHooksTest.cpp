// The launcher's game-module hooks: what each does to the window, the
// installed patches, the hot version and the launch report.
#include "app/launcher/LauncherGameHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/game/PlayerRecordStore.h"
#include "framework/data/AESHelper.h"
#include "framework/data/FileHelper.h"
#include "framework/data/PathTools.h"
#include "framework/platform/GlobalTools.h"
#include "runtime/Engine.h"
#include "framework/data/PlayerPrefsTool.h"
#include "tests/app/launcher/LauncherFixture.h"

namespace {

class LauncherGameHooksTest : public vesk::test::LauncherFixture {};

TEST_F(LauncherGameHooksTest, StartedRecordsTheModuleAndTheVersionOfTheCodeThatRuns) {
    const GameModuleHooks hooks = MakeLauncherGameHooks();
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.7"));
    // The third argument is the version that the code's signature carries. Here it equals the
    // saved hot version, so this call alone does not tell which of the two is reported; the next
    // one passes 1.2.3 while 1.2.7 is still saved.
    hooks.started("Game.GameEntry", false, "1.2.7");
    EXPECT_EQ(Launcher().launchRecord.gameModule, "Game.GameEntry");
    EXPECT_EQ(Launcher().launchRecord.gameCode, "1.2.7");
    // The code's own signature names it, whatever the hot version says.
    hooks.started("Game.GameEntry", false, "1.2.3");
    EXPECT_EQ(Launcher().launchRecord.gameCode, "1.2.3");
    // 1.2.0 is also the version that the fallback in the next test resets to, so code signed with
    // it is reported by the word "shipped" and not by a number.
    hooks.started("Game.GameEntry", false, "1.2.0");
    EXPECT_EQ(Launcher().launchRecord.gameCode, "shipped") << "signed for the application";
    hooks.started("Game.GameEntry", true, "1.2.0");
    EXPECT_EQ(Launcher().launchRecord.gameCode, "shipped");
}

TEST_F(LauncherGameHooksTest, FallBackClearsThePatchesAndResetsTheHotVersion) {
    std::filesystem::create_directories(Root() + "script");
    // The folder has to exist first, because an ofstream creates no directories. Each temporary
    // stream closes at the end of its statement, so both files are complete on disk before the
    // hook runs.
    std::ofstream(Root() + "script/game.lua") << "broken";
    std::ofstream(Root() + LauncherController::PATCH_FILE_LIST_NAME) << "script/game.lua|1.2.7\n";
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.7"));
    EXPECT_TRUE(MakeLauncherGameHooks().fallBackToShipped());
    EXPECT_EQ(Versions().HotVersion.StrVersion(), "1.2.0");
    EXPECT_FALSE(Exists("script"));
    EXPECT_FALSE(Exists(LauncherController::PATCH_FILE_LIST_NAME));
    EXPECT_EQ(m_services->reloads, 1);
    // The broken version is remembered, so it is not fetched again at once.
    EXPECT_EQ(
        Engine::Framework::PlayerPrefsTool::GetString(LauncherController::REFUSED_VERSION_KEY),
        "1.2.7");
}

TEST_F(LauncherGameHooksTest, TheFallBackFailsWhenTheHotVersionDoesNotReset) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.7"));
    // What a store refusing the version leaves: the hot version unchanged.
    engine().application().version = "not a version";
    Versions().Init();
    // The application's version is spoiled before Init, and 1.2.7 is put back as the hot version
    // after it. That leaves a hot version with no valid application version to return to, so the
    // hook has to report false.
    Versions().HotVersion.ResetGameVersion("1.2.7");
    EXPECT_FALSE(MakeLauncherGameHooks().fallBackToShipped());
    EXPECT_EQ(m_services->reloads, 0) << "nothing reloads over a hot version that names patches";
}

TEST_F(LauncherGameHooksTest, LegacyRecordsMigrateBeforeTheGameStarts) {
    // The passphrase is set before the file is written, so that saving and the later migration
    // work with the same one.
    Engine::Framework::AESHelper::Instance().SetKey("hooks test passphrase");
    PlayerRecordStore::Instance();  // registers the record types
    Game::Record::ClassicRecord legacy;
    legacy.maxScore = 500;
    const std::string file = Engine::Framework::PathTools::PersistentDataPath() + "/" +
                             PlayerRecordStore::CLASSIC_RECORD_FILE;
    ASSERT_TRUE(Engine::Framework::FileHelper::Instance().SaveFile(file, legacy));

    const GameModuleHooks hooks = MakeLauncherGameHooks();
    // The assertion stops the test here if the hook is not set, before the call below.
    ASSERT_TRUE(hooks.migrateLegacyRecords);
    hooks.migrateLegacyRecords();
    EXPECT_EQ(PlayerRecordStore::GetRecordJson("classic")["maxScore"], 500);
}

TEST_F(LauncherGameHooksTest, TheDebugConsoleTurnsTheEngineLogOn) {
    // The log is switched off first, so finding it on afterwards is the hook's doing.
    engine().console().SetEnabled(false);
    const GameModuleHooks hooks = MakeLauncherGameHooks();
    ASSERT_TRUE(hooks.startDebugConsole);
    hooks.startDebugConsole();
    EXPECT_TRUE(engine().console().IsEnabled());
    EXPECT_TRUE(m_console.Contains("debug console started"));
}

TEST_F(LauncherGameHooksTest, FailRecordsWhyAndEndsTheRun) {
    MakeLauncherGameHooks().fail("no signature");
    EXPECT_EQ(Launcher().launchRecord.error, "no signature");
    // The hook asks the loop to quit and returns; the request can be read here because the test
    // runs no frame after it.
    EXPECT_TRUE(engine().loop().IsQuitRequested());
}

TEST_F(LauncherGameHooksTest, TheGameClosesThePatchWindow) {
    Launcher().OpenPatchWindow(nullptr);
    // Without this check, the null at the end could also mean that no window had been opened.
    ASSERT_NE(Launcher().patchWindow, nullptr);
    MakeLauncherGameHooks().closePatchWindow();
    EXPECT_EQ(Launcher().patchWindow, nullptr);
}

}  // namespace
