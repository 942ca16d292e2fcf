// AbstractLoaderManager: the archive loader's contract, as the resource
// manager and the launcher see it (LoaderManager::Instance()). The one
// implementation is LoaderManagerBasic.
//
// Delegates:
// - OnResourceLoaded(path, asset): a finished asset load; the asset is none
//   when the load failed.
// - DelegateLoadProgress(fraction 0..1, nLoadType): 100 for main scene loads,
//   10 when the resource manager delivers an asset.
// - OnLoadResourceExternal / OnLoadSceneExternal: editor hooks that take
//   over loading while EditorUserAssetBundle is false.
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Delegate.h"
#include "runtime/assets/Asset.h"

namespace Engine::Framework {

// How a load task reads its target.
enum class TResourceBundleType : int {
    Asset = 10,           // an asset read out of its archive
    Scene = 100,          // a scene loaded as the only scene
    SceneAdditive = 101,  // a scene loaded on top of the current one
};

class AbstractLoaderManager {
public:
    using OnResourceLoaded =
        std::function<void(const std::string& strResourcePath, const rt::AssetPtr& objResource)>;
    using DelegateLoadProgress = Delegate<void(float pct, int nLoadType)>;
    using GCCallback = std::function<void()>;
    using OnTaskFinishHook = std::function<void(const std::string& strResourcePath)>;
    using OnLoadResourceExternal = std::function<void(
        const std::string& strResourcePath, const OnResourceLoaded& onLoaded, bool bAsync)>;
    using OnLoadSceneExternal =
        std::function<void(const std::string& strResourcePath, bool additive,
                           const OnResourceLoaded& cb, const OnTaskFinishHook& onTaskFinish)>;

    static constexpr int LOAD_TYPE_SCENE = 100;  // progress of a main scene load
    static constexpr int LOAD_TYPE_ASSET = 10;   // the resource manager delivered an asset

    AbstractLoaderManager() = default;
    AbstractLoaderManager(const AbstractLoaderManager&) = delete;
    AbstractLoaderManager& operator=(const AbstractLoaderManager&) = delete;
    virtual ~AbstractLoaderManager() = default;

    virtual void LoadResource(std::string_view strResourcePath, OnResourceLoaded onLoaded,
                              bool bAsync) = 0;
    virtual void LoadScene(std::string_view strResourcePath, TResourceBundleType bundleType,
                           OnResourceLoaded cb, bool useAssetBundle) = 0;
    virtual void UnloadUIScene(std::string_view strResourcePath) = 0;
    virtual void Init() = 0;
    virtual void Release() = 0;
    virtual void ReleaseSceneDep() {}
    virtual void SystemGC() = 0;
    virtual void AsyncSystemGC(GCCallback cb) = 0;
    virtual void UnLoadUnUsedAssetBundles() = 0;
    virtual void UnLoadResource(const rt::AssetPtr& obj) = 0;
    virtual void UnLoadResource(std::string_view strResourcePath, bool bForce) = 0;
    virtual void ReloadManifest() = 0;
    virtual bool IsExistResource(std::string_view relativePath) = 0;
    virtual std::vector<std::string> GetDepPackageNames(std::string_view strResourcePath,
                                                        std::string_view strPackageName) = 0;
    // Sends the progress to every listener, in the order added.
    virtual void UpdateLoadProgress(float pct, int nLoadType);

    // Progress listeners (the resource manager adds and removes them).
    void AddEventLoadProgress(const DelegateLoadProgress& listener);
    // Removes the latest equal registration.
    void RemoveEventLoadProgress(const DelegateLoadProgress& listener);
    void ClearEventLoadProgress() { EventLoadProgress.clear(); }

    bool EditorUserAssetBundle = true;
    OnLoadResourceExternal LoadResourceExternal;
    OnLoadSceneExternal LoadSceneExternal;
    std::vector<DelegateLoadProgress> EventLoadProgress;
    // True from the start of a main scene load; the loader never clears it.
    bool SwitchingLevel = false;
};

}  // namespace Engine::Framework
