/*
 * Downloads patch archives, checks their MD5, unpacks them on a worker and moves the files into
 * place, for new patches and for repairs. ArchiveDownloadState and ArchiveUnzipState hold the
 * shared flow; the derived states supply the list and the steps that differ. The states hand over
 * through content: earlyStage carries an unpack begun during the downloads, unzipIndex walks the
 * list, and installedAny tells EnterGameState whether to reload. Worker jobs capture what they
 * need by value, and those with a result report it through WhileAlive, so a state may go away
 * while its job runs.
 */
#include "app/launcher/PatchInstallStates.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherServices.h"
#include "framework/core/ObjectRef.h"
#include "framework/core/ThreadManager.h"
#include "framework/data/DataManager.h"
#include "framework/data/FileUtils.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PathTools.h"
#include "framework/data/StagedInstall.h"
#include "framework/data/ZipTools.h"
#include "framework/net/AsyncFileHelper.h"
#include "framework/net/AsyncFileManager.h"
#include "framework/report/BiManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/DiskSpace.h"
#include "runtime/TestStopPoint.h"

namespace fs = std::filesystem;
using Engine::Framework::EBiHotUpdateType;
using Engine::Framework::Event;
using Engine::Framework::FileUtils;
using Engine::Framework::GameVersion;
using Engine::Framework::GameVersionManager;
using Engine::Framework::LogUtils;
using Engine::Framework::ObjectRef;
using Engine::Framework::PathTools;
using Engine::Framework::StagedInstall;
using Engine::Framework::ThreadManager;
using Engine::Framework::ZipTools;
using Engine::Framework::Data::DataManager;
using Engine::Framework::Net::AsyncFileHelper;
using Engine::Framework::Net::E_AsyncFilePriority;
using Engine::Framework::Net::E_AsyncFileResult;

namespace {

// Digests are compared as text, so both sides pass through here first. The unsigned char parameter
// matters: std::tolower is undefined for negative char values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns a path that cannot be examined into false instead of an
    // exception.
    return fs::is_regular_file(path, ec);
}

// Where the archive of `patch` lies in `folder`.
std::string ArchiveIn(const std::string& folder, const PatchVersionInfo& patch) {
    return folder + patch.clientversion + LauncherController::PATCH_ARCHIVE_EXTENSION;
}

// True for success; a failure is logged.
bool LoggedOk(const rt::Status& status) {
    return LogUtils::LogIfFailed(status, "Launcher");
}

// The archive's MD5, or the default string when there is no file.
std::string DiskMd5(const std::string& path) {
    return IsFile(path) ? Lower(AsyncFileHelper::GetFileMD5Str(path)) : std::string();
}

// Runs `work` with what it raises logged and counted as false.
bool RunLogged(const std::function<bool()>& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        LogUtils::LogError(std::string("Launcher: unpacking raised: ") + error.what());
    } catch (...) {
        LogUtils::LogError("Launcher: unpacking raised");
    }
    return false;
}

// Queues `work` on the ThreadManager worker, with nothing to report back.
void QueueOnWorker(std::function<bool()> work) {
    // The second callback has nothing to deliver: a job whose outcome matters, such as the early
    // staging, writes it to a shared object instead.
    ThreadManager::Instance().AsyncCallBack(
        [work = std::move(work)](const ThreadManager::ObjectArray&) {
            (void)RunLogged(work);
            return ObjectRef();
        },
        [](const ThreadManager::ObjectArray&) { return ObjectRef(); }, {});
}

}  // namespace

// --- ArchiveDownloadState ---

void ArchiveDownloadState::EnterAction(int /*lastStateType*/) {
    auto& downloader = *content->downloader;
    // A second pass (the patches-gone loop, a repair after an install) would
    // otherwise be refused: the downloader remembers every url it loaded.
    downloader.Clear();
    downloader.OnLoadFileFinish =
        WhileAlive<E_AsyncFileResult, const std::string&, const std::string&, const std::any&>(
            "download result", [this](E_AsyncFileResult result, const std::string& url,
                                      const std::string& path, const std::any&) {
                // A success that arrives after the state has failed matches neither branch and is
                // dropped.
                if (result == E_AsyncFileResult::Success && !Failed()) {
                    // The event names only url and path, so the patch is looked up again by url.
                    // The loop passes a reference into Archives(), which OnArchiveReady needs for
                    // its address comparison.
                    for (const PatchVersionInfo& patch : Archives()) {
                        if (patch.cdnurl == url &&
                            content->downloader->IsVerifiedDownload(path, Lower(patch.md5))) {
                            OnArchiveReady(patch, path);
                        }
                    }
                    return;
                }
                // The first failure decides; a stopped queue reports every
                // other file as interrupted.
                if (result != E_AsyncFileResult::Success &&
                    nextState != LauncherStateType::UpdateFailed) {
                    // Recorded apart from the failure text, so a full disk can be told from other
                    // download failures.
                    content->updateLacksSpace = content->downloader->LastFailureOf(url) ==
                                                Engine::Framework::Net::E_AsyncFailureKind::NoSpace;
                    Fail(std::string("download failed (") +
                         Engine::Framework::Net::ToString(result) + "): " + url + ": " +
                         content->downloader->LastErrorOf(url));
                }
            });
    downloader.OnAllFileLoaded = WhileAlive<>("downloads done", [this] { CheckArchives(); });

    m_totalBytes = 0;
    m_presentBytes = 0;
    const auto& archives = Archives();
    if (archives.empty()) {
        content->totalBytes = 0;
        nextState = NextWhenEmpty();
        return;
    }
    for (const PatchVersionInfo& patch : archives) {
        // Each capacity is parsed here before anything is queued. QueueDownloads and HasRoomFor
        // dereference ParseCapacity without a test and rely on this loop having passed.
        const auto capacity = ParseCapacity(patch.capacity);
        if (!capacity) {
            Fail("patch " + patch.clientversion + " has a capacity that is not a byte count: \"" +
                 patch.capacity + "\"");
            return;
        }
        // Compares with the room left below the maximum, because adding first could overflow a
        // signed integer. With 10 left, a capacity of 10 passes and 11 fails.
        if (*capacity > std::numeric_limits<std::int64_t>::max() - m_totalBytes) {
            Fail("the patch sizes add up beyond any disk");
            return;
        }
        m_totalBytes += *capacity;
    }
    content->totalBytes = m_totalBytes;
    // A list whose sizes add up to 0 is treated like an empty one: nothing is hashed or queued.
    if (m_totalBytes <= 0) {
        nextState = NextWhenEmpty();
        return;
    }
    QueueDownloads();
}

void ArchiveDownloadState::QueueDownloads() {
    auto& downloader = *content->downloader;
    // Holds pointers into the list behind Archives(), which are compared by address further down,
    // so that list must not change or be copied during this method.
    std::vector<const PatchVersionInfo*> missing;
    for (const PatchVersionInfo& patch : Archives()) {
        const std::string path = ArchivePath(patch);
        // A partial or altered file has another digest and therefore counts as missing, just like
        // an absent one.
        if (DiskMd5(path) == Lower(patch.md5)) {
            m_presentBytes += *ParseCapacity(patch.capacity);  // complete from an earlier launch
        } else {
            missing.push_back(&patch);
        }
    }
    // Asked before the first file is queued. HasRoomFor has already set the failed state, so
    // returning is enough.
    if (!HasRoomFor(missing)) {
        return;
    }
    for (const PatchVersionInfo* patch : missing) {
        const std::string path = ArchivePath(*patch);
        // A refused file does not fail the state here. CheckArchives later finds the archive
        // absent or with the wrong digest and fails it then.
        if (!downloader.AddNormalFile(patch->cdnurl, path, Lower(patch->md5),
                                      *ParseCapacity(patch->capacity),
                                      LauncherController::PATCH_DOWNLOAD_RETRY_COUNT)) {
            LogUtils::LogError("Launcher: the download of patch " + patch->clientversion +
                               " could not be queued");
        }
    }
    // Progress starts from what is already on disk: sizes 100, 200 and 300 with the second present
    // give finishedBytes 200 of totalBytes 600, and the log line names 400 bytes.
    content->finishedBytes = m_presentBytes;
    // With nothing queued StartLoad is not called, so the check that otherwise waits for
    // OnAllFileLoaded runs directly.
    if (downloader.GetTotalCount(E_AsyncFilePriority::Normal) <= 0) {
        CheckArchives();
    } else {
        // Archives found on disk get no download event, so they are announced here. This comes
        // before StartLoad, so the first one can already unpack while the rest load.
        for (const PatchVersionInfo& patch : Archives()) {
            if (std::find(missing.begin(), missing.end(), &patch) == missing.end()) {
                OnArchiveReady(patch, ArchivePath(patch));  // hashed just above
            }
        }
        LogUtils::Log("Launcher: downloading " +
                      std::to_string(downloader.GetTotalCount(E_AsyncFilePriority::Normal)) +
                      " archives, " + std::to_string(m_totalBytes - m_presentBytes) + " bytes");
        downloader.StartLoad();
    }
}

bool ArchiveDownloadState::HasRoomFor(const std::vector<const PatchVersionInfo*>& missing) {
    // Each archive is on disk while it unpacks; its files take at least its
    // size again (the unpack's own check counts them in whole blocks once the
    // archive's directory can be read).
    rt::DiskSpaceNeed need;
    // Every archive counts once for its unpacked files, and a missing one once more for the
    // archive itself. Sizes 100 and 200 with only the second missing pass 100 + 200 + 200 = 500
    // bytes to the helper.
    for (const PatchVersionInfo& patch : Archives()) {
        need.AddFile(static_cast<std::uint64_t>(*ParseCapacity(patch.capacity)));
    }
    for (const PatchVersionInfo* patch : missing) {
        need.AddFile(static_cast<std::uint64_t>(*ParseCapacity(patch->capacity)));
    }
    // The first archive's parent folder stands for the disk to check. front() on an empty list is
    // undefined, hence the test.
    const fs::path folder =
        Archives().empty() ? fs::path() : fs::path(ArchivePath(Archives().front())).parent_path();
    if (const rt::Status room = need.CheckRoomAt(folder); !room.ok()) {
        content->updateLacksSpace = true;
        Fail("not enough disk space for the update: " + room.message());
        return false;
    }
    return true;
}

void ArchiveDownloadState::CheckArchives() {
    // The downloads-done callback can also come after a failure; without this return
    // NextWhenComplete could overwrite UpdateFailed.
    if (nextState == LauncherStateType::UpdateFailed) {
        return;
    }
    for (const PatchVersionInfo& patch : Archives()) {
        const std::string path = ArchivePath(patch);
        if (!IsFile(path)) {
            Fail("archive missing after the downloads: " + path);
            return;
        }
        // A download was hashed as it landed: while the file is still the one
        // hashed, that digest holds. Anything else (found from before, or
        // replaced or touched since) is hashed again right before it is used.
        if (!content->downloader->IsVerifiedDownload(path, Lower(patch.md5)) &&
            DiskMd5(path) != Lower(patch.md5)) {
            Fail("archive changed on disk since it was checked: " + path);
            return;
        }
    }
    nextState = NextWhenComplete();
}

// Sets only the wanted state, which takes effect at the next tick. The caller keeps running after
// this call and has to return by itself.
void ArchiveDownloadState::Fail(const std::string& why) {
    LogUtils::LogError("Launcher: " + LogUtils::Printable(why));
    nextState = LauncherStateType::UpdateFailed;
}

void ArchiveDownloadState::OnLeave(const Event& e, int nextStateType) {
    // The downloader belongs to content and lives on after this state. WhileAlive silences the
    // callbacks only once the state object is destroyed, so they are unhooked here already.
    if (content->downloader) {
        content->downloader->OnLoadFileFinish = nullptr;
        content->downloader->OnAllFileLoaded = nullptr;
    }
    LauncherState::OnLeave(e, nextStateType);
}

void PatchDownloadState::OnArchiveReady(const PatchVersionInfo& patch, const std::string& path) {
    // Only the next archive to install may be staged; the unzip state
    // refuses one that does not raise the hot version, so it is not staged.
    if (Failed() || content->earlyStage || &patch != &Archives().front() ||
        !GameVersion(patch.clientversion).IsBigger(GameVersionManager::Instance().HotVersion)) {
        return;
    }
    // Shared by content and the job, because the job may still write its result after content has
    // dropped its pointer.
    auto early = std::make_shared<EarlyStagedArchive>();
    early->version = patch.clientversion;
    content->earlyStage = early;
    LogUtils::Log("Launcher: unpacking " + patch.clientversion +
                  " while the other archives download");
    QueueOnWorker([early, staged = StagedInstall(), archive = path, version = patch.clientversion] {
        early->staged =
            LoggedOk(staged.Stage(archive, version, LauncherController::PATCH_ZIP_PASSWORD));
        return early->staged.load();
    });
}

void PatchDownloadState::OnLeave(const Event& e, int nextStateType) {
    // On the way to NextWhenComplete, earlyStage stays set for PatchUnzipState to pick up. On any
    // other way out the discard is queued rather than run here, since the staging job may still be
    // writing its files.
    if (content->earlyStage && nextStateType != NextWhenComplete()) {
        // Behind the staging on the worker: a failed update installs nothing.
        content->earlyStage.reset();
        QueueOnWorker([staged = StagedInstall()] {
            staged.Discard();
            return true;
        });
    }
    ArchiveDownloadState::OnLeave(e, nextStateType);
}

const std::vector<PatchVersionInfo>& PatchDownloadState::Archives() const {
    return content->patchList;
}
std::string PatchDownloadState::ArchivePath(const PatchVersionInfo& patch) const {
    return ArchiveIn(PathTools::PatchsDownloadPath(), patch);
}
const std::vector<PatchVersionInfo>& RepairDownloadState::Archives() const {
    return content->repairPatchList;
}
std::string RepairDownloadState::ArchivePath(const PatchVersionInfo& patch) const {
    return ArchiveIn(PathTools::RepairPatchsDownloadPath(), patch);
}

// --- ArchiveUnzipState ---

void ArchiveUnzipState::EnterAction(int /*lastStateType*/) {
    // Archives are handled one at a time in list order: StartArchive begins a chain of worker
    // jobs, and ArchiveDone at its end starts the next one.
    content->unzipIndex = 0;
    if (Archives().empty()) {
        nextState = NextWhenDone();
        return;
    }
    StartArchive(Current());
}

const PatchVersionInfo& ArchiveUnzipState::Current() const {
    // at() throws for an index past the list; the callers run under Guarded, which turns that into
    // UpdateFailed.
    return Archives().at(static_cast<std::size_t>(content->unzipIndex));
}

// Runs `work` on the worker and gives its result to `done`. Only `done` is wrapped with
// WhileAlive, so `work` must not touch the state object, which may be gone by then.
void ArchiveUnzipState::RunOnWorker(const char* what, std::function<bool()> work,
                                    std::function<void(bool)> done) {
    auto whileAlive = WhileAlive<bool>(what, std::move(done));
    ThreadManager::Instance().AsyncCallBack(
        [work = std::move(work)](const ThreadManager::ObjectArray&) {
            return ObjectRef::Box(RunLogged(work));
        },
        [whileAlive](const ThreadManager::ObjectArray& results) {
            // The boxed bool of the work is expected at index 1. A shorter array or a null pointer
            // from As counts as a failure, so a lost result cannot pass for an unpacked archive.
            const bool* result = results.size() > 1 ? results[1].As<const bool>() : nullptr;
            whileAlive(result != nullptr && *result);
            return ObjectRef();
        },
        {});
}

void ArchiveUnzipState::ArchiveDone() {
    // With two archives the index goes from 0 to 1 and the second starts; then it becomes 2,
    // equals the size, and the state moves on.
    ++content->unzipIndex;
    if (static_cast<std::size_t>(content->unzipIndex) < Archives().size()) {
        StartArchive(Current());
    } else {
        nextState = NextWhenDone();
    }
}

void ArchiveUnzipState::ArchiveFailed(const std::string& why) {
    LogUtils::LogError("Launcher: " + why);
    nextState = LauncherStateType::UpdateFailed;
}

// --- PatchUnzipState ---

const std::vector<PatchVersionInfo>& PatchUnzipState::Archives() const {
    return content->patchList;
}

void PatchUnzipState::StartArchive(const PatchVersionInfo& patch) {
    const auto& versions = GameVersionManager::Instance();
    // A patch that does not raise the version ends the whole run, so later archives in the list
    // are not tried either. With hot version 1.2.0, a patch 1.1.0 stops here before anything is
    // unpacked.
    if (!GameVersion(patch.clientversion).IsBigger(versions.HotVersion)) {
        ArchiveFailed("patch " + patch.clientversion + " does not raise the hot version " +
                      versions.HotVersion.StrVersion() + "; not installed");
        return;
    }
    // The exchange empties earlyStage, so its result is used once at most. If the versions differ,
    // the early result is dropped and the archive is staged again below.
    if (const auto early = std::exchange(content->earlyStage, nullptr);
        early && early->version == patch.clientversion) {
        // Staged during the downloads; the worker has finished that item
        // before it runs this one.
        RunOnWorker(
            "unzip result", [early] { return early->staged.load(); },
            [this](bool staged) { OnStaged(staged); });
        return;
    }
    LogUtils::Log("Launcher: unpacking " + patch.clientversion);
    RunOnWorker(
        "unzip result",
        [staged = StagedInstall(), archive = ArchiveIn(PathTools::PatchsDownloadPath(), patch),
         version = patch.clientversion] {
            return LoggedOk(staged.Stage(archive, version, LauncherController::PATCH_ZIP_PASSWORD));
        },
        [this](bool staged) { OnStaged(staged); });
}

// Second step of the chain: Stage on the worker, this method, MoveIntoPlace on the worker,
// OnMoved, then ArchiveDone. The index moves only in ArchiveDone, so Current() is still the
// archive that was staged.
void PatchUnzipState::OnStaged(bool staged) {
    const PatchVersionInfo& patch = Current();
    if (!staged) {
        ArchiveFailed("patch archive " + patch.clientversion +
                      " failed to unpack; keeping what is installed");
        return;
    }
    auto& versions = GameVersionManager::Instance();
    // The stored version goes first: from here on the install completes,
    // in this launch or, after a kill, at the next start.
    if (!versions.SaveHotVersion(patch.clientversion)) {
        // Without the stored version the staged files are dropped, so that no new files go in
        // under the old version.
        StagedInstall().Discard();
        ArchiveFailed("patch " + patch.clientversion +
                      " not installed: the hot version could not be stored; the archive is "
                      "kept for the next launch");
        return;
    }
    rt::StopPoint("install.saved");
    content->installedAny = true;  // files change from here on, also when a move fails
    RunOnWorker(
        "install result", [staged = StagedInstall()] { return LoggedOk(staged.MoveIntoPlace()); },
        [this](bool moved) { OnMoved(moved); });
}

void PatchUnzipState::OnMoved(bool moved) {
    const PatchVersionInfo& patch = Current();
    // Nothing is discarded here, unlike in OnStaged: the version is already stored, and the staged
    // files are what the next start needs to finish the install.
    if (!moved) {
        ArchiveFailed("patch " + patch.clientversion +
                      " could not be moved into place; the next start completes it");
        return;
    }
    content->launchRecord.installed.push_back(patch.clientversion);
    LogUtils::Log("Launcher: installed patch " + patch.clientversion);
    ArchiveDone();
}

// --- RepairUnzipState ---

void RepairUnzipState::StartArchive(const PatchVersionInfo& patch) {
    // Repairs go without the version test and StagedInstall: the archive unpacks into a folder of
    // its own, and just the files listed in repairFiles are moved over the installed ones.
    LogUtils::Log("Launcher: unpacking " + patch.clientversion);
    RunOnWorker(
        "unzip result",
        [archive = ArchiveIn(PathTools::RepairPatchsDownloadPath(), patch),
         folder = PathTools::RepairPatchsUnZipPath()] {
            if (!ZipTools::UnZip(archive, folder, LauncherController::PATCH_ZIP_PASSWORD, true,
                                 true)) {
                return false;
            }
            std::error_code ec;
            // Deleting the archive is best effort: an error lands in `ec` and the job still
            // reports success, since the files are unpacked.
            fs::remove(archive, ec);
            return true;
        },
        [this](bool unpacked) {
            // Asked again instead of capturing `patch`; the index has not moved since the job was
            // queued, so this is the archive just unpacked.
            const PatchVersionInfo& current = Current();
            if (!unpacked) {
                ArchiveFailed("repair archive " + current.clientversion +
                              " failed to unpack; keeping what is installed");
            } else if (!MoveRepairedFiles(current)) {
                // MoveRepairedFiles has already logged its reason, so only the state is set.
                nextState = LauncherStateType::UpdateFailed;
            } else {
                ArchiveDone();
            }
        });
}

const std::vector<PatchVersionInfo>& RepairUnzipState::Archives() const {
    return content->repairPatchList;
}
// Moves the files that repairFiles lists under this patch's version from the unpack folder into
// the installed tree. Each entry is erased once its file has moved, so after a failure the list
// still holds what remains to be repaired.
bool RepairUnzipState::MoveRepairedFiles(const PatchVersionInfo& patch) {
    auto& files = content->repairFiles;
    Engine::Framework::FolderProbe unpacked(PathTools::RepairPatchsUnZipPath());
    std::set<fs::path> changed;
    // Runs from the end, so erasing entry i shifts only entries already visited. The test comes
    // before the decrement, which keeps the unsigned index from wrapping inside the body: size 3
    // visits 2, 1, 0, and an empty list visits nothing.
    for (std::size_t i = files.size(); i-- > 0;) {
        const RepairFileEntry& entry = files[i];
        if (entry.fileVersion != patch.clientversion) {
            continue;
        }
        // The path is joined to both the unpack folder and the installed tree below, so one that
        // leads outside is refused before any use.
        if (!Engine::Framework::PatchFileList::IsSafeRelativePath(entry.relativePath)) {
            LogUtils::LogError("Launcher: repair entry outside the data folder: " +
                               entry.relativePath);
            return false;
        }
        if (!unpacked.PlainFileSize(entry.relativePath)) {
            LogUtils::LogError("Launcher: repair archive " + patch.clientversion + " lacks " +
                               entry.relativePath);
            return false;
        }
        // Set before the move, because a move that fails may already have changed files, and
        // EnterGameState reloads only when this is set.
        content->installedAny = true;
        const rt::Status moved =
            FileUtils::MoveInto(PathTools::RepairPatchsUnZipPath() + entry.relativePath,
                                PathTools::PatchsUnZipPath(), entry.relativePath, changed);
        if (!LoggedOk(moved.WithContext("cannot move the repaired file into place"))) {
            return false;
        }
        // `entry` refers into this vector and must not be used after the erase.
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // MoveInto collects the touched folders, and they are synced once after the loop. The patch is
    // recorded as repaired only when that worked.
    if (!LoggedOk(FileUtils::SyncFolders(changed))) {
        return false;
    }
    content->launchRecord.repaired.push_back(patch.clientversion);
    LogUtils::Log("Launcher: repaired files of patch " + patch.clientversion);
    return true;
}

// The unpack folder goes on every way out, after success and failure alike, so leftovers do not
// mix with a later repair. An error while removing it is ignored.
void RepairUnzipState::OnLeave(const Event& e, int nextStateType) {
    LauncherState::OnLeave(e, nextStateType);
    std::error_code ec;
    fs::remove_all(PathTools::RepairPatchsUnZipPath(), ec);
}

// --- EnterGameState ---

void EnterGameState::EnterAction(int /*lastStateType*/) {
    LogUtils::Log("Launcher: entering the game at hot version " +
                  GameVersionManager::Instance().HotVersion.StrVersion());
    // With no installed file changed, what is already loaded still matches the disk, and the
    // costly reload is skipped.
    if (!content->installedAny) {
        return;
    }
    // Cleared before the work, so that entering this state again without a new install neither
    // reports nor reloads a second time.
    content->installedAny = false;
    LauncherController::ReportHotUpdate(EBiHotUpdateType::Finished);
    LogUtils::Log(
        "Launcher: installed files changed during this launch, reloading resources "
        "and data");
    content->Services().ReloadResources();
    DataManager::Instance().Release();
}
