// The launcher states that install: PatchDownloadState (2), PatchUnzipState
// (3), RepairDownloadState (5), RepairUnzipState (6) and EnterGameState (8).
// LauncherState.h gives their common behaviour.
//
// Download states: the controller's downloader is cleared, then every
// archive of the list that is not already on disk with the right MD5 is
// queued. The archive check that follows (at once when nothing was queued,
// otherwise when the queue is done) requires each archive on disk and trusts
// the digest of a download only while the file is still the one hashed
// (AsyncFileManager::IsVerifiedDownload); every other archive is hashed again. A "capacity"
// that is not a decimal byte count fails the update; so does any download
// that fails for good. A failure is final for the state: later events no
// longer change its next state.
//
// While the patch downloads go on, the first archive of the list is staged
// (StagedInstall::Stage) on the worker as soon as it is on disk and checked:
// it is the next to install, so a kill after its staging completes it as a
// kill before its stored version would. Later archives wait for the unzip
// state, since only the next one in order may be staged. When the downloads
// fail, the staged files are discarded behind it on the worker, so a failed
// update ends as before.
//
// Unzip states: one archive at a time on the ThreadManager worker; an unzip
// that fails or raises fails the update. A patch is installed all or nothing
// (framework/data/StagedInstall.h): what loads content sees either the files
// of the stored hot version before it or those of the patch, never a mix, and
// a hot version that cannot be stored fails the update with the archive kept.
// A repair moves each listed missing file of that repair archive into
// place; a listed file the archive lacks fails the update.
//
// Thread rule: main thread; the unzip work runs on the worker with its own
// copies of the paths it needs. Ownership: as LauncherState.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/launcher/LauncherState.h"
#include "app/launcher/VersionJson.h"

// A staging started by the download state; `staged` is written by the worker
// item that stages and read by later worker items only (the worker runs its
// items in order).
struct EarlyStagedArchive {
    std::string version;
    std::atomic<bool> staged{false};
};

// The common download state over a list of archives.
class ArchiveDownloadState : public LauncherState {
public:
    using LauncherState::LauncherState;

protected:
    void EnterAction(int lastStateType) override;
    void OnLeave(const Engine::Framework::Event& e, int nextStateType) override;

    virtual const std::vector<PatchVersionInfo>& Archives() const = 0;
    virtual std::string ArchivePath(const PatchVersionInfo& patch) const = 0;
    virtual int NextWhenEmpty() const = 0;
    virtual int NextWhenComplete() const = 0;
    // `patch` is on disk at `path` and has its digest.
    virtual void OnArchiveReady(const PatchVersionInfo& /*patch*/, const std::string& /*path*/) {}
    bool Failed() const { return nextState == LauncherStateType::UpdateFailed; }

private:
    void QueueDownloads();
    // False (the state failed) when the archives and their unpack do not fit the disk.
    bool HasRoomFor(const std::vector<const PatchVersionInfo*>& missing);
    void CheckArchives();
    void Fail(const std::string& why);

    std::int64_t m_totalBytes = 0;    // sum of the list's capacities
    std::int64_t m_presentBytes = 0;  // of archives already present and verified
};

class PatchDownloadState : public ArchiveDownloadState {
public:
    using ArchiveDownloadState::ArchiveDownloadState;
    int GetStateType() const override { return LauncherStateType::PatchDownload; }

protected:
    const std::vector<PatchVersionInfo>& Archives() const override;
    std::string ArchivePath(const PatchVersionInfo& patch) const override;
    int NextWhenEmpty() const override { return LauncherStateType::RepairCheck; }
    int NextWhenComplete() const override { return LauncherStateType::PatchUnzip; }
    void OnArchiveReady(const PatchVersionInfo& patch, const std::string& path) override;
    void OnLeave(const Engine::Framework::Event& e, int nextStateType) override;
};

class RepairDownloadState : public ArchiveDownloadState {
public:
    using ArchiveDownloadState::ArchiveDownloadState;
    int GetStateType() const override { return LauncherStateType::RepairDownload; }

protected:
    const std::vector<PatchVersionInfo>& Archives() const override;
    std::string ArchivePath(const PatchVersionInfo& patch) const override;
    int NextWhenEmpty() const override { return LauncherStateType::ReadyToEnter; }
    int NextWhenComplete() const override { return LauncherStateType::RepairUnzip; }
};

// The common unzip state: one archive after the other, its work on the worker.
class ArchiveUnzipState : public LauncherState {
public:
    using LauncherState::LauncherState;

protected:
    void EnterAction(int lastStateType) override;

    virtual const std::vector<PatchVersionInfo>& Archives() const = 0;
    virtual int NextWhenDone() const = 0;
    // Starts the work of `patch`; it ends in ArchiveDone or ArchiveFailed.
    virtual void StartArchive(const PatchVersionInfo& patch) = 0;

    // Runs `work` on the ThreadManager worker and `done` with its result on
    // the main thread, while this state lives. A raising work counts as false.
    void RunOnWorker(const char* what, std::function<bool()> work, std::function<void(bool)> done);
    void ArchiveDone();
    void ArchiveFailed(const std::string& why);
    const PatchVersionInfo& Current() const;
};

// Each archive is installed through a StagedInstall: unpacked and made
// durable beside the installed files, the hot version stored, then moved
// into place; a failure before the version is stored changes nothing.
class PatchUnzipState : public ArchiveUnzipState {
public:
    using ArchiveUnzipState::ArchiveUnzipState;
    int GetStateType() const override { return LauncherStateType::PatchUnzip; }

protected:
    const std::vector<PatchVersionInfo>& Archives() const override;
    int NextWhenDone() const override { return LauncherStateType::RepairCheck; }
    void StartArchive(const PatchVersionInfo& patch) override;

private:
    void OnStaged(bool staged);
    void OnMoved(bool moved);
};

class RepairUnzipState : public ArchiveUnzipState {
public:
    using ArchiveUnzipState::ArchiveUnzipState;
    int GetStateType() const override { return LauncherStateType::RepairUnzip; }

protected:
    void OnLeave(const Engine::Framework::Event& e, int nextStateType) override;
    const std::vector<PatchVersionInfo>& Archives() const override;
    int NextWhenDone() const override { return LauncherStateType::ReadyToEnter; }
    void StartArchive(const PatchVersionInfo& patch) override;

private:
    bool MoveRepairedFiles(const PatchVersionInfo& patch);
};

class EnterGameState : public LauncherState {
public:
    using LauncherState::LauncherState;
    int GetStateType() const override { return LauncherStateType::EnterGame; }

protected:
    void EnterAction(int lastStateType) override;
};
