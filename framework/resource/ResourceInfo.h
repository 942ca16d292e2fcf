// ResourceInfo: the resource manager's record of one requested path: the
// loaded asset, its persistence class and priority (each only ever raised by
// later requests), the callbacks waiting for the next delivery, the
// reference count and the release time.
//
// Reference count: +1 per request, -1 per release, never below 0 (a release
// without a request is a warning and changes nothing, so a later request
// still protects an asset in use). A count of 0 is unreferenced.
//
// Delivery (BroadcastLoaded): every waiting callback is called once, in the
// order added, then forgotten; callbacks added while a delivery runs wait for
// the next one. A callback that throws does not keep the others from running.
//
// Ownership: shared; the manager's map and its tasks hold records.
// Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "framework/resource/PoolConfig.h"
#include "framework/resource/ResourceTypes.h"
#include "runtime/assets/Asset.h"

namespace Engine::Framework {

using DelegateResourceLoaded =
    std::function<void(const std::string& strPath, const rt::AssetPtr& obj)>;

// What callers may read and set on a record.
class IResourceInfo {
public:
    virtual ~IResourceInfo() = default;

    std::string strPath;
    std::vector<PoolConfig> Pools;  // empty: none bound
    rt::AssetPtr RawObject;         // none while loading or after a failed load
};

class ResourceInfo final : public IResourceInfo {
public:
    // Release delay after the last check that saw the record referenced:
    // 10 minutes keeps assets of the current phase warm between uses.
    static constexpr std::int64_t CONST_RELEASE_MAX_TIME = 600000;            // ms
    static constexpr std::int64_t CONST_LOW_MEMORY_RELEASE_MAX_TIME = 60000;  // ms, low memory

    // The path is not stored; the creator sets strPath.
    explicit ResourceInfo(const std::string& /*path*/) {}

    // None is ignored; during a delivery the callback waits for the next one.
    void AddLoadedCallback(DelegateResourceLoaded cb);
    bool HasLoadedCallbacks() const {
        return !EventResourceLoaded.empty() || !EventResourceLoadedDelay.empty();
    }
    void AddRef();
    void SubRef();
    int Ref() const { return m_nRef; }
    std::int64_t ReleaseTime() const { return m_nReleaseTime; }
    // Now + 1 minute in low-memory mode, else now + 10 minutes.
    void UpdateReleaseTime(bool bLowMemory);
    void UpdateReleaseTime(bool bLowMemory, std::int64_t now) {
        m_nReleaseTime =
            now + (bLowMemory ? CONST_LOW_MEMORY_RELEASE_MAX_TIME : CONST_RELEASE_MAX_TIME);
    }
    // True when a bound pool has instances handed out.
    bool HaveSpawnItem() const;

    // Calls the waiting callbacks with (strPath, RawObject). Each exception
    // a callback throws goes to `onError` (when given) after the others ran.
    void BroadcastLoaded(const std::function<void(std::exception_ptr)>& onError = {});
    // Calls every waiting callback, the delayed ones too, with none: the
    // record is gone and nothing will deliver to them.
    void BroadcastDropped(const std::function<void(std::exception_ptr)>& onError = {});

    E_ResourcePersistType ResourcePersistType = E_ResourcePersistType::AutoRelease;
    E_LoadPRI PRI = E_LoadPRI::Default;

private:
    void LogRef(const char* verb) const;

    std::vector<DelegateResourceLoaded> EventResourceLoaded;
    std::vector<DelegateResourceLoaded> EventResourceLoadedDelay;
    int m_nRef = 0;
    std::int64_t m_nReleaseTime = 0;  // tick count (ms); 0 until the first check sets it
    bool _Broadcasting = false;
};

}  // namespace Engine::Framework
