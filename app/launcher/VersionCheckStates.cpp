/*
 * Decides whether the game starts with what is installed, updates first, or repairs patch files
 * missing on disk. A state begins its work on entry and chooses its successor by writing
 * nextState, at once or later from a network reply, a worker scan, a timer or a dialog answer.
 * Callbacks that may come late are wrapped in WhileAlive, so that they do nothing once the state
 * is gone. What has to outlast a single state, such as the launch record, the files to repair and
 * the reset flag, is kept in content. A failed version check and UpdateFailedState both lead to
 * ReadyToEnter, so a failed update does not keep the player out of the game.
 */
#include "app/launcher/VersionCheckStates.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "app/launcher/LauncherController.h"
#include "base/CurlSetup.h"
#include "framework/core/ObjectRef.h"
#include "framework/core/ThreadManager.h"
#include "framework/core/TimeCallBack.h"
#include "framework/data/FileUtils.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PathTools.h"
#include "framework/net/WebRequestManager.h"
#include "framework/platform/EndpointOverrides.h"
#include "framework/platform/GlobalTools.h"
#include "framework/report/SRequestData.h"
#include "framework/report/ServerNetData.h"
#include "framework/report/ServerNetManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/Reachability.h"
#include "runtime/WebRequest.h"

namespace fs = std::filesystem;
using Engine::Framework::Event;
using Engine::Framework::FileUtils;
using Engine::Framework::GameVersion;
using Engine::Framework::GameVersionManager;
using Engine::Framework::GlobalTools;
using Engine::Framework::LogUtils;
using Engine::Framework::ObjectRef;
using Engine::Framework::PathTools;
using Engine::Framework::TimeCallBack;
using namespace Engine::Framework::Net;

namespace {

// The game server the version record names, unless the host set its own.
void ApplyProduct(const ServerInfo& product) {
    auto& server = ServerNetManager::Instance();
    // Empty fields leave the current server settings as they are. The host's own address is tested
    // first, so under an override the record's address is only logged as ignored, whatever its
    // scheme.
    if (!product.url.empty()) {
        if (!Engine::Framework::EndpointOverrides::gameServerBase.empty()) {
            LogUtils::Log("Launcher: game server " + LogUtils::Printable(product.url) +
                          " from the version record ignored: the host set " +
                          Engine::Framework::EndpointOverrides::gameServerBase);
        } else if (!rt::IsHttpsUrl(product.url)) {
            LogUtils::LogError(
                "Launcher: game server address from the version record refused "
                "(not https): " +
                LogUtils::Printable(product.url));
        } else {
            server.SetRemoteServerGameAddress(product.url);
        }
    }
    // Handled apart from the address: the name is taken even when the address above was ignored or
    // refused.
    if (!product.name.empty()) {
        server.SetRemoteServerName(product.name);
    }
}

// A patch fetched over plain http could be swapped on the way; the MD5 beside
// it came over the same untrusted record. The first address that is not
// https, or none.
std::optional<std::string> PlainPatchAddress(const VersionJson& record) {
    // One such address is enough for the callers to turn down the whole record, so the search
    // stops at the first and returns it for the log.
    for (const PatchVersionInfo& patch : record.patchlist) {
        if (!rt::IsHttpsUrl(patch.cdnurl)) {
            return patch.cdnurl;
        }
    }
    return std::nullopt;
}

// How the store dialog is answered when nobody can: the log says how.
constexpr const char* kNoDialogInput =
    "Launcher: the application is below the minimum version, but nothing can answer the store "
    "dialog (no terminal keys, no window, no --answer): playing the installed version; "
    "answer it with --answer confirm (opens the store page) or --answer dismiss";

}  // namespace

// --- VersionCheckState ---

void VersionCheckState::EnterAction(int /*lastStateType*/) {
    // Being offline is recorded as such and not as a failed update. This path goes straight to
    // EnterGame, without the patch window and without the short delay of ReadyToEnterState.
    if (rt::Reachability::Current() == rt::NetworkReachability::NotReachable) {
        LogUtils::Log("Launcher: no network, entering the game with the installed versions");
        content->launchRecord.offline = true;
        nextState = LauncherStateType::EnterGame;
        return;
    }
    // The request is handed over as a callback instead of being sent here, and nextState stays
    // unwritten until the reply is judged.
    content->OpenPatchWindow(WhileAlive<>("version request", [this] { SendVersionRequest(); }));
}

void VersionCheckState::SendVersionRequest() {
    auto envelope = SRequestDataWarp<SRequestBuffCheckVersionData>::GetPooled();
    envelope->buff->AppId = LauncherController::APP_ID;
    // The hot version is the patched one, not the version of the installed application.
    // RepairCheckState relies on this when it resets the hot version and comes back here for a
    // fresh patch chain.
    envelope->buff->CurrVersion = GameVersionManager::Instance().HotVersion.StrVersion();
    envelope->SetBuff();
    const char* path = GlobalTools::bIsGray
                           ? ServerNetManager::SERVER_REQUEST_ADDRESS_CHECK_VERSION_GRAY
                           : ServerNetManager::SERVER_REQUEST_ADDRESS_CHECK_VERSION;
    // Has to be logged before the send below, which moves the envelope away.
    LogUtils::Log(std::string("Launcher: checking the version (") + path + ", hot version " +
                  envelope->buff->CurrVersion + ")");
    // The -451 reply answers twice, the second time long after this state
    // is gone: the guard makes that answer touch nothing.
    ServerNetManager::Instance().SendRequestVersion(
        path, std::move(envelope),
        WhileAlive<bool, const CommonResponse*>(
            "version reply", [this](bool success, const CommonResponse* response) {
                OnVersionReply(success, response);
            }));
}

// Its own failure exits go directly to ReadyToEnter and bypass UpdateFailedState, so each must
// note its reason in the launch record itself. A new exit of this kind has to do the same.
void VersionCheckState::OnVersionReply(bool success, const CommonResponse* response) {
    if (!success || response == nullptr) {
        LogUtils::LogError(
            "Launcher: version request failed, entering the game with the installed "
            "versions");
        content->launchRecord.NoteUpdateFailed("the version check had no answer");
        nextState = LauncherStateType::ReadyToEnter;
        return;
    }
    auto record = ParseVersionJson(response->BBuff);
    if (!record) {
        LogUtils::LogError(
            "Launcher: the version reply holds no version record, entering the game "
            "with the installed versions");
        content->launchRecord.NoteUpdateFailed("the version reply holds no version record");
        nextState = LauncherStateType::ReadyToEnter;
        return;
    }
    // Whatever state the server sent is overwritten here, in contrast to the repair reply, where
    // that field selects the path.
    record->state = LauncherController::VERSION_STATE_UPDATE;
    // Applied before the patch addresses are judged, so the game server settings take effect even
    // if the record is refused just below.
    if (record->product) {
        ApplyProduct(*record->product);
    }
    if (const auto plain = PlainPatchAddress(*record)) {
        LogUtils::LogError("Launcher: patch address from the version record refused (not https): " +
                           *plain + "; entering the game with the installed versions");
        content->launchRecord.NoteUpdateFailed("patch address not https: " + *plain);
        nextState = LauncherStateType::ReadyToEnter;
        return;
    }
    // The record is moved from here on and must not be read again in this method.
    nextState = content->EvaluateVersion(std::move(*record));
}

// --- RepairCheckState ---

void RepairCheckState::EnterAction(int /*lastStateType*/) {
    // Three situations are told apart. If a patch file list exists, the files it names are
    // checked. If there is no list but the hot version differs from the application's, the
    // unpacked patches are gone and the chain starts over. If there is no list and both versions
    // are equal, no patch is expected and the game can start.
    auto& versions = GameVersionManager::Instance();
    const std::string root = PathTools::PatchsUnZipPath();
    const std::string listPath = root + LauncherController::PATCH_FILE_LIST_NAME;
    std::error_code ec;
    if (fs::exists(listPath, ec)) {
        const auto text = FileUtils::ReadAllText(listPath);
        // An unreadable list must not pass for an empty one, which would report that nothing is
        // missing.
        if (!text) {
            FailUpdate("the patch file list cannot be read: " + listPath);
            return;
        }
        auto listed = Engine::Framework::PatchFileList::Parse(*text);
        // 999 listed files are scanned right here, 1000 go to the worker. Both ways end in
        // OnScanned.
        if (listed.size() < kScanOnWorkerFrom) {
            OnScanned(FindMissingPatchFiles(root, listed, versions.AppVersion));
            return;
        }
        // A long list would hold the frame: the scan runs on the worker.
        auto missing = std::make_shared<std::vector<RepairFileEntry>>();
        // The vector is shared by the worker, which fills it, and this callback, which reads it
        // afterwards. Shared ownership keeps it valid for the worker even if the state is gone by
        // then.
        auto scanned = WhileAlive<>("repair scan", [this, missing] { OnScanned(*missing); });
        // The worker gets its own copies of the path and version and takes over the parsed list.
        // It captures neither this state nor the version manager, which belong to the main thread.
        // The result travels through the shared vector; the returned ObjectRef is empty.
        Engine::Framework::ThreadManager::Instance().AsyncCallBack(
            [root, listed = std::move(listed), appVersion = versions.AppVersion,
             missing](const Engine::Framework::ThreadManager::ObjectArray&) {
                *missing = FindMissingPatchFiles(root, listed, appVersion);
                return ObjectRef();
            },
            [scanned](const Engine::Framework::ThreadManager::ObjectArray&) {
                scanned();
                return ObjectRef();
            },
            {});
        // nextState is still unwritten here; OnScanned settles it.
        return;
    }
    if (!versions.AppVersion.IsEqual(versions.HotVersion)) {
        // Breaks an endless round: reset, version check, download, unpack, and back here with the
        // patches still missing. The flag is in content because the round passes through other
        // states. It is set before the save, so a second attempt is refused even if the first one
        // failed.
        if (content->patchesGoneResetDone) {
            FailUpdate(
                "the unpacked patches are still missing after a fresh patch chain; giving up "
                "for this launch");
            return;
        }
        content->patchesGoneResetDone = true;
        LogUtils::Log("Launcher: the unpacked patches are gone, resetting the hot version " +
                      versions.HotVersion.StrVersion() + " to " + versions.AppVersion.StrVersion());
        // With application 1.2.0 and hot version 1.2.7 the hot version goes back to 1.2.0. This
        // must precede the new version check, whose request carries the hot version.
        if (!versions.SaveHotVersion(versions.AppVersion.StrVersion())) {
            // No reason is noted here, so UpdateFailedState names the step from the state it was
            // entered from: "the repair check failed".
            nextState = LauncherStateType::UpdateFailed;
            return;
        }
        content->ClearRunData();
        nextState = LauncherStateType::VersionCheck;
        return;
    }
    nextState = LauncherStateType::ReadyToEnter;
}

void RepairCheckState::OnScanned(std::vector<RepairFileEntry> missing) {
    if (missing.empty()) {
        nextState = LauncherStateType::ReadyToEnter;
        return;
    }
    // Collects distinct versions for the log line: three missing files of 1.2.1, 1.2.1 and 1.2.3
    // count as 3 files of 2 versions.
    std::set<std::string> missingVersions;
    for (const RepairFileEntry& entry : missing) {
        missingVersions.insert(entry.fileVersion);
    }
    LogUtils::Log("Launcher: " + std::to_string(missing.size()) + " patch files of " +
                  std::to_string(missingVersions.size()) +
                  " versions are missing, asking for repairs");
    // Moved only after the loop and the log line have read the list, and before the request, so
    // the list is in place when the reply is evaluated.
    content->repairFiles = std::move(missing);
    WebRequestManager::Instance().Get(
        GameVersionManager::Instance().gameInfo.repair_http,
        WhileAlive<rt::WebRequest&>("repair reply",
                                    [this](rt::WebRequest& request) { OnRepairReply(request); }),
        false);
}

// A transport error is tested first, since the text is only worth parsing without one. Every
// outcome either writes nextState or calls FailUpdate, so the state cannot be left waiting.
void RepairCheckState::OnRepairReply(rt::WebRequest& request) {
    if (!request.error().empty()) {
        FailUpdate("repair request failed: " + request.error());
        return;
    }
    auto record = ParseVersionJson(request.text());
    if (!record) {
        FailUpdate("the repair reply is not a version record");
        return;
    }
    switch (record->state) {
        // Nothing is offered for the missing files, and the game starts without them; this does
        // not count as a failure.
        case LauncherController::VERSION_STATE_NONE:
            nextState = LauncherStateType::ReadyToEnter;
            break;
        case LauncherController::VERSION_STATE_REFUSED:
            FailUpdate("the repair was refused");
            break;
        case LauncherController::VERSION_STATE_UPDATE:
            // The same rule as for the version reply, but a refusal here goes through FailUpdate.
            if (const auto plain = PlainPatchAddress(*record)) {
                FailUpdate("repair patch address refused (not https): " + *plain);
                break;
            }
            nextState = content->EvaluateRepairVersion(std::move(*record));
            break;
        // Also catches the -1 that ParseVersionJson stores for a state outside the int range.
        default:
            FailUpdate("repair record with unknown state " + std::to_string(record->state));
            break;
    }
}

// --- ReadyToEnterState ---

void ReadyToEnterState::EnterAction(int /*lastStateType*/) {
    // Clears a timer left from an earlier entry, so that only one runs for this object.
    TimeCallBack::StopAllSelf(ObjectRef(this));
    TimeCallBack::BeginForNormalCallBack(
        ObjectRef(this), LauncherController::READY_TO_ENTER_DELAY,
        WhileAlive<const ObjectRef&>(
            "ready timer", [this](const ObjectRef&) { nextState = LauncherStateType::EnterGame; }),
        TimeCallBack::E_Style_Once);
}

void ReadyToEnterState::OnLeave(const Event& e, int nextStateType) {
    LauncherState::OnLeave(e, nextStateType);
    // If the state is left before the delay is over, the pending timer must not write nextState
    // afterwards.
    TimeCallBack::StopAllSelf(ObjectRef(this));
}

// --- UpdateFailedState ---

void UpdateFailedState::OnEnter(const Event& e, int lastStateType) {
    nextState = LauncherStateType::ReadyToEnter;
    // A step that logged its own reason has noted it; otherwise the step names it.
    content->launchRecord.NoteUpdateFailed(FailedStepName(lastStateType));
    LauncherState::OnEnter(e, lastStateType);
}

// Takes the type of the state that was left, not of this one. A type without its own text still
// shows up by number, for example "state 7 failed".
std::string UpdateFailedState::FailedStepName(int stateType) {
    switch (stateType) {
        case LauncherStateType::VersionCheck:
            return "the version check failed";
        case LauncherStateType::PatchDownload:
            return "the patch download failed";
        case LauncherStateType::PatchUnzip:
            return "a patch did not install";
        case LauncherStateType::RepairCheck:
            return "the repair check failed";
        case LauncherStateType::RepairDownload:
            return "the repair download failed";
        case LauncherStateType::RepairUnzip:
            return "a repair did not install";
        default:
            return "state " + std::to_string(stateType) + " failed";
    }
}

// --- StoreUpdateState ---

void StoreUpdateState::EnterAction(int /*lastStateType*/) {
    if (!content->patchWindow) {
        // Nobody could answer the dialog: waiting would never end.
        LogUtils::LogError(
            "Launcher: the application is below the minimum version, but there is "
            "no window for the store dialog; entering the game");
        nextState = LauncherStateType::ReadyToEnter;
        return;
    }
    // Set before the test for input, so the record also says so when the dialog is dismissed at
    // once below.
    content->launchRecord.storeShown = true;
    // A scripted answer counts as much as live input. With either one the state stays, nextState
    // unwritten, until ConfirmAction or DismissAction is called.
    if (!content->dialogInput && content->dialogAnswer == E_DialogAnswer::None) {
        LogUtils::Log(kNoDialogInput);
        DismissAction();
        return;
    }
    LogUtils::Log(
        "Launcher: the application is below the minimum version, offering the store page");
}

void StoreUpdateState::ConfirmAction() {
    // storeOpened is set after the call, so an exception from opening the page leaves it unset.
    Guarded("store page", [this] {
        GlobalTools::OpenAppStore();
        content->launchRecord.storeOpened = true;
    });
}

void StoreUpdateState::DismissAction() {
    nextState = LauncherStateType::ReadyToEnter;
}
