/*
 * Supplies the application's services from the framework singletons and the engine, and hands them
 * out through MakeFrameworkAppServices. Most of its state serves the two-step copy routine:
 * StartCopyRoutine queues the second step, and RunDueSteps, called by the engine loop, runs it in
 * a later frame. Text loading blocks until the request is finished.
 */
#include <utility>
#include <vector>

#include "app/AppServices.h"
#include "framework/data/PathTools.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/SystemInfoManager.h"
#include "runtime/Engine.h"
#include "runtime/WebRequest.h"

namespace {

// Services not yet part of this build do nothing at their call site.
class FrameworkAppServices final : public IAppServices {
public:
    void LoadVersionRecords() override {}
    bool IsFirstStart() override { return false; }
    void ClearInstalledPatches() override {}

    std::optional<std::string> SyncLoadText(const std::string& path) override {
        auto request = rt::WebRequest::Get(path);
        request->SendWebRequest();
        request->WaitForCompletion();
        if (!request->succeeded()) {
            return std::nullopt;
        }
        return request->text();
    }

    // Runs firstStep at once and secondStep in a later frame. Started in frame 10, a stage run
    // still in frame 10 returns early and one in frame 11 runs the step. The stage captures a bare
    // this, so the object must outlive the loop's use of it.
    void StartCopyRoutine(std::function<void()> firstStep, std::function<void()> secondStep) override {
        m_startedFrame = rt::Engine::Get().clock().FrameCount();
        m_nextFrame.push_back(std::move(secondStep));
        rt::Engine::Get().loop().SetRoutineStage([this] { RunDueSteps(); });
        firstStep();
    }

    void SaveHotVersionAsAppVersion() override {}
    void InitPlatform() override { Engine::Framework::PlatformManager::Instance().Init(); }
    void InitSystemInfo() override { Engine::Framework::SystemInfoManager::Instance().Init(); }
    void SetAesKey() override {}
    void InitBi() override {}
    void InitServerNet() override {}
    float GetAvailableMemory() override {
        return static_cast<float>(Engine::Framework::PlatformManager::Instance().GetAvailableMemory());
    }
    std::unique_ptr<Engine::Framework::IModule> CreateLauncherModule() override { return nullptr; }
    void DispatchDelayMessage() override {}
    void UpdateResourceManager(float /*dt*/) override {}
    void UpdateBi() override {}
    void UpdateServerNet() override {}

private:
    void RunDueSteps() {
        // Steps queued in this frame's first step wait for the next frame.
        if (m_startedFrame == rt::Engine::Get().clock().FrameCount()) {
            return;
        }
        // Emptied by swap before running, so a step that starts another routine appends to
        // m_nextFrame and not to the vector being walked.
        std::vector<std::function<void()>> due;
        due.swap(m_nextFrame);
        for (auto& step : due) {
            step();
        }
    }

    std::vector<std::function<void()>> m_nextFrame;
    std::int64_t m_startedFrame = -1;
};

}  // namespace

std::unique_ptr<IAppServices> MakeFrameworkAppServices() { return std::make_unique<FrameworkAppServices>(); }
