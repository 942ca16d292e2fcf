// LauncherController: the launcher's singleton. It owns the launcher state
// machine (ten states, LauncherState.h), the download manager for patch
// archives, the version records received from the servers, the progress
// bookkeeping and the patch window.
//
// Lifecycle: StartLauncher creates the machine (entering VersionCheck at
// once) and the downloader; TickLauncher ticks the machine once per frame;
// StopLauncher clears the run data and drops the machine and the downloader
// but keeps the patch window, which the game closes later through
// ClosePatchWindow.
//
// What the launcher reaches beyond the framework services (the resource
// manager's reloads, the window template, the game module) goes through an
// ILauncherServices (LauncherServices.h), replaceable for tests.
//
// Thread rule: main thread only. Worker completions and download events
// reach the states on the main thread.
// Ownership: the controller owns the machine, the downloader, the window and
// the services; GetCurrentLauncherState's result is valid until the next change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/LaunchRecord.h"
#include "app/launcher/LauncherState.h"
#include "app/launcher/VersionJson.h"
#include "framework/core/FiniteStateMachine.h"
#include "framework/core/Singleton.h"
#include "framework/data/GameVersion.h"
#include "framework/data/PatchFileList.h"
#include "framework/report/BiManager.h"

namespace Engine::Framework::Net {
class AsyncFileManager;
}
class PatchWindow;
class ILauncherServices;

// A file missing from the unpacked patch tree.
struct EarlyStagedArchive;

struct RepairFileEntry {
    static constexpr const char* kDefault = "";
    std::string relativePath = kDefault;  // relative to the unpack folder, "/" separators
    std::string fileVersion = kDefault;   // the patch that delivered it, "X.Y.Z"
};

// The listed files of `listed` (the patch file list at `root`) that patches
// above `appVersion` delivered and that are missing: not a regular file
// reached below `root` without a link, or of another size than the list
// records. Each name is checked lexically against the one folder. Lines
// with a bad version or an unsafe name are logged and skipped. Any thread.
std::vector<RepairFileEntry> FindMissingPatchFiles(
    const std::string& root, const std::vector<Engine::Framework::PatchFileList::Entry>& listed,
    const Engine::Framework::GameVersion& appVersion);

// Maps launcher ids to their states; any other id yields a VersionCheckState.
class LauncherStateMachine : public Engine::Framework::FiniteStateMachine<LauncherController> {
public:
    explicit LauncherStateMachine(LauncherController* owner) : FiniteStateMachine(owner) {}

protected:
    std::unique_ptr<Engine::Framework::FiniteState<LauncherController>> CreateState(
        int stateType) override;
    std::unique_ptr<Engine::Framework::FiniteState<LauncherController>> CreateDefaultState()
        override;
};

// What a --answer flag asks of the patch window's dialog buttons.
enum class E_DialogAnswer { None = 0, Confirm = 1, Dismiss = 2 };

class LauncherController : public Engine::Framework::Singleton<LauncherController> {
public:
    static constexpr int VERSION_STATE_NONE = 0;
    static constexpr int VERSION_STATE_UPDATE = 1;
    static constexpr int VERSION_STATE_REFUSED = 2;
    static constexpr const char* PATCH_WINDOW_PATH =
        "Assets/UI/Prefab/package_ui_patch/ui_patch_window.prefab";
    // The scene object the window is attached under (created when missing).
    static constexpr const char* PATCH_WINDOW_PARENT_NAME = "UIRoot";
    static constexpr const char* DOWNLOADER_NAME = "LauncherPatchDownloader";
    // Patch archives are "<clientversion>.zip".
    static constexpr const char* PATCH_ARCHIVE_EXTENSION = ".zip";
    // Applies only to encrypted entries; unencrypted archives ignore it.
    static constexpr const char* PATCH_ZIP_PASSWORD = "tessel_patch";
    // The patch file list at the unpack folder root (PatchFileList.h).
    static constexpr const char* PATCH_FILE_LIST_NAME = Engine::Framework::PatchFileList::FILE_NAME;
    static constexpr const char* APP_ID = "com.lumenfold.tessel";
    static constexpr int PATCH_DOWNLOAD_RETRY_COUNT = 5;
    static constexpr float READY_TO_ENTER_DELAY = 0.2f;  // seconds before EnterGame
    // The patched version whose game code did not start: its patch and any
    // above it are skipped until the server lists a newer version.
    static constexpr const char* REFUSED_VERSION_KEY = "vesk_refused_hot_version";

    LauncherController();
    ~LauncherController() override;

    void StartLauncher();
    void StopLauncher();
    void TickLauncher();
    bool IsLauncherDone() const;
    int GetLauncherState() const;
    // The current state, or nullptr; valid until the next change.
    LauncherState* GetCurrentLauncherState() const;
    // 0 to 1: bytes received plus bytes already present, over the list's total.
    float GetDownloadProgress() const;
    void ClearRunData();
    void OpenPatchWindow(std::function<void()> onOpened);
    void ClosePatchWindow();
    // The next state id for a main version record (stores it and the patch list).
    int EvaluateVersion(VersionJson record);
    // The next state id for a repair version record.
    int EvaluateRepairVersion(VersionJson record);
    // Remembers `version` as refused (REFUSED_VERSION_KEY); false when it
    // could not be stored (logged).
    [[nodiscard]] static bool RememberRefusedVersion(const std::string& version);
    // Deletes what earlier patches unpacked, and a staged install whatever
    // state it reached (first start of a new application version, fall-back).
    void ClearInstalledPatches();

    // Reports a hot-update stage with the hot version to both analytics services.
    static void ReportHotUpdate(Engine::Framework::EBiHotUpdateType type);

    // Replaces the services (tests, or the host's product services).
    void SetServices(std::unique_ptr<ILauncherServices> services);
    ILauncherServices& Services();

    // --- run data (cleared by ClearRunData) ---
    std::unique_ptr<Engine::Framework::Net::AsyncFileManager> downloader;
    std::optional<VersionJson> versionInfo;
    std::vector<PatchVersionInfo> patchList;
    std::vector<RepairFileEntry> repairFiles;
    std::optional<VersionJson> repairVersionInfo;
    std::vector<PatchVersionInfo> repairPatchList;
    bool installedAny = false;
    // The update stopped because the disk cannot hold it (the window says so).
    bool updateLacksSpace = false;
    std::int64_t totalBytes = 0;
    std::int64_t finishedBytes = 0;
    int unzipIndex = 0;
    // The first patch archive, staged on the worker while the others still
    // download (PatchInstallStates.h); null when none was started.
    std::shared_ptr<EarlyStagedArchive> earlyStage;

    // --- kept across ClearRunData ---
    // Run with the state id each time a launcher state is entered.
    std::function<void(int)> onStateChanged;
    std::unique_ptr<LauncherStateMachine> stateMachine;
    std::unique_ptr<PatchWindow> patchWindow;
    // The "patches gone" reset back to VersionCheck runs once per launch.
    bool patchesGoneResetDone = false;
    // What the window's dialog buttons answer by themselves (--answer).
    E_DialogAnswer dialogAnswer = E_DialogAnswer::None;
    // Something can press the dialog's buttons (terminal keys, a window); a
    // host without either sets false, and the store dialog is then passed by.
    bool dialogInput = true;
    // What this process's launches did, for the host's report.
    LaunchRecord launchRecord;

private:
    std::unique_ptr<ILauncherServices> m_services;
};
