// IFunctionLinker: the operations of a native bridge, in the bridge's order.
// PlatformManager implements it by forwarding to the platform's bridge, or
// by a documented fallback where the platform has none.
//
// Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace Engine::Framework {

class IFunctionLinker {
public:
    virtual ~IFunctionLinker() = default;

    virtual void Vibrate() = 0;
    virtual int GetNetworkStatus() = 0;
    virtual void GoToMarketReview() = 0;
    virtual std::int64_t GetAvailableMemory() = 0;  // megabytes
    virtual std::string GetAndroidId() = 0;
    virtual int GetAndroidVersionCode() = 0;
    virtual std::string GetAndroidAdvertiserId() = 0;
    virtual std::string GetIDFA() = 0;
    virtual std::string GetIDFV() = 0;
    virtual int GetBuildVersion() = 0;
    virtual int GetPtWidth() = 0;
    virtual int GetPtHeight() = 0;
};

}  // namespace Engine::Framework
