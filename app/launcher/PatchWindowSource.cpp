// The product form of IPatchWindowSource over the LauncherController. Kept
// apart from PatchWindow.cpp so a window built on another source does not
// pull the launcher in.
#include "app/launcher/PatchWindowSource.h"

#include <algorithm>
#include <filesystem>

#include "app/launcher/LauncherState.h"
#include "app/launcher/PatchWindow.h"
#include "framework/data/PathTools.h"
#include "framework/data/ZipTools.h"
#include "framework/net/AsyncFileManager.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/GameObject.h"

namespace {

// Holds no data of its own: each method looks the launcher singleton up again, so two calls in a
// row may see different values if the launcher moved on in between.
class LauncherPatchWindowSource : public IPatchWindowSource {
public:
    void SetStateListener(std::function<void(int)> onStateChanged) override {
        Controller().onStateChanged = std::move(onStateChanged);
    }
    int GetLauncherState() const override { return Controller().GetLauncherState(); }
    void ConfirmCurrentState() override {
        // Without a current state the answer is dropped, not kept for a later one.
        if (LauncherState* state = Controller().GetCurrentLauncherState()) {
            state->ConfirmAction();
        }
    }
    void DismissCurrentState() override {
        if (LauncherState* state = Controller().GetCurrentLauncherState()) {
            state->DismissAction();
        }
    }
    float GetDownloadProgress() const override {
        // The downloader counts the bytes of the running attempt only: a
        // resumed file would restart the bar from what it fetches anew.
        const double onDisk = OnDiskProgress();
        // The larger figure wins: if the downloader reports 0.1 after a resume while the disk
        // already holds 0.6, the bar shows 0.6. Outside the two download states the disk figure is
        // 0.
        return std::max(Controller().GetDownloadProgress(), static_cast<float>(onDisk));
    }
    std::int64_t GetDownloadSpeed() const override {
        const auto& downloader = Controller().downloader;
        return downloader ? downloader->GetDownloadSpeed() : 0;
    }
    std::int64_t GetTotalBytes() const override { return Controller().totalBytes; }
    const std::vector<PatchVersionInfo>& GetPatchList() const override {
        return Controller().patchList;
    }
    const std::vector<PatchVersionInfo>& GetRepairPatchList() const override {
        return Controller().repairPatchList;
    }
    int GetUnzipIndex() const override { return Controller().unzipIndex; }
    double GetUnzipProgress() const override {
        // Relaxed order is enough because the number is only displayed; no other data is read on
        // the strength of it.
        return Engine::Framework::ZipTools::progress.load(std::memory_order_relaxed);
    }
    E_DialogAnswer GetDialogAnswer() const override { return Controller().dialogAnswer; }
    bool HasUpdateFailed() const override { return Controller().launchRecord.UpdateFailed(); }
    bool UpdateLacksSpace() const override { return Controller().updateLacksSpace; }
    void ReleaseWindow(rt::GameObject* instance, const std::string& templatePath) override {
        auto& resources = Engine::Framework::ResourceManager::Instance();
        if (instance != nullptr) {
            resources.ReleasePooled(Engine::Framework::E_PoolResourceTag::UI, instance);
        }
        // Runs with or without an instance, or the template reference would stay held after the
        // window was destroyed early.
        resources.ReleaseResource(templatePath);
    }

private:
    static LauncherController& Controller() { return LauncherController::Instance(); }

    // What the current download state's archives hold on disk over their
    // total: each archive complete or its partial file, up to its size.
    static double OnDiskProgress() {
        const LauncherController& launcher = Controller();
        const bool repair = launcher.GetLauncherState() == LauncherStateType::RepairDownload;
        // GetTempFilePath below needs a downloader, and a total of 0 would make the final division
        // meaningless.
        if ((!repair && launcher.GetLauncherState() != LauncherStateType::PatchDownload) ||
            !launcher.downloader || launcher.totalBytes <= 0) {
            return 0.0;
        }
        // Folder and list are picked by the same flag and must stay paired, or archives would be
        // looked for in the wrong place.
        const std::string folder = repair ? Engine::Framework::PathTools::RepairPatchsDownloadPath()
                                          : Engine::Framework::PathTools::PatchsDownloadPath();
        std::int64_t onDisk = 0;
        for (const PatchVersionInfo& patch :
             repair ? launcher.repairPatchList : launcher.patchList) {
            // A capacity that does not parse counts as 0, so the cap below makes that archive add
            // nothing.
            const std::int64_t capacity = ParseCapacity(patch.capacity).value_or(0);
            const std::string archive =
                folder + patch.clientversion + LauncherController::PATCH_ARCHIVE_EXTENSION;
            const std::int64_t partial =
                RegularFileSize(launcher.downloader->GetTempFilePath(archive));
            // A non-empty partial file takes precedence over a finished archive of the same name;
            // the two are not added up.
            const std::int64_t held = partial > 0 ? partial : RegularFileSize(archive);
            // Capped per archive, so an oversized file cannot make up for another that is still
            // missing.
            onDisk += std::min(held, capacity);
        }
        // With totalBytes 4000, a finished archive of 1000 and 600 partial bytes of the next give
        // 1600 / 4000 = 0.4.
        return static_cast<double>(onDisk) / static_cast<double>(launcher.totalBytes);
    }
    static std::int64_t RegularFileSize(const std::string& path) {
        std::error_code ec;
        // symlink_status does not follow links, so a link counts as 0 even when it leads to a
        // regular file, as do a folder and a missing path.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
            return 0;
        }
        // The file can vanish after the check above; file_size then sets ec and returns a huge
        // value that must not reach the sum.
        const auto size = std::filesystem::file_size(path, ec);
        return ec ? 0 : static_cast<std::int64_t>(size);
    }
};

}  // namespace

// Every source made here acts on the same launcher and its one listener slot, so the last to
// subscribe displaces the others.
std::unique_ptr<IPatchWindowSource> MakeLauncherPatchWindowSource() {
    return std::make_unique<LauncherPatchWindowSource>();
}

// Defined here so that only a window reading the launcher pulls the launcher in.
PatchWindow::PatchWindow() : PatchWindow(MakeLauncherPatchWindowSource()) {}
