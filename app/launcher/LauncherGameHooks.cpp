#include "app/launcher/LauncherGameHooks.h"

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
    hooks.fallBackToShipped = [] {
        auto& launcher = LauncherController::Instance();
        auto& versions = GameVersionManager::Instance();
        LogUtils::LogError(
            "Launcher: the downloaded game code cannot run; clearing the installed "
            "patches and starting the shipped code");
        if (versions.HotVersion.IsBigger(versions.AppVersion)) {
            // Logged when it fails; the fall-back itself still goes on.
            (void)LauncherController::RememberRefusedVersion(versions.HotVersion.StrVersion());
        }
        launcher.ClearInstalledPatches();
        if (!versions.SaveHotVersion(versions.AppVersion.StrVersion())) {
            return false;
        }
        launcher.Services().ReloadResources();
        Engine::Framework::Data::DataManager::Instance().Release();
        return true;
    };
    hooks.fail = [](const std::string& reason) {
        LogUtils::LogError("Launcher: the game could not start: " + reason);
        LauncherController::Instance().launchRecord.error = reason;
        rt::Engine::Get().loop().RequestQuit();
    };
    hooks.started = [](const std::string& typeName, bool afterFallBack) {
        auto& record = LauncherController::Instance().launchRecord;
        const auto& versions = GameVersionManager::Instance();
        record.gameModule = typeName;
        // Code above the package's version came with a patch.
        record.gameCode = !afterFallBack && versions.HotVersion.IsBigger(versions.AppVersion)
                              ? versions.HotVersion.StrVersion()
                              : "shipped";
    };
    return hooks;
}
