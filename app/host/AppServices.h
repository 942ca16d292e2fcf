// AppServices: the framework services the application controller starts and
// pumps, one operation per call site, in the order the controller calls them.
// FrameworkAppServices is the product implementation; tests substitute a
// double to drive the start-up sequence.
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/IModule.h"

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // PrepareStart
    virtual void LoadVersionRecords() = 0;  // GameVersionManager.Init
    // RunStartUp and InitServices
    virtual bool IsFirstStart() = 0;           // GameVersionManager.IsFirstStart
    virtual void ClearInstalledPatches() = 0;  // LauncherController.ClearInstalledPatches
    // The whole file as text, or nullopt when nothing could be read.
    virtual std::optional<std::string> SyncLoadText(
        const std::string& path) = 0;  // FileUtils.SyncLoadText
    // Starts a frame-stepped routine on CoroutineManager: firstStep now,
    // secondStep at the next frame's routine pass.
    virtual void StartCopyRoutine(std::function<void()> firstStep,
                                  std::function<void()> secondStep) = 0;
    virtual void SaveHotVersionAsAppVersion() = 0;  // GameVersionManager.SaveHotVersion(AppVersion)
    virtual void InitPlatform() = 0;                // PlatformManager.Init
    virtual void InitSystemInfo() = 0;              // SystemInfoManager.Init
    virtual void SetAesKey() = 0;                   // AESHelper._AESkey
    virtual void InitBi() = 0;                      // BiManager.Init
    virtual void InitServerNet() = 0;               // ServerNetManager.Init
    // FrameUpdate
    virtual float GetAvailableMemory() = 0;  // PlatformManager.GetAvailableMemory, MB
    // A new launcher module, or nullptr where this build has none.
    virtual std::unique_ptr<Engine::Framework::IModule> CreateLauncherModule() = 0;
    virtual void DispatchDelayMessage() = 0;           // MessageDispatcher
    virtual void UpdateResourceManager(float dt) = 0;  // ResourceManager update
    virtual void UpdateBi() = 0;                       // BiManager.Update
    virtual void UpdateServerNet() = 0;                // ServerNetManager.Update
};

// The framework's services as this build has them.
std::unique_ptr<IAppServices> MakeFrameworkAppServices();
