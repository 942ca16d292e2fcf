// PlatformManager: the one way the framework and the game code reach the
// phone's own services (vibration, network kind, free memory, device and
// advertising identifiers, the package version code, the store page).
//
// It forwards to the Android bridge where the platform has one (the
// android-sim device profile on this host); everywhere else each operation
// takes its fallback and never touches a missing bridge: no vibration,
// the engine's reachability mapped onto the network codes (local network
// 1 "Wifi", carrier data 0 "Unknown" since its generation is unknown,
// none 0), 301 MB of memory, empty identifiers, zeros.
//
// Thread rule: main thread only.
#pragma once

#include <string>

#include "framework/core/Singleton.h"
#include "framework/platform/AndroidFunctionLinker.h"
#include "framework/platform/IFunctionLinker.h"
#include "framework/platform/IOSFunctionLinker.h"
#include "runtime/Object.h"
#include "runtime/Reachability.h"

namespace Engine::Framework {

class PlatformManager : public Singleton<PlatformManager>, public IFunctionLinker {
public:
    static constexpr const char* IOS_IDFV_KEY = "QDS_TESSEL_PUZZLE_IDFV_KEY";
    static constexpr std::int64_t kFallbackAvailableMemoryMB = 301;

    // Creates the Android bridge where there is one and starts the
    // app-services dependency check. Call once.
    void Init();

    void Vibrate() override;
    int GetNetworkStatus() override;
    std::string GetNetworkStatusInfo();
    void GoToMarketReview() override;
    std::int64_t GetAvailableMemory() override;
    std::string GetAndroidId() override;
    int GetAndroidVersionCode() override;
    std::string GetAndroidAdvertiserId() override;
    std::string GetIDFA() override { return {}; }
    std::string GetIDFV() override { return {}; }
    int GetBuildVersion() override { return 0; }
    int GetPtWidth() override { return 0; }
    int GetPtHeight() override { return 0; }

    // "Unknown", "Wifi", "2G" ... "5G" for a status code.
    static std::string NetworkStatusText(int status);
    // Reachability onto the status codes, for hosts without a bridge.
    static int NetworkStatusOfReachability(rt::NetworkReachability reachability);

    bool HasAndroidBridge() const { return andoidFunctionLinker.Get() != nullptr; }

private:
    void CheckAppServicesDependencies();

    rt::WeakRef<AndroidFunctionLinker> andoidFunctionLinker;
    rt::WeakRef<IOSFunctionLinker> iOSFunctionLinker;  // never created in this build
};

}  // namespace Engine::Framework
