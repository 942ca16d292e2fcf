// IOSFunctionLinker: the iOS bridge of this build, with fixed results (no
// vibration, network status 0, no store page, memory 0, empty identifiers,
// zero sizes). PlatformManager never creates it in this build.
//
// Thread rule: main thread only.
#pragma once

#include <string>

#include "framework/platform/FunctionLinkerBase.h"

namespace Engine::Framework {

class IOSFunctionLinker : public FunctionLinkerBase<IOSFunctionLinker> {
public:
    RT_TYPE_NAME("Engine.Framework.IOSFunctionLinker")

    void Vibrate() override;  // logs "vibrateStyle: 3" only
    int GetNetworkStatus() override { return 0; }
    void GoToMarketReview() override {}
    std::int64_t GetAvailableMemory() override { return 0; }
    std::string GetAndroidId() override { return {}; }
    int GetAndroidVersionCode() override { return 0; }
    std::string GetAndroidAdvertiserId() override { return {}; }
    std::string GetIDFA() override { return {}; }
    std::string GetIDFV() override { return {}; }
    int GetBuildVersion() override { return 0; }
    int GetPtWidth() override { return 0; }
    int GetPtHeight() override { return 0; }

    // Further iOS services; they do nothing in this build.
    std::string GetKeyChainValue(const std::string& /*key*/) { return {}; }
    void SetKeyChainValue(const std::string& /*key*/, const std::string& /*value*/) {}
    void SetAudioActive(bool /*active*/) {}
    void VibrateLight() {}
    void VibrateMedium() {}
    void VibrateHeavy() {}
    void VibrateSelection() {}
};

}  // namespace Engine::Framework
