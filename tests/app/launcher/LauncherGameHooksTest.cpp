// The launcher's game-module hooks: what each does to the window, the
// installed patches, the hot version and the launch report.
#include "app/launcher/LauncherGameHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/data/PlayerPrefsTool.h"
#include "tests/app/launcher/LauncherFixture.h"

namespace {

class LauncherGameHooksTest : public vesk::test::LauncherFixture {};

TEST_F(LauncherGameHooksTest, StartedRecordsTheModuleAndWhoseCodeRuns) {
    const GameModuleHooks hooks = MakeLauncherGameHooks();
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.7"));
    hooks.started("Game.GameEntry", false);
    EXPECT_EQ(Launcher().launchRecord.gameModule, "Game.GameEntry");
    EXPECT_EQ(Launcher().launchRecord.gameCode, "1.2.7");
    hooks.started("Game.GameEntry", true);
    EXPECT_EQ(Launcher().launchRecord.gameCode, "shipped");
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.0"));
    hooks.started("Game.GameEntry", false);
    EXPECT_EQ(Launcher().launchRecord.gameCode, "shipped");
}

TEST_F(LauncherGameHooksTest, FallBackClearsThePatchesAndResetsTheHotVersion) {
    std::filesystem::create_directories(Root() + "script");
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

TEST_F(LauncherGameHooksTest, FailRecordsWhyAndEndsTheRun) {
    MakeLauncherGameHooks().fail("no signature");
    EXPECT_EQ(Launcher().launchRecord.error, "no signature");
    EXPECT_TRUE(engine().loop().IsQuitRequested());
}

TEST_F(LauncherGameHooksTest, TheGameClosesThePatchWindow) {
    Launcher().OpenPatchWindow(nullptr);
    ASSERT_NE(Launcher().patchWindow, nullptr);
    MakeLauncherGameHooks().closePatchWindow();
    EXPECT_EQ(Launcher().patchWindow, nullptr);
}

}  // namespace
