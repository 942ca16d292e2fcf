// ResourceLoadTask: one load in progress in the archive loader (an asset, or
// a scene as the only scene or on top), with what it needs along the way:
// ResourceDependenceInfo (the archives it holds a reference on, then the
// loaded asset) and ResourceLoader (the asynchronous read of one asset).
//
// A task gathers its archives (its own first, then every dependency the
// manifest names), waits for the ones being opened, then reads the asset.
// It ends exactly once: its load callbacks get the asset (none on failure),
// then its finish callbacks get the path. A stopped task gives back its
// archive references and calls only its finish callbacks.
//
// Archive references: a successful asset load hands its references to the
// loaded-asset entry (LoaderManagerBasic keeps it until the path is
// unloaded); a task that ends without an asset gives them back at once, so
// an archive that failed to open is tried again by the next request.
//
// Ownership: shared; the loader's maps, listeners and routines in flight
// hold the task, and a routine finds a stopped task through m_bDestroy.
// Thread rule: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Delegate.h"
#include "framework/resource/AbstractLoaderManager.h"
#include "framework/resource/AssetBundleInfo.h"
#include "runtime/RoutineRunner.h"
#include "runtime/assets/Asset.h"

namespace Engine::Framework {

// One asset load: the path, the asset once read, and the archives it holds.
struct ResourceDependenceInfo {
    std::string strPath;
    rt::AssetPtr rawObj;
    std::vector<std::shared_ptr<AssetBundleInfo>> ltDepAssetBundleInfo;
};

// Reads one asset of an open archive over frames.
class ResourceLoader : public std::enable_shared_from_this<ResourceLoader> {
public:
    using FINISH_CALLBACK = std::function<void(const std::string& name, const rt::AssetPtr& obj)>;

    // Starts the read on the I/O thread; `finish_callback` runs on the main
    // thread when it is done, unless Stop was called first.
    void StartLoad(const rt::AssetArchivePtr& asset, std::string resName,
                   FINISH_CALLBACK finish_callback);
    void Stop() { m_bStop = true; }
    float Progress() const { return m_fProgress; }

private:
    static rt::Routine Run(std::shared_ptr<ResourceLoader> self,
                           std::shared_ptr<rt::AssetReadOperation> operation, std::string resName,
                           FINISH_CALLBACK finish_callback);

    float m_fProgress = 0.0f;
    bool m_bStop = false;
};

class ResourceLoadTask : public std::enable_shared_from_this<ResourceLoadTask> {
public:
    using OnResourceLoaded = AbstractLoaderManager::OnResourceLoaded;
    using OnTaskFinish = Delegate<void(const std::string& strResourcePath)>;

    // A new task, or none when the path names no archive: then the error
    // line "can`t get packageName with path: " plus the path is logged and
    // `cb` gets (path, none) at once. Asset tasks take the package name as
    // key, scene tasks the scene name.
    static std::shared_ptr<ResourceLoadTask> CreateTask(TResourceBundleType bundleType,
                                                        std::string_view strResPath,
                                                        OnResourceLoaded cb,
                                                        OnTaskFinish onTaskFinish);

    // Looks the dependencies up and gathers the archives (see the file comment).
    void Start();
    // Ends the task without an asset: stops its reader, gives back its
    // archive references (closing opened archives that drop to 0), drops the
    // load callbacks uncalled and calls the finish callbacks.
    void Stop();
    // Drops both callback lists and the package names.
    void Release();
    // Gives back the archive references (not below 0) and removes this
    // task's listeners; archives are closed later by an unload pass.
    void ReleaseDep();
    // ReleaseDep, then unloads the task's additive scene.
    void ReleaseDepAndUnloadScene();

    void AddResourceLoaded(OnResourceLoaded cb);
    void AddTaskFinish(OnTaskFinish cb);
    void RemoveTaskFinish(const OnTaskFinish& cb);

    TResourceBundleType BundleType() const { return _resourceBundleType; }
    const std::string& PackageName() const { return strPackageName; }
    const std::vector<std::string>& DepPackageNames() const { return ltDepPackageName; }
    const ResourceDependenceInfo& DependenceInfo() const { return *_iResourceDependenceInfo; }
    bool IsDestroyed() const { return m_bDestroy; }
    float SceneProgress() const { return m_SceneProgress; }

    std::string strResourcePath;
    bool bAsync = false;

private:
    void OnGetDepInfo();
    void OnSingleDepPackageLoaded(const std::string& _strPackageName, AssetBundleInfo& _info);
    bool AllDepsOpened() const;
    void DoRealLoadResource();
    void AssetsLoadFinish(const std::string& strName, const rt::AssetPtr& obj);
    // Calls the load callbacks with `obj` and then the finish callbacks, each list once.
    void Finish(const rt::AssetPtr& obj);
    // Gives back every archive reference this task holds, closing opened
    // archives that nothing references any more.
    void GiveBackArchives();
    void RefreshLoadResourceProgress();
    static rt::Routine RunSceneProgress(std::shared_ptr<ResourceLoadTask> self,
                                        rt::AsyncOperationPtr operation);

    std::string strPackageName;
    std::vector<std::string> ltDepPackageName;
    TResourceBundleType _resourceBundleType = TResourceBundleType::Asset;
    std::vector<OnResourceLoaded> cbResourceLoaded;
    std::vector<OnTaskFinish> cbTaskFinish;
    int nLoadResourceProgressCur = 0;
    int nLoadResourceProgressTotal = 0;
    std::shared_ptr<ResourceDependenceInfo> _iResourceDependenceInfo;
    std::shared_ptr<ResourceLoader> _aResourceLoader;
    float m_SceneProgress = 0.0f;
    bool m_bDestroy = false;
    bool m_bFinished = false;
    bool m_bReading = false;
};

}  // namespace Engine::Framework
