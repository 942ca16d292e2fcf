/*
 * Starts, ticks and stops the resource side through static calls sharing two values: the
 * initialised flag, which gates Tick, and the number of the last updated frame, which lets several
 * callers drive the resource manager without updating it twice.
 */
#include "framework/resource/VeskMain.h"

#include <string>

#include "framework/core/LoomUtils.h"
#include "framework/data/PathTools.h"
#include "framework/data/ZFileManager.h"
#include "framework/platform/GlobalTools.h"
#include "framework/platform/QualityManager.h"
#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

namespace {
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
}  // namespace

void VeskMain::Init() {
    _inited = true;
    LogUtils::Init(GlobalTools::bIsOpenDebugLog);
    LoaderManagerBasic::Instance().Init();
    QualityManager::Instance().Init();
    LogUtils::Log(std::string("VeskMain.Init.... IsAndroid32:") +
                  TrueFalse(PathTools::IsAndroid32()) +
                  " UseSourceFile:" + TrueFalse(ZFileManager::bIsUseSourceFile));
}

// Sets the same flag as Init, so Tick runs the queue and the resource manager after this call too.
void VeskMain::InitOnlyLog() {
    _inited = true;
    LogUtils::Init(GlobalTools::bIsOpenDebugLog);
    LogUtils::Log("VeskMain.InitOnlyLog");
}

void VeskMain::Release() {
    _inited = false;
    LoaderManagerBasic::Instance().Release();
    LogUtils::Log("VeskMain.Released");
}

void VeskMain::Tick(float deltaTime) {
    if (!_inited) {
        return;
    }
    // The queue goes first, so loads requested by its work can start in this frame if the update
    // has not run yet.
    LoomUtils::Tick();
    (void)UpdateResourceManagerOncePerFrame(deltaTime);
}

bool VeskMain::UpdateResourceManagerOncePerFrame(float deltaTime) {
    const std::int64_t frame = rt::Engine::Get().clock().FrameCount();
    if (frame == s_lastResourceUpdateFrame) {
        return false;
    }
    // Noted before the update, so a nested call in the same frame returns false.
    s_lastResourceUpdateFrame = frame;
    ResourceManager::Instance().Update(deltaTime);
    return true;
}

}  // namespace Engine::Framework
