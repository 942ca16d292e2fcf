// The product form of IPatchWindowSource over the LauncherController. Kept
// apart from PatchWindow.cpp so a window built on another source does not
// pull the launcher in.
#include "app/launcher/PatchWindowSource.h"

#include "app/launcher/LauncherState.h"
#include "app/launcher/PatchWindow.h"
#include "framework/data/ZipTools.h"
#include "framework/net/AsyncFileManager.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/GameObject.h"

namespace {

class LauncherPatchWindowSource : public IPatchWindowSource {
public:
    void SetStateListener(std::function<void(int)> onStateChanged) override {
        Controller().onStateChanged = std::move(onStateChanged);
    }
    int GetLauncherState() const override { return Controller().GetLauncherState(); }
    void ConfirmCurrentState() override {
        if (LauncherState* state = Controller().GetCurrentLauncherState()) {
            state->ConfirmAction();
        }
    }
    void DismissCurrentState() override {
        if (LauncherState* state = Controller().GetCurrentLauncherState()) {
            state->DismissAction();
        }
    }
    float GetDownloadProgress() const override { return Controller().GetDownloadProgress(); }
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
        return Engine::Framework::ZipTools::progress.load(std::memory_order_relaxed);
    }
    E_DialogAnswer GetDialogAnswer() const override { return Controller().dialogAnswer; }
    bool UpdateLacksSpace() const override { return Controller().updateLacksSpace; }
    void ReleaseWindow(rt::GameObject* instance, const std::string& templatePath) override {
        auto& resources = Engine::Framework::ResourceManager::Instance();
        if (instance != nullptr) {
            resources.ReleasePooled(Engine::Framework::E_PoolResourceTag::UI, instance);
        }
        resources.ReleaseResource(templatePath);
    }

private:
    static LauncherController& Controller() { return LauncherController::Instance(); }
};

}  // namespace

std::unique_ptr<IPatchWindowSource> MakeLauncherPatchWindowSource() {
    return std::make_unique<LauncherPatchWindowSource>();
}

// Defined here so that only a window reading the launcher pulls the launcher in.
PatchWindow::PatchWindow() : PatchWindow(MakeLauncherPatchWindowSource()) {}
