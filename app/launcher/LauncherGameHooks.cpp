#include "app/launcher/LauncherGameHooks.h"

#include "app/game/PlayerRecordStore.h"
#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherServices.h"
#include "framework/data/DataManager.h"
#include "framework/data/GameVersionManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

using Engine::Framework::GameVersionManager;
using Engine::Framework::LogUtils;

GameModuleHooks MakeLauncherGameHooks() {
    GameModuleHooks hooks;
    hooks.closePatchWindow = [] { LauncherController::Instance().ClosePatchWindow(); };
    // Players upgrading from a build that kept its records in files keep them.
    hooks.migrateLegacyRecords = [] { PlayerRecordStore::Instance().MigrateLegacyRecords(); };
    hooks.startDebugConsole = [] {
        // The desktop's console is the engine log: on even where the log switch silenced it.
        rt::Engine::Get().console().SetEnabled(true);
        LogUtils::Log("Launcher: debug console started (engine log on)");
    };
    hooks.fallBackToShipped = MakeShippedFallBack(
        [] {
            LogUtils::LogError(
                "Launcher: the downloaded game code cannot run; clearing the installed "
                "patches and starting the shipped code");
            const auto& versions = GameVersionManager::Instance();
            if (versions.HotVersion.IsBigger(versions.AppVersion)) {
                // Not fetched again until the server lists a newer version.
                // Logged when it fails; the fall-back itself still goes on.
                (void)LauncherController::RememberRefusedVersion(
                    versions.HotVersion.StrVersion());
            }
            LauncherController::Instance().ClearInstalledPatches();
        },
        [] {
            LauncherController::Instance().Services().ReloadResources();
            // Tables read from the patches must be read again from the shipped files.
            Engine::Framework::Data::DataManager::Instance().Release();
        });
    hooks.fail = [](const std::string& reason) {
        LogUtils::LogError("Launcher: the game could not start: " + reason);
        LauncherController::Instance().launchRecord.error = reason;
        rt::Engine::Get().loop().RequestQuit();
    };
    hooks.started = [](const std::string& typeName, bool afterFallBack,
                       const std::string& codeVersion) {
        auto& record = LauncherController::Instance().launchRecord;
        const auto& versions = GameVersionManager::Instance();
        record.gameModule = typeName;
        // The code names its own version in its signature; the shipped code
        // is signed for the application version.
        const bool shipped =
            afterFallBack || codeVersion.empty() ||
            Engine::Framework::GameVersion(codeVersion).IsEqual(versions.AppVersion);
        record.gameCode = shipped ? "shipped" : codeVersion;
    };
    return hooks;
}
