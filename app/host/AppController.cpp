/*
 * Turns the host's frame and lifecycle calls into a start-up sequence followed by steady pumping
 * of the services and the one current module. PrepareStart arms the sequence, and the next
 * FrameUpdate runs it. A normal start initialises the services at once, while a first start copies
 * the shipped files and initialises them a frame later through a routine. Either way the services
 * step ends by requesting the launcher, which FrameUpdate turns into a module switch. Errors
 * thrown by start-up steps end in the report instead of escaping into the frame loop.
 */
#include "app/host/AppController.h"

#include "base/AtomicFileWriter.h"
#include "base/FileIo.h"

#include <cstdio>
#include <filesystem>
#include <typeinfo>

#include "app/game/CheckListInfo.h"
#include "base/StackTrace.h"
#include "framework/core/ModuleSwitch.h"
#include "framework/data/FileUtils.h"
#include "framework/data/PathTools.h"
#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/WebRequest.h"

using Engine::Framework::GlobalTools;
using Engine::Framework::IModule;
using Engine::Framework::LogUtils;
using Engine::Framework::PathTools;
namespace fs = std::filesystem;

AppController::AppController() : m_services(MakeFrameworkAppServices()) {
    // The modules hand over through the switch; it names the controller
    // afresh each time, so a replaced controller is never reached.
    Engine::Framework::SetModuleSwitch(
        [](std::unique_ptr<Engine::Framework::IModule> module, std::function<void()> onFinish) {
            AppController::Instance().ChangeModule(std::move(module), std::move(onFinish));
        });
}

// Must run before the first FrameUpdate, because the start-up branches on IsFirstStart, which
// depends on the version records loaded here.
void AppController::PrepareStart() {
    m_services->LoadVersionRecords();
    startUpDone = false;
}

void AppController::FrameUpdate() {
    // Catches modules retired since the last late update, for example by a switch made in a focus
    // or pause call, before new module code runs.
    ReleaseRetiredModules();
    const float dt = rt::Time::deltaTime();
    // Exponential average that starts at zero and moves a tenth of the way to each new frame time:
    // with steady 0.020 s frames it reads 0.002, then 0.0038, and climbs towards 0.020.
    smoothedFrameTime += (dt - smoothedFrameTime) * kFrameTimeWeight;
    PollMemory(dt);
    if (!startUpDone) {
        // Set before the call, so a start-up that fails is not tried again on the next frame.
        startUpDone = true;
        RunStartUp();
    }
    // Checked after the start-up on purpose: a normal start has just made this request, so the
    // launcher is initialised and gets its first Update within the same frame.
    if (requestedModule == E_AppModule::Launcher) {
        if (auto launcher = m_services->CreateLauncherModule()) {
            ChangeModule(std::move(launcher), nullptr);
            m_report.launcherStarted = true;
        }
        requestedModule = E_AppModule::None;
    }
    m_services->DispatchDelayMessage();
    m_services->UpdateResourceManager(dt);
    if (currentModule) {
        // The module may call ChangeModule from in here. currentModule then already names its
        // successor, while the old object stays alive in m_retiredModules until its Update has
        // returned.
        currentModule->Update(dt);
    }
    m_services->UpdateBi();
    m_services->UpdateServerNet();
}

void AppController::FrameLateUpdate() {
    if (currentModule) {
        currentModule->LateUpdate(rt::Time::deltaTime());
    }
    // The end of the frame: modules released during it can go now.
    ReleaseRetiredModules();
}

void AppController::FixedStepUpdate() {
    if (currentModule) {
        currentModule->FixedUpdate(rt::Time::deltaTime());
    }
}

void AppController::FocusChanged(bool focus) {
    if (currentModule) {
        currentModule->OnApplicationFocus(focus);
    }
}

void AppController::PauseChanged(bool pause) {
    if (currentModule) {
        currentModule->OnApplicationPause(pause);
    }
}

void AppController::QuitApplication() {
    // A module whose Init has not completed has nothing to release. The object itself stays owned
    // by currentModule.
    if (currentModule && currentModule->Inited()) {
        currentModule->Release();
    }
}

void AppController::ChangeModule(std::unique_ptr<IModule> module,
                                 std::function<void()> onChangeFinishEvent) {
    // A null module leaves the running one in place, and the finish callback is not called.
    if (!module) {
        LogUtils::LogError("AppController.ChangeModule: no module given");
        return;
    }
    if (currentModule) {
        const IModule& running = *currentModule;
        const IModule& next = *module;
        // Compares dynamic types, so two instances of one class count as the same module. The
        // finish callback is dropped along with the new instance, so a caller must not wait for it
        // in this case.
        if (typeid(running) == typeid(next)) {
            return;  // the same module runs already; the new one is dropped uninitialised
        }
        // The old module is released before the new one is initialised, so the two are not active
        // together. Only its destruction is put off, since this call may come from one of its own
        // methods.
        currentModule->Release();
        m_retiredModules.push_back(std::move(currentModule));
    }
    currentModule = std::move(module);
    currentModule->Init(std::move(onChangeFinishEvent));
}

void AppController::ReleaseRetiredModules() {
    m_retiredModules.clear();
}

void AppController::PollMemory(float dt) {
    if (!GlobalTools::bIsDebugMode) {
        return;
    }
    memoryPollTimer += dt;
    if (memoryPollTimer >= kMemoryPollInterval) {
        // Restarts from zero instead of subtracting the interval, so the overshoot is lost: with
        // 0.4 s frames the samples come every 1.2 s.
        memoryPollTimer = 0.0f;
        availableMemory = m_services->GetAvailableMemory();
    }
}

void AppController::RunStartUp() {
    m_report.ran = true;
    GuardStartUp([this] {
        if (m_services->IsFirstStart()) {
            LogUtils::Log(
                "AppController: first start of this version, installing the shipped files");
            m_report.firstStart = true;
            m_services->ClearInstalledPatches();
            // Has to fill checkListFiles before the routine starts, because the copy step runs
            // inside the start call and reads that list.
            LoadCheckList();
            // The routine's steps keep the start-up's error guard: the routine
            // runner would only report an error, and the host must learn of it.
            m_services->StartCopyRoutine([this] { GuardStartUp([this] { CopyCheckListFiles(); }); },
                                         [this] { GuardStartUp([this] { InitServices(); }); });
        } else {
            LogUtils::Log("AppController: normal start, initialising the services");
            InitServices();
        }
    });
}

// Swallows the error after recording it, so the caller carries on: a copy step that throws does
// not stop the service step in the next frame. A later failure overwrites the text of an earlier
// one.
void AppController::GuardStartUp(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        // The log may still be silent here, so the report carries the failure to the host.
        LogUtils::Log(rt::CurrentStackTrace());
        m_report.error = e.what();
    } catch (...) {
        LogUtils::Log(rt::CurrentStackTrace());
        m_report.error = "unknown error";
    }
}

void AppController::LoadCheckList() {
    const std::vector<std::string> sourceFolders{PathTools::EncryptDataStreamingDataPath()};
    checkListFiles.clear();
    for (const std::string& folder : sourceFolders) {
        // Plain concatenation, so the folder path has to bring its own trailing separator.
        const std::string path = folder + kCheckListFileName;
        const std::optional<std::string> text = m_services->SyncLoadText(path);
        if (!text) {
            LogUtils::Log("AppController: check list not found: " + path);
            continue;
        }
        std::string error;
        const std::optional<CheckListInfo> info = CheckListInfo::Parse(*text, error);
        if (!info) {
            LogUtils::Log("AppController: check list unreadable: " + path + ": " + error);
            continue;
        }
        // Lists are appended in folder order and duplicates are kept. A missing or unreadable list
        // adds nothing, which leaves a first start with zero entries and no files to copy.
        checkListFiles.insert(checkListFiles.end(), info->checkList.begin(), info->checkList.end());
    }
    m_report.checkListEntries = static_cast<int>(checkListFiles.size());
}

void AppController::CopyCheckListFiles() {
    const std::string shipped = PathTools::StreamingAssetsPath();
    const std::string writable = PathTools::PersistentDataPath();
    for (const std::string& entry : checkListFiles) {
        // A failed file is skipped and the rest still go ahead: with four entries and one failure
        // the report shows 4 entries and 3 copied.
        if (CopyShippedFile(shipped + entry, writable + entry)) {
            ++m_report.filesCopied;
        }
    }
}

bool AppController::CopyShippedFile(const std::string& source, const std::string& target) {
    try {
        const std::unique_ptr<rt::WebRequest> request = rt::WebRequest::GetAndWait(source);
        if (!request->succeeded()) {
            return false;
        }
        // The parent folder must exist first, since the temporary file is created beside the
        // target.
        EnsureDirectory(fs::path(target).parent_path().string());
        // A copy killed before its rename left its temporary beside the target.
        rt::AtomicFileWriter::RemoveLeftTemporariesOf(target);
        // Written beside the target, synced and renamed over it, so a crash or
        // a full disk never leaves a truncated copy shadowing the shipped file.
        if (!Engine::Framework::FileUtils::WriteFileAtomically(target, request->data())) {
            // Thrown to reach the handler below, which logs it and returns false like any other
            // failure of this file.
            throw std::runtime_error("cannot write " + target);
        }
        return true;
    } catch (const std::exception& e) {
        LogUtils::LogError(e.what());
        return false;
    }
}

void AppController::EnsureDirectory(const std::string& folder) {
    // Turns a failed status into an exception, so CopyShippedFile handles it in the same place as
    // its write errors.
    if (const rt::Status made = rt::CreateFolders(folder); !made.ok()) {
        throw std::runtime_error(made.message());
    }
}

void AppController::ApplyLogSwitch() {
    if (!GlobalTools::bIsOpenDebugLog) {
        rt::Engine::Get().console().SetEnabled(false);
    }
}

// The order is fixed. If a step throws, the lines after it are skipped, so no launcher is
// requested and servicesInitialised stays false.
void AppController::InitServices() {
    ApplyLogSwitch();
    if (m_services->IsFirstStart()) {
        // Remembers the answer for this session before the version is saved. On a first start this
        // comes after the copy step, so a process killed while copying is still treated as a first
        // start at the next launch.
        firstStart = true;
        m_services->SaveHotVersionAsAppVersion();
    }
    m_services->InitPlatform();
    m_services->InitSystemInfo();
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    m_services->SetAesKey();
    m_services->InitBi();
    m_services->InitServerNet();
    requestedModule = E_AppModule::Launcher;
    m_report.servicesInitialised = true;
}
