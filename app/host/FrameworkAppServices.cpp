/*
 * Connects the controller's service interface to the framework's singleton managers, mostly by
 * forwarding one call per operation. The adapter holds no state of its own, so the order of calls
 * is the caller's duty: version records are loaded before anything asks for the first start, and
 * the server manager is initialised before its first update. The parts that do more than forward
 * are the two-step copy coroutine, the saving of the version and the endpoint overrides.
 */
#include <utility>
#include <vector>

#include "app/host/AppServices.h"
#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherModule.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/MessageDispatcher.h"
#include "framework/data/AESHelper.h"
#include "framework/data/FileUtils.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PathTools.h"
#include "framework/platform/CryptoConfig.h"
#include "framework/platform/EndpointOverrides.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/SystemInfoManager.h"
#include "framework/report/BiManager.h"
#include "framework/report/ServerNetManager.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "framework/resource/VeskMain.h"
#include "runtime/Engine.h"
#include "runtime/Routine.h"
#include "runtime/WebRequest.h"

namespace {

// The first-start copy: the first step inside the start call, the second one frame later.
rt::Routine CopyRoutine(std::function<void()> firstStep, std::function<void()> secondStep) {
    // Both functions are by-value parameters, so they live in the coroutine frame and survive the
    // suspension below. References would dangle once StartCopyRoutine had returned. An exception
    // from this step would end the routine before the second step, which is why the controller
    // guards each step itself.
    firstStep();
    // The rest runs from a later routine pass and no longer inside the controller's start-up call.
    co_await rt::NextFrame();
    secondStep();
}

// Services not yet part of this build do nothing at their call site.
class FrameworkAppServices final : public IAppServices {
public:
    void LoadVersionRecords() override { Engine::Framework::GameVersionManager::Instance().Init(); }
    bool IsFirstStart() override {
        return Engine::Framework::GameVersionManager::Instance().IsFirstStart();
    }
    void ClearInstalledPatches() override {
        LauncherController::Instance().ClearInstalledPatches();
    }

    std::optional<std::string> SyncLoadText(const std::string& path) override {
        return Engine::Framework::FileUtils::SyncLoadText(path, true);
    }

    void StartCopyRoutine(std::function<void()> firstStep,
                          std::function<void()> secondStep) override {
        // The manager takes over the routine and has to be stepped each frame, or the second step,
        // which initialises the services on a first start, does not happen.
        Engine::Framework::CoroutineManager::Instance().StartCoroutineSingle(
            CopyRoutine(std::move(firstStep), std::move(secondStep)));
    }

    void SaveHotVersionAsAppVersion() override {
        auto& versions = Engine::Framework::GameVersionManager::Instance();
        // Logged by the manager; an unrecorded first start simply repeats at the next launch.
        (void)versions.SaveHotVersion(versions.AppVersion.StrVersion());
    }
    void InitPlatform() override { Engine::Framework::PlatformManager::Instance().Init(); }
    void InitSystemInfo() override { Engine::Framework::SystemInfoManager::Instance().Init(); }
    void SetAesKey() override {
        Engine::Framework::AESHelper::Instance().SetKey(
            Engine::Framework::BuildConfig::kAesPassphrase);
    }
    void InitBi() override { Engine::Framework::BiManager::Instance().Init(); }
    void InitServerNet() override {
        auto& server = Engine::Framework::Net::ServerNetManager::Instance();
        // Init comes first so that the overrides below have the last word over any address it
        // sets.
        server.Init();
        // A development host may point the game server at its own endpoint.
        if (!Engine::Framework::EndpointOverrides::gameServerBase.empty()) {
            server.SetRemoteServerGameAddress(Engine::Framework::EndpointOverrides::gameServerBase);
        }
        // Independent of the game server override: setting just one of them leaves the other
        // address as Init left it.
        if (!Engine::Framework::EndpointOverrides::versionServerBase.empty()) {
            server.SetRemoteServerVersionAddress(
                Engine::Framework::EndpointOverrides::versionServerBase);
        }
    }
    float GetAvailableMemory() override {
        // A float holds whole numbers exactly up to 16,777,216, far above a realistic count of
        // megabytes.
        return static_cast<float>(
            Engine::Framework::PlatformManager::Instance().GetAvailableMemory());
    }
    std::unique_ptr<Engine::Framework::IModule> CreateLauncherModule() override {
        // Builds a new, uninitialised module on each call. The controller calls Init when it
        // switches to it, or destroys it unused if a launcher is already running.
        return std::make_unique<LauncherModule>();
    }
    void DispatchDelayMessage() override {
        Engine::Framework::MessageDispatcher::Instance().DispatchDelayMessage();
    }
    void UpdateResourceManager(float dt) override {
        // Through the facade's once-per-frame gate, so a VeskMain.Tick from
        // the game code in the same frame does not update it again.
        (void)Engine::Framework::VeskMain::UpdateResourceManagerOncePerFrame(dt);
    }
    void UpdateBi() override { Engine::Framework::BiManager::Instance().Update(); }
    void UpdateServerNet() override {
        // Comes last in the controller's frame, after the module's own Update.
        Engine::Framework::Net::ServerNetManager::Instance().Update();
    }
};

}  // namespace

// The one way to obtain the class, which is local to this translation unit. A second instance
// would drive the same singletons, not a separate set of services.
std::unique_ptr<IAppServices> MakeFrameworkAppServices() {
    return std::make_unique<FrameworkAppServices>();
}
