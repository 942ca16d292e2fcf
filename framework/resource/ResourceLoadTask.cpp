/*
 * Drives one load from a resource path to its callbacks. CreateTask derives the package or scene
 * key; Start then fetches the archive names, and OnGetDepInfo takes a reference on each archive,
 * opening those that nobody has opened yet. When AllDepsOpened holds, DoRealLoadResource starts
 * the asset read or the scene load. An asset load ends through Finish, or early through Stop, and
 * m_bDestroy and m_bFinished turn late notifications away. The references listed in
 * _iResourceDependenceInfo either pass to the loaded-asset map or go back through
 * GiveBackArchives.
 */
#include "framework/resource/ResourceLoadTask.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "framework/core/CoroutineManager.h"
#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/ResourceLoaderTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/assets/ContentName.h"
#include "runtime/assets/SceneManager.h"

namespace Engine::Framework {

// --- ResourceLoader ---

void ResourceLoader::StartLoad(const rt::AssetArchivePtr& asset, std::string resName,
                               FINISH_CALLBACK finish_callback) {
    m_fProgress = 0.0f;
    // This needs its own statement: resName is moved into the routine below, and the order in
    // which the arguments of one call are evaluated is not fixed.
    auto operation = asset->LoadAssetAsync(resName);
    CoroutineManager::Instance().StartCoroutineSingle(Run(
        shared_from_this(), std::move(operation), std::move(resName), std::move(finish_callback)));
}

// Static, with its parameters taken by value: they are stored in the coroutine frame, so the
// loader and the operation stay alive between frames even if the task lets go of them. A reference
// parameter could dangle after the first co_await.
rt::Routine ResourceLoader::Run(std::shared_ptr<ResourceLoader> self,
                                std::shared_ptr<rt::AssetReadOperation> operation,
                                std::string resName, FINISH_CALLBACK finish_callback) {
    while (!operation->isDone()) {
        self->m_fProgress = operation->progress();
        co_await rt::NextFrame();
    }
    self->m_fProgress = 1.0f;
    // Stop does not cut the read short. The loop still polls to the end, and only the callback is
    // left out.
    if (!self->m_bStop && finish_callback) {
        finish_callback(resName, operation->asset());
    }
}

// --- ResourceLoadTask ---

std::shared_ptr<ResourceLoadTask> ResourceLoadTask::CreateTask(TResourceBundleType bundleType,
                                                               std::string_view strResPath,
                                                               OnResourceLoaded cb,
                                                               OnTaskFinish onTaskFinish) {
    std::string key;
    switch (bundleType) {
        case TResourceBundleType::Asset:
            key = ResourceLoaderTools::GetPackageName(strResPath, false);
            break;
        case TResourceBundleType::Scene:
        case TResourceBundleType::SceneAdditive:
            key = ResourceLoaderTools::GetSceneName(strResPath, false);
            break;
    }
    // The name becomes a file name in the art folder: a path from content
    // must not lead anywhere else.
    if (key.empty() || !rt::IsSafeContentName(key)) {
        // The finish callback is not called on this path, since no task ever existed; the null
        // return is the caller's only sign of that.
        LogUtils::LogError(std::string("can`t get packageName with path: ").append(strResPath));
        if (cb) {
            cb(std::string(strResPath), nullptr);
        }
        return nullptr;
    }
    auto task = std::make_shared<ResourceLoadTask>();
    task->_resourceBundleType = bundleType;
    task->strResourcePath = std::string(strResPath);
    task->AddTaskFinish(std::move(onTaskFinish));
    task->strPackageName = std::move(key);
    task->_iResourceDependenceInfo = std::make_shared<ResourceDependenceInfo>();
    task->_iResourceDependenceInfo->strPath = task->strResourcePath;
    task->AddResourceLoaded(std::move(cb));
    return task;
}

void ResourceLoadTask::AddResourceLoaded(OnResourceLoaded cb) {
    if (cb) {
        cbResourceLoaded.push_back(std::move(cb));
    }
}

void ResourceLoadTask::AddTaskFinish(OnTaskFinish cb) {
    if (cb) {
        cbTaskFinish.push_back(std::move(cb));
    }
}

void ResourceLoadTask::RemoveTaskFinish(const OnTaskFinish& cb) {
    // Searches from the back, so the latest equal entry goes. With [A, B, A] and cb equal to A,
    // the reverse iterator stands on index 2, and std::next(it).base() is the forward iterator to
    // that same index.
    const auto it = std::find(cbTaskFinish.rbegin(), cbTaskFinish.rend(), cb);
    if (it != cbTaskFinish.rend()) {
        cbTaskFinish.erase(std::next(it).base());
    }
}

void ResourceLoadTask::Start() {
    // Callbacks run during a synchronous load may drop the last outside owner, so this keeps the
    // task alive until Start returns.
    const auto keep = shared_from_this();
    ltDepPackageName =
        LoaderManagerBasic::Instance().GetDepPackageNamesManifest(strResourcePath, strPackageName);
    OnGetDepInfo();
}

void ResourceLoadTask::OnGetDepInfo() {
    if (m_bDestroy) {
        return;
    }
    auto& loader = LoaderManagerBasic::Instance();
    auto& deps = _iResourceDependenceInfo->ltDepAssetBundleInfo;
    nLoadResourceProgressCur = 0;
    nLoadResourceProgressTotal = static_cast<int>(ltDepPackageName.size());
    // Names that are neither loaded nor opening are collected here and opened in a second pass.
    // The references on archives already present are thus held before an opening can run
    // callbacks.
    std::vector<std::string> missing;
    bool opening = false;
    // The archives store the listener, so it holds the task weakly: waiting for an archive does
    // not keep a task alive, and a notification after the task is gone does nothing.
    const std::weak_ptr<ResourceLoadTask> weak = weak_from_this();
    const auto listener = [weak](const std::string& name, AssetBundleInfo& info) {
        if (const auto task = weak.lock()) {
            task->OnSingleDepPackageLoaded(name, info);
        }
    };
    for (const std::string& name : ltDepPackageName) {
        if (const auto it = loader.m_mapBundleLoaded.find(name);
            it != loader.m_mapBundleLoaded.end()) {
            it->second->AddRef();
            deps.push_back(it->second);
            ++nLoadResourceProgressCur;
            RefreshLoadResourceProgress();
        } else if (const auto at = loader.m_mapBundleLoading.find(name);
                   at != loader.m_mapBundleLoading.end()) {
            at->second->AddRef();
            deps.push_back(at->second);
            // The task's address is the key under which GiveBackArchives and ReleaseDep later
            // remove the listener.
            at->second->AddListener(this, listener);
            opening = true;
        } else {
            missing.push_back(name);
        }
    }
    if (missing.empty()) {
        // With three names, two loaded and one being opened elsewhere, progress stands at 2 of 3
        // and the task returns here; OnSingleDepPackageLoaded starts the read later.
        if (!opening) {
            DoRealLoadResource();
        }
        return;
    }
    const auto keep = shared_from_this();
    for (const std::string& name : missing) {
        if (m_bDestroy || m_bFinished) {
            return;  // a callback run by an earlier opening ended the task
        }
        auto info = std::make_shared<AssetBundleInfo>();
        // Listener, reference and the entry in deps must all be in place before the opening
        // starts. A synchronous opening can end the task inside the call, and GiveBackArchives
        // returns only what deps lists. The count of 1 is this task's own reference.
        info->AddListener(this, listener);
        info->strPackageName = name;
        info->nRef = 1;
        deps.push_back(info);
        if (bAsync) {
            CoroutineManager::Instance().StartCoroutineSingle(info->StartToLoadAssetBundle(name));
        } else {
            info->StartToLoadAssetBundleSync(name);
        }
    }
}

void ResourceLoadTask::OnSingleDepPackageLoaded(const std::string& _strPackageName,
                                                AssetBundleInfo& _info) {
    if (m_bDestroy || m_bFinished) {
        return;
    }
    ++nLoadResourceProgressCur;
    RefreshLoadResourceProgress();
    // A failed archive is logged but does not end the load at this point. DoRealLoadResource
    // checks the handle of the task's own archive only, so the read can go ahead without a
    // dependency.
    if (!_info.Bundle()) {
        LogUtils::LogError("ResourceLoadTask OnSingleDepPackageLoaded can`t find bundle: " +
                           _strPackageName);
    }
    if (AllDepsOpened()) {
        DoRealLoadResource();
    }
}

// Asks the loaded map rather than the progress counter, which serves only the display. Being in
// the map is enough, even without a usable handle, and an empty name list counts as opened.
bool ResourceLoadTask::AllDepsOpened() const {
    const auto& loaded = LoaderManagerBasic::Instance().m_mapBundleLoaded;
    return std::all_of(ltDepPackageName.begin(), ltDepPackageName.end(),
                       [&loaded](const std::string& name) { return loaded.contains(name); });
}

void ResourceLoadTask::DoRealLoadResource() {
    // More than one archive notification can find everything opened; only the first may start the
    // read.
    if (m_bReading) {
        return;
    }
    m_bReading = true;
    auto& loader = LoaderManagerBasic::Instance();
    switch (_resourceBundleType) {
        case TResourceBundleType::SceneAdditive:
            rt::SceneManager::LoadSceneAsync(strPackageName, rt::LoadSceneMode::Additive);
            return;
        case TResourceBundleType::Scene: {
            // Set before the load is requested, so the flag is already up when the scene switch
            // begins.
            loader.SwitchingLevel = true;
            auto operation =
                rt::SceneManager::LoadSceneAsync(strPackageName, rt::LoadSceneMode::Single);
            CoroutineManager::Instance().StartCoroutineSingle(
                RunSceneProgress(shared_from_this(), std::move(operation)));
            return;
        }
        case TResourceBundleType::Asset:
            break;
    }
    const auto it = loader.m_mapBundleLoaded.find(strPackageName);
    if (it == loader.m_mapBundleLoaded.end()) {
        LogUtils::LogError("can`t find bundle: " + strPackageName);
        GiveBackArchives();
        Finish(nullptr);
        return;
    }
    // An entry can be in the map without a bundle when its opening failed. AssetsLoadFinish with
    // none then gives the references back and tells the callbacks.
    const rt::AssetArchivePtr bundle = it->second->Bundle();
    if (!bundle) {
        LogUtils::LogError("ab null, strResourcePath:{0} strPackageName:{1} Frame:{2}",
                           strResourcePath, strPackageName, rt::Time::frameCount());
        AssetsLoadFinish(strResourcePath, nullptr);
        return;
    }
    if (bAsync) {
        _aResourceLoader = std::make_shared<ResourceLoader>();
        // The read routine owns the ResourceLoader but not the task, so a result that arrives
        // after the task is gone is dropped.
        const std::weak_ptr<ResourceLoadTask> weak = weak_from_this();
        _aResourceLoader->StartLoad(bundle, strResourcePath,
                                    [weak](const std::string& name, const rt::AssetPtr& obj) {
                                        if (const auto task = weak.lock()) {
                                            task->AssetsLoadFinish(name, obj);
                                        }
                                    });
        return;
    }
    AssetsLoadFinish(strResourcePath, bundle->LoadAsset(strResourcePath));
}

void ResourceLoadTask::AssetsLoadFinish(const std::string& strName, const rt::AssetPtr& obj) {
    if (m_bDestroy || m_bFinished) {
        return;
    }
    if (!obj) {
        LogUtils::LogError("AssetBundle 中的资源是空： " + strName);
    }
    _iResourceDependenceInfo->rawObj = obj;
    auto& loaded = LoaderManagerBasic::Instance().m_mapLoadedGOInfoByPath;
    // If another load of the same path has already made an entry, that entry stays and this task
    // returns its own references, yet its callbacks still receive the asset.
    if (_resourceBundleType == TResourceBundleType::Asset && obj &&
        !loaded.contains(strResourcePath)) {
        // From now on the archive references belong to the loaded entry.
        loaded.emplace(strResourcePath, _iResourceDependenceInfo);
    } else {
        // Nothing keeps this load: its references go back now, or the
        // archives (a failed one included) would stay for good.
        GiveBackArchives();
    }
    // Comes after the map and the references are settled, so a load callback that looks the path
    // up finds the final state.
    Finish(obj);
}

void ResourceLoadTask::Finish(const rt::AssetPtr& obj) {
    if (m_bFinished) {
        return;
    }
    // Set before any callback runs, so a callback that calls Stop does not give back archives that
    // now belong to the loaded entry, and a nested Finish returns at once.
    m_bFinished = true;
    const auto keep = shared_from_this();
    const std::string path = strResourcePath;
    auto loadedCallbacks = std::move(cbResourceLoaded);
    cbResourceLoaded.clear();
    // A throwing callback must not keep the task running for good: every
    // callback and the finish handlers run, then the first error goes on.
    std::exception_ptr first;
    for (const auto& cb : loadedCallbacks) {
        try {
            cb(path, obj);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    // Taken only after the load callbacks have run, so finish callbacks they add or remove are
    // respected. If one of them called Stop, the list has been served there and is empty here,
    // which keeps each finish callback to one call.
    auto finishCallbacks = std::move(cbTaskFinish);
    cbTaskFinish.clear();
    for (const auto& cb : finishCallbacks) {
        cb(path);
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

void ResourceLoadTask::GiveBackArchives() {
    auto& loader = LoaderManagerBasic::Instance();
    // Moving the list out first makes a second call do nothing, so no reference is returned twice.
    auto deps = std::move(_iResourceDependenceInfo->ltDepAssetBundleInfo);
    _iResourceDependenceInfo->ltDepAssetBundleInfo.clear();
    for (const auto& info : deps) {
        info->SubRef();
        info->RemoveListener(this);
        // An archive shared by two tasks goes from 2 to 1 and stays open; the second return brings
        // it to 0 and closes it.
        if (info->Ref() == 0) {
            loader.CloseLoaded(info);
        }
    }
}

void ResourceLoadTask::Stop() {
    if (m_bDestroy) {
        return;
    }
    // Set first, so a finish callback that calls Stop again returns at once.
    m_bDestroy = true;
    const auto keep = shared_from_this();
    if (_aResourceLoader) {
        _aResourceLoader->Stop();
    }
    if (!m_bFinished) {
        GiveBackArchives();  // after a successful load they belong to the loaded entry
    }
    m_bFinished = true;
    cbResourceLoaded.clear();
    auto finishCallbacks = std::move(cbTaskFinish);
    cbTaskFinish.clear();
    for (const auto& cb : finishCallbacks) {
        cb(strResourcePath);
    }
}

void ResourceLoadTask::Release() {
    cbResourceLoaded.clear();
    cbTaskFinish.clear();
    // ReleaseDepAndUnloadScene needs this name to unload the scene, so it has to run before
    // Release; afterwards it would only return references.
    strPackageName.clear();
    ltDepPackageName.clear();
    ltDepPackageName.shrink_to_fit();
}

// Unlike GiveBackArchives, this leaves an archive open at 0. After a successful load the loaded
// entry shares this same dependence record, so its list is emptied too.
void ResourceLoadTask::ReleaseDep() {
    auto deps = std::move(_iResourceDependenceInfo->ltDepAssetBundleInfo);
    _iResourceDependenceInfo->ltDepAssetBundleInfo.clear();
    for (const auto& info : deps) {
        info->SubRef();
        info->RemoveListener(this);
    }
}

void ResourceLoadTask::ReleaseDepAndUnloadScene() {
    ReleaseDep();
    if (!strPackageName.empty()) {
        rt::SceneManager::UnloadSceneAsync(strPackageName);
    }
}

void ResourceLoadTask::RefreshLoadResourceProgress() {
    if (_resourceBundleType != TResourceBundleType::Scene) {
        return;
    }
    // Archives weigh 80 percent and the scene 20: two of four archives with no scene progress give
    // 0.4, and all archives with the scene at 0.5 give 0.9. A total of 0 counts as complete, which
    // avoids dividing by zero.
    const float archives = nLoadResourceProgressTotal > 0
                               ? static_cast<float>(nLoadResourceProgressCur) /
                                     static_cast<float>(nLoadResourceProgressTotal)
                               : 1.0f;
    const float scene = std::clamp(m_SceneProgress, 0.0f, 1.0f);
    // The last report of a finished load is exactly 1, whatever the rounding.
    const float fraction =
        (archives >= 1.0f && scene >= 1.0f) ? 1.0f : archives * 0.8f + scene * 0.2f;
    LoaderManagerBasic::Instance().UpdateLoadProgress(fraction,
                                                      AbstractLoaderManager::LOAD_TYPE_SCENE);
}

rt::Routine ResourceLoadTask::RunSceneProgress(std::shared_ptr<ResourceLoadTask> self,
                                               rt::AsyncOperationPtr operation) {
    // Waiting ends at 0.9 or when the operation is done, whichever comes first, and the scene
    // share then jumps to full. A null operation skips the loop and reports the scene as complete
    // at once.
    while (operation && !operation->isDone() && operation->progress() < 0.9f) {
        self->m_SceneProgress = operation->progress();
        self->RefreshLoadResourceProgress();
        co_await rt::NextFrame();
    }
    self->m_SceneProgress = 1.0f;
    self->RefreshLoadResourceProgress();
}

}  // namespace Engine::Framework
