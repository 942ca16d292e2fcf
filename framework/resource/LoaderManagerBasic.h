// LoaderManagerBasic: turns a resource path into a loaded asset. It opens the
// asset's archive and every archive the dependency manifest names for it
// (each once, shared through reference counts), reads the asset at once or
// over frames, joins requests for one path, runs at most
// CONST_MAX_PRE_LOAD_TASK_COUNT asynchronous asset loads at once (the others
// wait, oldest first, one starting per finished task; synchronous requests
// never wait) and closes an archive when the last loaded asset that needs it
// is unloaded. Scenes load the same way and then go to the engine's scene
// loader.
//
// Archive files are the package name plus ".bundle", taken from the writable
// art folder when a patch put one there, else from the shipped one, and read
// from byte BundleOffset(). Archive names that come from content (the
// manifest's dependency lists, package segments of paths) are checked before
// they become paths; unsafe ones are refused with an error line.
//
// After a patch: ClearResource on the resource manager (unloads every asset,
// so their archives close), then Release (closes the manifest and every
// archive nothing references) and ReloadManifest (reads the new manifest):
// later loads open the new archive files.
//
// Failures are error lines and a none asset for the callbacks; nothing
// throws out of the loader except IsExistResource (not implemented) and
// the callbacks themselves.
//
// Thread rule: main thread only; the asynchronous steps are routines on
// CoroutineManager that poll engine operations once per frame.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/resource/AbstractLoaderManager.h"
#include "framework/resource/AssetBundleInfo.h"
#include "framework/resource/ResourceLoadTask.h"
#include "base/NoDestructor.h"
#include "runtime/assets/DependencyManifest.h"

namespace Engine::Framework {

class LoaderManagerBasic final : public AbstractLoaderManager {
public:
    // At most this many running asset tasks accept asynchronous newcomers.
    static constexpr int CONST_MAX_PRE_LOAD_TASK_COUNT = 6;

    template <typename V>
    using NameMap = std::map<std::string, V, std::less<>>;

    static LoaderManagerBasic& Instance();

    // Loads an asset; `onLoaded` gets it, or none on failure (see the file comment).
    void LoadResource(std::string_view strResourcePath, OnResourceLoaded onLoaded,
                      bool bAsync) override;
    // Loads a scene with its archives; `cb` is called only when no task can
    // be made. A main scene reports through the progress event (type 100).
    void LoadScene(std::string_view strResourcePath, TResourceBundleType bundleType,
                   OnResourceLoaded cb, bool useAssetBundle) override;
    void UnloadUIScene(std::string_view strResourcePath) override;
    void Init() override {}
    // Closes the manifest archive (with its objects) and forgets the
    // manifest; archives that nothing references are closed too, and
    // openings that nobody waits for are forgotten, so that after a patch no
    // stale archive is reused.
    void Release() override;
    void ReleaseSceneDep() override;
    void SystemGC() override;
    void AsyncSystemGC(GCCallback cb) override;
    void UnLoadUnUsedAssetBundles() override;
    void UnLoadResource(const rt::AssetPtr& obj) override;
    void UnLoadResource(std::string_view strResourcePath, bool bForce) override;
    // Opens the manifest archive at once and reads the manifest; an archive
    // still open from before is closed first.
    void ReloadManifest() override;
    // Throws std::logic_error: not implemented.
    bool IsExistResource(std::string_view relativePath) override;
    std::vector<std::string> GetDepPackageNames(std::string_view, std::string_view) override {
        return {};
    }
    // The package followed by all its dependencies in the manifest's order,
    // unsafe names, repeats and the package itself left out; opens the
    // manifest first when none is loaded.
    std::vector<std::string> GetDepPackageNamesManifest(std::string_view strResourcePath,
                                                        std::string_view strPackageName);
    // Empties every map and list (editor support).
    void ClearMapLoaderOnEdit();

    // --- state, for the tasks and for tests ---
    const NameMap<std::shared_ptr<AssetBundleInfo>>& BundleLoaded() const {
        return m_mapBundleLoaded;
    }
    const NameMap<std::shared_ptr<AssetBundleInfo>>& BundleLoading() const {
        return m_mapBundleLoading;
    }
    const NameMap<std::shared_ptr<ResourceDependenceInfo>>& LoadedGOInfoByPath() const {
        return m_mapLoadedGOInfoByPath;
    }
    const NameMap<std::shared_ptr<ResourceLoadTask>>& RunningTasks() const { return m_dirTask; }
    const std::deque<std::shared_ptr<ResourceLoadTask>>& DelayLoadTasks() const {
        return m_ltDelayLoadTask;
    }
    const std::shared_ptr<rt::DependencyManifest>& Manifest() const { return manifest; }
    const std::shared_ptr<ResourceLoadTask>& SceneTask() const { return _sceneTask; }
    const std::shared_ptr<ResourceLoadTask>& SecondSceneTask() const { return _secondSceneTask; }

private:
    friend class ResourceLoadTask;
    friend class AssetBundleInfo;
    template <typename T>
    friend class rt::NoDestructor;
    LoaderManagerBasic() = default;

    std::shared_ptr<ResourceLoadTask> MakeAssetTask(std::string_view path,
                                                    OnResourceLoaded onLoaded, bool bAsync);
    void OnTaskFinish(const std::string& strResourcePath, const ResourceLoadTask* task);
    // Closes the archive and removes it from the "loaded" map.
    void CloseLoaded(const std::shared_ptr<AssetBundleInfo>& info);

    NameMap<std::shared_ptr<AssetBundleInfo>> m_mapBundleLoaded;
    NameMap<std::shared_ptr<AssetBundleInfo>> m_mapBundleLoading;
    NameMap<std::shared_ptr<ResourceDependenceInfo>> m_mapLoadedGOInfoByPath;
    NameMap<std::shared_ptr<ResourceLoadTask>> m_dirTask;
    std::deque<std::shared_ptr<ResourceLoadTask>> m_ltDelayLoadTask;
    std::shared_ptr<ResourceLoadTask> _sceneTask;
    std::shared_ptr<ResourceLoadTask> _secondSceneTask;
    std::shared_ptr<rt::DependencyManifest> manifest;
    rt::AssetArchivePtr manifestAssetBundle;
    std::vector<std::shared_ptr<AssetBundleInfo>> m_ltDelAssetBundle;  // scratch of one unload pass
};

// The loader the framework uses.
class LoaderManager {
public:
    static AbstractLoaderManager& Instance() { return LoaderManagerBasic::Instance(); }
};

}  // namespace Engine::Framework
