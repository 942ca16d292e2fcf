#include "app/launcher/LauncherController.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

#include "app/launcher/LauncherServices.h"
#include "app/launcher/PatchInstallStates.h"
#include "app/launcher/PatchWindow.h"
#include "app/launcher/VersionCheckStates.h"
#include "framework/data/FileUtils.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PathTools.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/data/StagedInstall.h"
#include "framework/net/AsyncFileManager.h"
#include "framework/report/EventReportManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/ui/RectTransform.h"

namespace fs = std::filesystem;
using Engine::Framework::EBiHotUpdateType;
using Engine::Framework::FileUtils;
using Engine::Framework::FiniteState;
using Engine::Framework::GameVersion;
using Engine::Framework::GameVersionManager;
using Engine::Framework::LogUtils;
using Engine::Framework::PathTools;
using Engine::Framework::Net::AsyncFileManager;
using Engine::Framework::Net::E_AsyncFilePriority;

namespace {

// The sub-folders of the unpack folder that only patches fill: asset
// archives, code and its metadata.
constexpr const char* kInstalledPatchFolders[] = {"art", "script", "meta"};

// "mincsversion" as a 32-bit integer; text that is not one reads as 0.
std::int32_t ReadMinCsVersion(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Drops the refused version's patch (and any above it, which would build on
// it) while the server lists nothing newer; once it does, the refusal is
// forgotten and the whole chain is installed again.
void SkipRefusedPatches(std::vector<PatchVersionInfo>& patches) {
    using Engine::Framework::PlayerPrefsTool;
    const std::string refused = PlayerPrefsTool::GetString(LauncherController::REFUSED_VERSION_KEY);
    if (!IsCanonicalVersion(refused)) {
        return;
    }
    const GameVersion refusedVersion(refused);
    const bool newerListed =
        std::any_of(patches.begin(), patches.end(), [&](const PatchVersionInfo& patch) {
            return GameVersion(patch.clientversion).IsBigger(refusedVersion);
        });
    if (newerListed) {
        LogUtils::Log("Launcher: the server lists a version above the refused " + refused +
                      "; installing the chain again");
        PlayerPrefsTool::DeleteKey(LauncherController::REFUSED_VERSION_KEY);
        if (!PlayerPrefsTool::Save()) {
            LogUtils::LogError("Launcher: forgetting the refused version was not saved");
        }
        return;
    }
    std::erase_if(patches, [&](const PatchVersionInfo& patch) {
        if (refusedVersion.IsBigger(GameVersion(patch.clientversion))) {
            return false;
        }
        LogUtils::Log("Launcher: skipping patch " + patch.clientversion +
                      ", its game code did not start");
        return true;
    });
}

}  // namespace

bool LauncherController::RememberRefusedVersion(const std::string& version) {
    using Engine::Framework::PlayerPrefsTool;
    PlayerPrefsTool::SetString(REFUSED_VERSION_KEY, version);
    if (!PlayerPrefsTool::Save()) {
        LogUtils::LogError("Launcher: the refused version " + version + " could not be stored");
        return false;
    }
    return true;
}

std::vector<RepairFileEntry> FindMissingPatchFiles(
    const std::string& root, const std::vector<Engine::Framework::PatchFileList::Entry>& listed,
    const GameVersion& appVersion) {
    Engine::Framework::FolderProbe probe(root);
    const Engine::Framework::StagedInstall staging;
    std::vector<RepairFileEntry> missing;
    for (const auto& line : listed) {
        if (!IsCanonicalVersion(line.version)) {
            LogUtils::LogError("Launcher: patch file list line with a bad version skipped: " +
                               line.relativePath + "|" + line.version);
            continue;
        }
        if (!GameVersion(line.version).IsBigger(appVersion)) {
            continue;  // came with the application package
        }
        if (!Engine::Framework::PatchFileList::IsSafeRelativePath(line.relativePath) ||
            staging.IsStagingName(line.relativePath)) {
            LogUtils::LogError(
                "Launcher: patch file list entry outside the installed files "
                "skipped: " +
                line.relativePath);
            continue;
        }
        const std::optional<std::uint64_t> size = probe.PlainFileSize(line.relativePath);
        if (size && (!line.size || *line.size == *size)) {
            continue;
        }
        missing.push_back(RepairFileEntry{line.relativePath, line.version});
    }
    return missing;
}

// --- LauncherStateMachine ---

std::unique_ptr<FiniteState<LauncherController>> LauncherStateMachine::CreateState(int stateType) {
    switch (stateType) {
        case LauncherStateType::VersionCheck:
            return std::make_unique<VersionCheckState>(content);
        case LauncherStateType::PatchDownload:
            return std::make_unique<PatchDownloadState>(content);
        case LauncherStateType::PatchUnzip:
            return std::make_unique<PatchUnzipState>(content);
        case LauncherStateType::RepairCheck:
            return std::make_unique<RepairCheckState>(content);
        case LauncherStateType::RepairDownload:
            return std::make_unique<RepairDownloadState>(content);
        case LauncherStateType::RepairUnzip:
            return std::make_unique<RepairUnzipState>(content);
        case LauncherStateType::ReadyToEnter:
            return std::make_unique<ReadyToEnterState>(content);
        case LauncherStateType::EnterGame:
            return std::make_unique<EnterGameState>(content);
        case LauncherStateType::UpdateFailed:
            return std::make_unique<UpdateFailedState>(content);
        case LauncherStateType::StoreUpdate:
            return std::make_unique<StoreUpdateState>(content);
        default:
            return CreateDefaultState();
    }
}

std::unique_ptr<FiniteState<LauncherController>> LauncherStateMachine::CreateDefaultState() {
    return std::make_unique<VersionCheckState>(content);
}

// --- LauncherController ---

LauncherController::LauncherController() = default;
LauncherController::~LauncherController() = default;

void LauncherController::SetServices(std::unique_ptr<ILauncherServices> services) {
    m_services = std::move(services);
}

ILauncherServices& LauncherController::Services() {
    if (!m_services) {
        m_services = MakeLauncherServices();
    }
    return *m_services;
}

void LauncherController::StartLauncher() {
    patchesGoneResetDone = false;
    stateMachine = std::make_unique<LauncherStateMachine>(this);
    stateMachine->Reset();
    downloader = std::make_unique<AsyncFileManager>(DOWNLOADER_NAME);
    downloader->InitConfig(0, true, -1, true);
    // Patch archives are checked against their digest before they are
    // unpacked and deleted after; only the unpacked files must survive a
    // power loss, so the archives' bytes are never flushed.
    downloader->SyncFinishedFiles = false;
    // A patch's "capacity" is its archive's size: nothing beyond it is accepted.
    downloader->FileLengthIsCapacity = true;
}

void LauncherController::StopLauncher() {
    ClearRunData();
    stateMachine.reset();
    if (downloader) {
        downloader->Dispose();
        downloader.reset();
    }
}

void LauncherController::TickLauncher() {
    if (!stateMachine) {
        return;
    }
    try {
        stateMachine->Tick(rt::Engine::Get().clock().CurrentDeltaTime());
    } catch (const std::exception& error) {
        // Entry actions and callbacks are guarded in the states; this is a
        // leave step or the machine itself. The launch must still end.
        LogUtils::LogError(std::string("Launcher: state change failed: ") + error.what());
        stateMachine->ChangeState(LauncherStateType::UpdateFailed,
                                  Engine::Framework::Event(Engine::Framework::EventType::Reset));
    }
}

bool LauncherController::IsLauncherDone() const {
    return stateMachine && stateMachine->GetStateType() == LauncherStateType::EnterGame;
}

int LauncherController::GetLauncherState() const {
    return stateMachine ? stateMachine->GetStateType()
                        : Engine::Framework::FiniteStateType::Default;
}

LauncherState* LauncherController::GetCurrentLauncherState() const {
    return stateMachine ? dynamic_cast<LauncherState*>(stateMachine->State()) : nullptr;
}

float LauncherController::GetDownloadProgress() const {
    if (totalBytes <= 0) {
        return 0.0f;
    }
    const std::int64_t loading =
        downloader ? downloader->GetLoadingBytes(E_AsyncFilePriority::Normal) : 0;
    const double progress =
        static_cast<double>(loading + finishedBytes) / static_cast<double>(totalBytes);
    // Resumed bytes and a size the server understated could push it past the end.
    return static_cast<float>(std::clamp(progress, 0.0, 1.0));
}

void LauncherController::ClearRunData() {
    versionInfo.reset();
    patchList.clear();
    repairFiles.clear();
    repairVersionInfo.reset();
    repairPatchList.clear();
    installedAny = false;
    updateLacksSpace = false;
    finishedBytes = 0;
    unzipIndex = 0;
    totalBytes = 0;
}

void LauncherController::OpenPatchWindow(std::function<void()> onOpened) {
    if (patchWindow) {
        if (onOpened) {
            onOpened();
        }
        return;
    }
    rt::World& world = rt::Engine::Get().world();
    rt::GameObject* parent = world.Find(PATCH_WINDOW_PARENT_NAME);
    if (parent == nullptr) {
        parent = &rt::GameObject::Create(PATCH_WINDOW_PARENT_NAME);
        parent->SetDontDestroyOnLoad();
    }
    rt::GameObject* instance = Services().InstantiatePatchWindowTemplate(PATCH_WINDOW_PATH);
    if (instance == nullptr) {
        LogUtils::LogError(std::string("Launcher: the patch window template ") + PATCH_WINDOW_PATH +
                           " did not load; going on without a window");
    } else {
        instance->transform().SetParent(&parent->transform(), false);
        instance->transform().localScale = rt::Vector3::one();
        instance->SetLayer(5);  // the interface layer
        rt::RectTransform* rect = instance->GetComponent<rt::RectTransform>();
        if (rect == nullptr) {
            rect = &instance->AddComponent<rt::RectTransform>();
        }
        rect->StretchOverParent();
        patchWindow = std::make_unique<PatchWindow>();
        patchWindow->SetupWindow(instance, PATCH_WINDOW_PATH);
    }
    if (onOpened) {
        onOpened();
    }
}

void LauncherController::ClosePatchWindow() {
    if (patchWindow) {
        patchWindow->CloseWindow();
        patchWindow.reset();
    }
}

void LauncherController::ReportHotUpdate(EBiHotUpdateType type) {
    const std::string& hot = GameVersionManager::Instance().HotVersion.StrVersion();
    Engine::Framework::BiManager::Instance().SendHotUpdateMsg(hot, static_cast<int>(type));
    Engine::Framework::EventReportManager::Instance().SendHotUpdateReport(hot,
                                                                          static_cast<int>(type));
}

int LauncherController::EvaluateVersion(VersionJson record) {
    versionInfo = std::move(record);
    VersionJson& info = *versionInfo;
    const auto& versions = GameVersionManager::Instance();
    for (const std::string& examined : info.examineversions) {
        if (IsCanonicalVersion(examined) && GameVersion(examined).IsEqual(versions.AppVersion)) {
            LogUtils::Log("Launcher: version " + examined + " is under store review");
            return LauncherStateType::ReadyToEnter;
        }
    }
    if (!info.appstoreurl.empty() && !info.mincsversion.empty()) {
        const std::int32_t minimum = ReadMinCsVersion(info.mincsversion);
        if (minimum > 0 && versions.AppVersion.NumberCs() < minimum) {
            ReportHotUpdate(EBiHotUpdateType::LowVersion);
            return LauncherStateType::StoreUpdate;
        }
    }
    // Applied in ascending order whatever the server's order; one archive per
    // version, so the hot version only ever goes up.
    std::vector<PatchVersionInfo> newer;
    for (PatchVersionInfo& patch : info.patchlist) {
        if (GameVersion(patch.clientversion).IsBigger(versions.HotVersion)) {
            newer.push_back(std::move(patch));
        }
    }
    std::stable_sort(newer.begin(), newer.end(),
                     [](const PatchVersionInfo& a, const PatchVersionInfo& b) {
                         return GameVersion(b.clientversion).IsBigger(GameVersion(a.clientversion));
                     });
    const auto duplicate = std::unique(
        newer.begin(), newer.end(), [](const PatchVersionInfo& a, const PatchVersionInfo& b) {
            if (a.clientversion != b.clientversion) {
                return false;
            }
            LogUtils::LogError("Launcher: duplicate patch " + b.clientversion + " dropped");
            return true;
        });
    newer.erase(duplicate, newer.end());
    SkipRefusedPatches(newer);
    info.patchlist = newer;
    if (newer.empty()) {
        return LauncherStateType::RepairCheck;
    }
    patchList = std::move(newer);
    ReportHotUpdate(EBiHotUpdateType::HotUpdate);
    return LauncherStateType::PatchDownload;
}

int LauncherController::EvaluateRepairVersion(VersionJson record) {
    repairVersionInfo = std::move(record);
    if (repairVersionInfo->patchlist.empty()) {
        return LauncherStateType::EnterGame;
    }
    repairPatchList = repairVersionInfo->patchlist;
    return LauncherStateType::RepairDownload;
}

void LauncherController::ClearInstalledPatches() {
    const std::string root = PathTools::PatchsUnZipPath();
    const std::string listPath = root + PATCH_FILE_LIST_NAME;
    std::error_code ec;
    // Files patches put elsewhere would shadow the new package's own copies.
    if (fs::exists(listPath, ec)) {
        if (const auto text = FileUtils::ReadAllText(listPath)) {
            for (const auto& line : Engine::Framework::PatchFileList::Parse(*text)) {
                const auto target = FileUtils::ResolveInside(root, line.relativePath);
                if (!target) {
                    LogUtils::LogError(
                        "Launcher: patch file list entry outside the data folder "
                        "left alone: " +
                        line.relativePath);
                    continue;
                }
                if (fs::is_regular_file(fs::symlink_status(*target, ec))) {
                    fs::remove(*target, ec);
                }
            }
        }
    }
    for (const char* folder : kInstalledPatchFolders) {
        const fs::path path = fs::path(root) / folder;
        if (fs::exists(path, ec)) {
            fs::remove_all(path, ec);
            if (ec) {
                LogUtils::LogError("Launcher: cannot delete " + path.string() + ": " +
                                   ec.message());
            }
        }
    }
    FileUtils::SafeDelete(listPath);
    Engine::Framework::StagedInstall().Discard();
}
