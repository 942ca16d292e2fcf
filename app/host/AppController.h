// AppController: the spine of the application. Driven once per frame and on
// every lifecycle event by the Main entry object, it runs the start-up
// sequence on its first frame, initialises the framework services in their
// fixed order, owns exactly one module at a time and pumps the services that
// need a per-frame call.
//
// Thread rule: main thread only.
// Ownership: the controller owns currentModule from ChangeModule until the
// module is released; a module released while one of its own calls runs (a
// module that switches modules from inside its Update) is destroyed at the end
// of the frame, never in the middle of its call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/AppServices.h"
#include "framework/core/IModule.h"
#include "framework/core/Singleton.h"

enum class E_AppModule : int { None = 0, Launcher = 1, Game = 2 };

// What the start-up sequence did, for the host to report.
struct StartUpReport {
    bool ran = false;
    bool firstStart = false;
    int checkListEntries = 0;
    int filesCopied = 0;
    bool servicesInitialised = false;
    bool launcherStarted = false;
    std::string error;  // empty unless the sequence failed
};

class AppController : public Engine::Framework::Singleton<AppController> {
public:
    static constexpr float kFrameTimeWeight = 0.1f;     // weight of the newest frame time
    static constexpr float kMemoryPollInterval = 1.0f;  // seconds between memory samples
    static constexpr const char* kCheckListFileName = "checklist.json";

    AppController();

    void PrepareStart();
    void FrameUpdate();
    void FrameLateUpdate();
    void FixedStepUpdate();
    void FocusChanged(bool focus);
    void PauseChanged(bool pause);
    void QuitApplication();
    // Switches to `module`, unless the running module has the same concrete type.
    void ChangeModule(std::unique_ptr<Engine::Framework::IModule> module,
                      std::function<void()> onChangeFinishEvent);

    E_AppModule RequestedModule() const { return requestedModule; }
    void SetRequestedModule(E_AppModule module) { requestedModule = module; }
    bool IsFirstStart() const { return firstStart; }
    float GetFps() const { return 1.0f / smoothedFrameTime; }

    Engine::Framework::IModule* CurrentModule() const { return currentModule.get(); }
    float AvailableMemory() const { return availableMemory; }
    const std::vector<std::string>& CheckListFiles() const { return checkListFiles; }
    const StartUpReport& Report() const { return m_report; }

    // Replaces the services (tests); the controller owns them.
    void SetServices(std::unique_ptr<IAppServices> services) { m_services = std::move(services); }

private:
    void RunStartUp();
    // Runs one start-up step; an error is logged as a stack trace and recorded in the report.
    void GuardStartUp(const std::function<void()>& step);
    void LoadCheckList();
    void CopyCheckListFiles();
    bool CopyShippedFile(const std::string& source, const std::string& target);
    static void EnsureDirectory(const std::string& folder);
    void InitServices();
    void ApplyLogSwitch();
    void PollMemory(float dt);
    void ReleaseRetiredModules();

    std::unique_ptr<Engine::Framework::IModule> currentModule;
    // Released modules wait here for the end of the frame.
    std::vector<std::unique_ptr<Engine::Framework::IModule>> m_retiredModules;
    E_AppModule requestedModule = E_AppModule::None;
    bool firstStart = false;
    bool startUpDone = false;
    float smoothedFrameTime = 0.0f;  // seconds
    float memoryPollTimer = 0.0f;    // seconds since the last memory sample
    float availableMemory = 0.0f;    // MB
    std::vector<std::string> checkListFiles;

    std::unique_ptr<IAppServices> m_services;
    StartUpReport m_report;
};
