/*
 * Routes device services to the Android bridge while one is alive, and otherwise answers with
 * fallbacks. Init creates or finds the bridge and keeps a weak reference, which the forwarding
 * calls test each time. Before Init, or once the bridge is destroyed, that reference is empty and
 * the fallbacks apply. Init also starts the dependency check, whose result arrives in a later
 * frame.
 */
#include "framework/platform/PlatformManager.h"

#include "framework/platform/AppServicesSdk.h"
#include "framework/util/GameObjectCreator.h"
#include "framework/util/LogUtils.h"
#include "runtime/AndroidBridge.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace Engine::Framework {

void PlatformManager::Init() {
    const bool bridgeHere =
        rt::android::AndroidBridge::Available() && !rt::Engine::Get().application().isEditor();
    // A bridge that is still alive from an earlier Init is reused, so a second scene object is not
    // made.
    if (bridgeHere && AndroidFunctionLinker::Instance() == nullptr) {
        rt::GameObject& go = GameObjectCreator::New("AndroidFunctionLinker", "no_catalogue");
        go.SetDontDestroyOnLoad();
        AndroidFunctionLinker& linker = go.AddComponent<AndroidFunctionLinker>();
        // Must come before the Instance() call below, from which the manager takes its reference.
        AndroidFunctionLinker::SetInstance(&linker);
        linker.Init();
    }
    andoidFunctionLinker = AndroidFunctionLinker::Instance();
    CheckAppServicesDependencies();
}

void PlatformManager::CheckAppServicesDependencies() {
    // The lambda captures nothing, so it does not depend on this manager still existing when the
    // result arrives. On any status other than Available the fatal switch keeps its current value.
    AppServicesSdk::CheckAndFixDependenciesAsync([](DependencyStatus status) {
        if (status == DependencyStatus::Available) {
            AppServicesSdk::SetReportUncaughtExceptionsAsFatal(true);
            LogUtils::Log("PlatformManager: app services dependencies are available");
        } else {
            LogUtils::LogError(
                "PlatformManager: could not resolve all app services dependencies: {0}",
                DependencyStatusName(status));
        }
    });
}

void PlatformManager::Vibrate() {
    if (auto* linker = andoidFunctionLinker.Get()) {
        linker->Vibrate();
    }
}

int PlatformManager::NetworkStatusOfReachability(rt::NetworkReachability reachability) {
    switch (reachability) {
        case rt::NetworkReachability::ReachableViaLocalAreaNetwork:
            return 1;
        // Carrier data of unknown generation.
        case rt::NetworkReachability::ReachableViaCarrierDataNetwork:
            return 0;
        // No connection shares code 0 with carrier data, so callers cannot tell the two apart by
        // this code.
        default:
            return 0;
    }
}

int PlatformManager::GetNetworkStatus() {
    if (auto* linker = andoidFunctionLinker.Get()) {
        return linker->GetNetworkStatus();
    }
    return NetworkStatusOfReachability(rt::Reachability::Current());
}

std::string PlatformManager::NetworkStatusText(int status) {
    // Codes 2 to 5 can come only from a bridge, since the reachability fallback yields 0 or 1.
    switch (status) {
        case 1:
            return "Wifi";
        case 2:
            return "2G";
        case 3:
            return "3G";
        case 4:
            return "4G";
        case 5:
            return "5G";
        default:
            return "Unknown";
    }
}

std::string PlatformManager::GetNetworkStatusInfo() {
    // Without a bridge, a local network gives 1 and so "Wifi", while carrier data gives 0 and so
    // "Unknown".
    return NetworkStatusText(GetNetworkStatus());
}

void PlatformManager::GoToMarketReview() {
    if (auto* linker = andoidFunctionLinker.Get()) {
        linker->GoToMarketReview();
    }
}

std::int64_t PlatformManager::GetAvailableMemory() {
    if (auto* linker = andoidFunctionLinker.Get()) {
        return linker->GetAvailableMemory();
    }
    return kFallbackAvailableMemoryMB;
}

std::string PlatformManager::GetAndroidId() {
    auto* linker = andoidFunctionLinker.Get();
    return linker ? linker->GetAndroidId() : std::string();
}

int PlatformManager::GetAndroidVersionCode() {
    auto* linker = andoidFunctionLinker.Get();
    return linker ? linker->GetAndroidVersionCode() : 0;
}

std::string PlatformManager::GetAndroidAdvertiserId() {
    auto* linker = andoidFunctionLinker.Get();
    return linker ? linker->GetAndroidAdvertiserId() : std::string();
}

}  // namespace Engine::Framework
