// AbstractResourceManager: the front door through which the framework and
// the game code obtain assets (ResourceManager::Instance()). A caller asks
// for a resource path with a completion callback, a priority, a persistence
// class and a synchronous-or-asynchronous flag; the manager keeps one
// record per path with a reference count and unloads a resource on its own
// some time after its last reference went (see ResourceManagerBasic).
//
// Also here: the pooled-instance operations (instances of loaded templates
// from the board, effect and UI pools) and the forwarding of loader
// operations (manifest, progress listeners, memory collection).
//
// Callbacks: DelegateResourceLoaded(strPath, obj); obj is none when the load
// failed or the record was dropped before its asset came (unload, clear).
//
// Thread rule: main thread only.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/resource/AbstractLoaderManager.h"
#include "framework/resource/PoolConfig.h"
#include "framework/resource/ResourceInfo.h"
#include "framework/resource/ResourceTypes.h"
#include "runtime/Quaternion.h"
#include "runtime/Transform.h"
#include "runtime/Vector3.h"
#include "runtime/assets/Asset.h"

namespace Engine::Framework {

class AbstractResourceManager {
public:
    using DelegateResourceLoaded = Engine::Framework::DelegateResourceLoaded;
    using SpawnAction = std::function<void(rt::GameObject&)>;

    AbstractResourceManager() = default;
    AbstractResourceManager(const AbstractResourceManager&) = delete;
    AbstractResourceManager& operator=(const AbstractResourceManager&) = delete;
    virtual ~AbstractResourceManager() = default;

    bool IsLowMemory() const { return m_bLowMemory; }
    void SetLowMemory(bool value) { m_bLowMemory = value; }
    int ResourceTaskMax() const { return _resourceTaskMax; }
    // A value <= 0 means no limit.
    void SetResourceTaskMax(int value) { _resourceTaskMax = value <= 0 ? INT_MAX : value; }

    // --- the resource operations ---
    virtual std::shared_ptr<IResourceInfo> GetResourceStateByPath(std::string_view strPath) = 0;
    virtual void OnLowMemoryWarning(int /*nLevel*/) {}
    // Requests the resource and takes one reference. A synchronous request
    // for a loaded asset calls onLoaded before returning; asynchronous
    // callbacks arrive from a later Update.
    virtual void LoadResource(
        std::string_view strPath, DelegateResourceLoaded onLoaded,
        E_LoadPRI pri = E_LoadPRI::Default,
        E_ResourcePersistType ePersistType = E_ResourcePersistType::AutoRelease, bool bSync = false,
        bool bIsFromResources = false) = 0;
    // Gives one reference back; nothing is unloaded at once.
    virtual void ReleaseResource(std::string_view strPath) = 0;
    virtual void LoadScene(std::string_view strResourcePath, bool additiveScene,
                           AbstractLoaderManager::OnResourceLoaded cb, bool useAssetBundle) = 0;
    virtual void UnloadUIScene(std::string_view strResourcePath) = 0;
    // Unloads at once, whatever the count.
    virtual void UnLoadResource(std::string_view strPath) = 0;
    virtual void Update(float fDeltaTime) = 0;
    virtual void ClearResourceByType(E_ResourcePersistType /*eType*/) {}
    virtual void ClearResource() { AsyncSystemGC(nullptr); }
    virtual bool CanbeUnLoadResource(E_ResourcePersistType /*eType*/) { return true; }
    virtual void MustRelease() {}
    virtual void DepthRelease() {}
    virtual void ReloadManifest() { Loader().ReloadManifest(); }
    virtual void ReleaseSceneDep() {}
    virtual void ReleaseSecondSceneDep() {}
    virtual void UnLoadUnUsedAssetBundles() { Loader().UnLoadUnUsedAssetBundles(); }
    virtual void AsyncSystemGC(AbstractLoaderManager::GCCallback cb) {
        Loader().AsyncSystemGC(std::move(cb));
    }
    virtual void AddEventLoadProgress(const AbstractLoaderManager::DelegateLoadProgress& l) {
        Loader().AddEventLoadProgress(l);
    }
    virtual void RemoveEventLoadProgress(const AbstractLoaderManager::DelegateLoadProgress& l) {
        Loader().RemoveEventLoadProgress(l);
    }
    virtual void ClearEventLoadProgress() { Loader().ClearEventLoadProgress(); }
    virtual void SetSwitchingLevel(bool switching) { Loader().SwitchingLevel = switching; }
    virtual bool GetSwitchingLevelState() { return Loader().SwitchingLevel; }
    virtual void SetUseAssetBundle(bool /*use*/) {}
    virtual bool GetUseAssetBundle() { return true; }
    virtual void SetLoadResourceExternalInEditor(AbstractLoaderManager::OnLoadResourceExternal) {}
    virtual void SetLoadSceneExternalInEditor(AbstractLoaderManager::OnLoadSceneExternal) {}
    virtual bool IsExistResource(std::string_view relativePath) {
        return Loader().IsExistResource(relativePath);
    }

    // --- pooled instances ---
    // An instance of the loaded template at strPath from the tag's pool, or
    // none: "资源加载失败，找不到" plus the path when there is no record,
    // none without a line when the asset is not a template.
    rt::GameObject* GetPooled(std::string_view strPath, E_PoolResourceTag ePoolTag,
                              const rt::Vector3& v3Position = {},
                              const rt::Quaternion& quaternion = rt::Quaternion(0, 0, 0, 0),
                              rt::Transform* trsParent = nullptr,
                              const SpawnAction& actionBefore = {});
    // Spawns nCount instances, then gives them all back to the pool, so the
    // pool keeps nCount ready.
    void Preload(std::string_view strPath, E_PoolResourceTag ePoolTag, int nCount);
    // Gives the instance back to the tag's pool, placed at local (99999, 99999, 99999).
    void ReleasePooled(E_PoolResourceTag ePoolTag, rt::GameObject* trs);
    void ReleasePooled(int ePoolTag, rt::GameObject* trs) {
        ReleasePooled(static_cast<E_PoolResourceTag>(ePoolTag), trs);
    }
    // Destroys the sub-pools of the resource's template with their instances.
    void ClearPool(std::string_view strPath);
    static void ClearPool(std::vector<PoolConfig>& pools, const rt::AssetPtr& obj);
    rt::GameObject* GetPooledById(int /*sourceId*/, E_PoolResourceTag /*ePoolTag*/) {
        return nullptr;
    }

protected:
    static AbstractLoaderManager& Loader();

    bool m_bLowMemory = false;
    int _resourceTaskMax = 2;
};

}  // namespace Engine::Framework
