// AndroidFunctionLinker: the native bridge to the Android framework,
// reached through the engine's Android bridge on the current activity.
// PlatformManager creates it only where that bridge exists (the android-sim
// device profile on this host).
//
// Failures follow the Android calls: a missing service or network gives
// network status 0, memory errors are logged and give 0, identifier errors
// give empty text. Without an activity every operation takes that path.
//
// Thread rule: main thread only.
#pragma once

#include <memory>

#include "framework/platform/FunctionLinkerBase.h"
#include "runtime/AndroidBridge.h"

namespace Engine::Framework {

class AndroidFunctionLinker : public FunctionLinkerBase<AndroidFunctionLinker> {
public:
    RT_TYPE_NAME("Engine.Framework.AndroidFunctionLinker")

    static constexpr const char* kMarketUrlPrefix = "market://details?id=";
    static constexpr const char* kStoreWebUrlPrefix =
        "https://play.google.com/store/apps/details?id=";
    static constexpr std::int64_t kVibrateMilliseconds = 5;

    // Takes "currentActivity" of the player; logs "mainActivity init error" without one.
    void Init() override;

    void Vibrate() override;
    int GetNetworkStatus() override;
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

    // The classification of a network's capabilities onto the status codes.
    static int ClassifyNetwork(const rt::android::NetworkCapabilities& caps);

private:
    void StartStorePage(const std::string& url) const;

    std::shared_ptr<rt::android::Activity> mainActivity;
    // Fetched on first use and kept for the rest of the run.
    static inline std::shared_ptr<rt::android::Vibrator> vibrator;
};

}  // namespace Engine::Framework
