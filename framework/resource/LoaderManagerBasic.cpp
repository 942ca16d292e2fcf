/*
 * Answers an asset request from the first store that knows the path: loaded assets, then running
 * tasks, then waiting ones, and makes a new task only when none does. Asset tasks report their end
 * to OnTaskFinish, which frees the place in m_dirTask and starts the oldest waiting task when
 * there is room. Unloading goes through the same stores, stops tasks and gives back archive
 * counts, closing archives that reach 0. Scene tasks bypass the queue and sit in two slots of
 * their own.
 */
#include "framework/resource/LoaderManagerBasic.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "framework/core/CoroutineManager.h"
#include "framework/resource/ExpansionAssetsRecordTool.h"
#include "framework/resource/ResourceLoaderTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/assets/AssetSystem.h"
#include "runtime/assets/ContentName.h"

namespace Engine::Framework {

namespace {

rt::Routine AsyncGCRoutine(AbstractLoaderManager::GCCallback cb) {
    const rt::AsyncOperationPtr operation = rt::Engine::Get().assets().UnloadUnusedAssetsAsync();
    if (operation) {
        co_await rt::WaitFor(*operation);
    }
    // No collected script heap here: the engine's unload is the whole pass.
    if (cb) {
        cb();
    }
}

}  // namespace

LoaderManagerBasic& LoaderManagerBasic::Instance() {
    static rt::NoDestructor<LoaderManagerBasic> instance;
    return *instance;
}

std::shared_ptr<ResourceLoadTask> LoaderManagerBasic::MakeAssetTask(std::string_view path,
                                                                    OnResourceLoaded onLoaded,
                                                                    bool bAsync) {
    auto task = ResourceLoadTask::CreateTask(TResourceBundleType::Asset, path, std::move(onLoaded),
                                             nullptr);
    if (!task) {
        return nullptr;
    }
    // A plain pointer used only for comparison: capturing the shared pointer would make the task
    // own itself through its own callback.
    const ResourceLoadTask* identity = task.get();
    task->AddTaskFinish(ResourceLoadTask::OnTaskFinish(
        [this, identity](const std::string& strPath) { OnTaskFinish(strPath, identity); }));
    task->bAsync = bAsync;
    return task;
}

void LoaderManagerBasic::LoadResource(std::string_view strResourcePath, OnResourceLoaded onLoaded,
                                      bool bAsync) {
    if (!EditorUserAssetBundle && LoadResourceExternal) {
        LoadResourceExternal(std::string(strResourcePath), onLoaded, bAsync);
        return;
    }
    if (const auto it = m_mapLoadedGOInfoByPath.find(strResourcePath);
        it != m_mapLoadedGOInfoByPath.end()) {
        if (onLoaded) {
            // Copied, because the callback may unload this path and erase the map entry while its
            // path and asset are still in use.
            const auto entry = it->second;
            onLoaded(entry->strPath, entry->rawObj);
        }
        return;
    }
    if (const auto it = m_dirTask.find(strResourcePath); it != m_dirTask.end()) {
        it->second->bAsync = bAsync;
        it->second->AddResourceLoaded(std::move(onLoaded));
        return;
    }
    const auto waiting = std::find_if(
        m_ltDelayLoadTask.begin(), m_ltDelayLoadTask.end(),
        [strResourcePath](const auto& task) { return task->strResourcePath == strResourcePath; });
    // Only asynchronous requests are held back. With 6 tasks running, a seventh asynchronous path
    // queues, while a synchronous one goes on below and becomes the seventh running task.
    if (bAsync && static_cast<int>(m_dirTask.size()) >= CONST_MAX_PRE_LOAD_TASK_COUNT) {
        if (waiting != m_ltDelayLoadTask.end()) {
            (*waiting)->AddResourceLoaded(std::move(onLoaded));
            LogUtils::LogError("PackageLoaderOld::LoadResource:bFindTask");
            return;
        }
        if (auto task = MakeAssetTask(strResourcePath, std::move(onLoaded), bAsync)) {
            m_ltDelayLoadTask.push_back(std::move(task));
        }
        return;
    }
    std::shared_ptr<ResourceLoadTask> task;
    // A waiting task is promoted when a synchronous request wants its path or a place is free; it
    // leaves the queue so that OnTaskFinish cannot start it again.
    if (waiting != m_ltDelayLoadTask.end()) {
        task = *waiting;
        m_ltDelayLoadTask.erase(waiting);
        task->bAsync = bAsync;
        task->AddResourceLoaded(std::move(onLoaded));
    } else {
        task = MakeAssetTask(strResourcePath, std::move(onLoaded), bAsync);
        if (!task) {
            return;
        }
    }
    // Entered before Start: a task that ends inside Start is then found and removed by
    // OnTaskFinish, where entering it afterwards would leave a finished task listed as running.
    m_dirTask.insert_or_assign(task->strResourcePath, task);
    task->Start();
}

void LoaderManagerBasic::OnTaskFinish(const std::string& strResourcePath,
                                      const ResourceLoadTask* task) {
    // The pointer must match too, so a late report from a dropped task does not remove a newer one
    // for the same path.
    if (const auto it = m_dirTask.find(strResourcePath);
        it != m_dirTask.end() && it->second.get() == task) {
        const auto finished = it->second;
        finished->Release();
        m_dirTask.erase(it);
    }
    // Counted after the removal: with 7 running, one end leaves 6 and nothing starts; the next
    // leaves 5 and the oldest waiting task takes the place. Start may end at once and come back
    // here, so queue and map are updated before it.
    if (static_cast<int>(m_dirTask.size()) >= CONST_MAX_PRE_LOAD_TASK_COUNT ||
        m_ltDelayLoadTask.empty()) {
        return;
    }
    auto next = m_ltDelayLoadTask.front();
    m_ltDelayLoadTask.pop_front();
    m_dirTask.insert_or_assign(next->strResourcePath, next);
    next->Start();
}

void LoaderManagerBasic::LoadScene(std::string_view strResourcePath, TResourceBundleType bundleType,
                                   OnResourceLoaded cb, bool /*useAssetBundle*/) {
    if (!EditorUserAssetBundle && LoadSceneExternal) {
        LoadSceneExternal(std::string(strResourcePath),
                          bundleType == TResourceBundleType::SceneAdditive, cb, {});
        return;
    }
    auto task = ResourceLoadTask::CreateTask(bundleType, strResourcePath, std::move(cb), nullptr);
    if (task) {
        task->bAsync = true;
        task->Start();
    }
    std::shared_ptr<ResourceLoadTask>* slot = nullptr;
    if (bundleType == TResourceBundleType::Scene) {
        slot = &_sceneTask;
    } else if (bundleType == TResourceBundleType::SceneAdditive) {
        slot = &_secondSceneTask;
    }
    // The new task starts before the previous one gives back its dependencies, so an archive it
    // has already counted does not drop to 0 in between. When no task could be made, the slot
    // becomes empty and the previous dependencies are still released.
    if (slot != nullptr) {
        const auto previous = std::exchange(*slot, std::move(task));
        if (previous) {
            previous->ReleaseDep();
        }
    }
}

// The path is ignored: there is one slot for an additive scene, and whatever task it holds is
// unloaded. The slot is emptied first, so a second call does nothing.
void LoaderManagerBasic::UnloadUIScene(std::string_view /*strResourcePath*/) {
    if (const auto task = std::exchange(_secondSceneTask, nullptr)) {
        task->ReleaseDepAndUnloadScene();
    }
}

void LoaderManagerBasic::ReleaseSceneDep() {
    if (const auto task = std::exchange(_sceneTask, nullptr)) {
        task->ReleaseDep();
    }
}

void LoaderManagerBasic::CloseLoaded(const std::shared_ptr<AssetBundleInfo>& info) {
    const auto it = m_mapBundleLoaded.find(info->strPackageName);
    if (it == m_mapBundleLoaded.end() || it->second != info) {
        return;  // still opening: its routine closes it when the opening ends
    }
    m_mapBundleLoaded.erase(it);
    info->CloseBundle();
}

void LoaderManagerBasic::UnLoadResource(std::string_view strResourcePath, bool /*bForce*/) {
    // Waiting tasks first, newest first; taken out before they are stopped,
    // because a stop starts the next waiting task.
    std::vector<std::shared_ptr<ResourceLoadTask>> stopped;
    for (auto it = m_ltDelayLoadTask.rbegin(); it != m_ltDelayLoadTask.rend(); ++it) {
        if ((*it)->strResourcePath == strResourcePath) {
            stopped.push_back(*it);
        }
    }
    std::erase_if(m_ltDelayLoadTask, [strResourcePath](const auto& task) {
        return task->strResourcePath == strResourcePath;
    });
    for (const auto& task : stopped) {
        task->Stop();
    }
    if (const auto it = m_dirTask.find(strResourcePath); it != m_dirTask.end()) {
        const auto task = it->second;
        task->Stop();
        // Stop may already have removed the entry through OnTaskFinish, which leaves the old
        // iterator dead, so the path is looked up again and erased only if it still holds this
        // same task.
        if (const auto again = m_dirTask.find(strResourcePath);
            again != m_dirTask.end() && again->second == task) {
            m_dirTask.erase(again);
        }
    }
    const auto entry = m_mapLoadedGOInfoByPath.find(strResourcePath);
    if (entry == m_mapLoadedGOInfoByPath.end()) {
        return;
    }
    const auto info = entry->second;
    m_mapLoadedGOInfoByPath.erase(entry);
    // The loaded entry gives back one count on each archive it lists. An archive shared by two
    // assets goes from 2 to 1 on the first unload and stays open, then from 1 to 0 on the second
    // and closes.
    for (const auto& bundle : info->ltDepAssetBundleInfo) {
        bundle->SubRef();
        if (bundle->Ref() == 0) {
            CloseLoaded(bundle);
        }
    }
    info->ltDepAssetBundleInfo.clear();
}

void LoaderManagerBasic::UnLoadResource(const rt::AssetPtr& obj) {
    if (!obj) {
        return;
    }
    for (const auto& [path, info] : m_mapLoadedGOInfoByPath) {
        if (info->rawObj == obj) {
            // Copied because the call erases the map entry that owns this key; the return is
            // needed too, since the loop's iterator is dead afterwards.
            const std::string found = path;
            UnLoadResource(found, false);
            return;
        }
    }
}

void LoaderManagerBasic::UnLoadUnUsedAssetBundles() {
    m_ltDelAssetBundle.clear();
    // Only the loaded map is searched; openings under way are left to their routines. Records
    // leave the map first and are closed after the loop, so no lookup finds one with a closed
    // handle.
    for (auto it = m_mapBundleLoaded.begin(); it != m_mapBundleLoaded.end();) {
        if (it->second->Ref() <= 0) {
            m_ltDelAssetBundle.push_back(it->second);
            it = m_mapBundleLoaded.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& info : m_ltDelAssetBundle) {
        info->CloseBundle();
    }
    m_ltDelAssetBundle.clear();
}

void LoaderManagerBasic::SystemGC() {
    rt::Engine::Get().assets().UnloadUnusedAssetsAsync();
}

void LoaderManagerBasic::AsyncSystemGC(GCCallback cb) {
    CoroutineManager::Instance().StartCoroutineSingle(AsyncGCRoutine(std::move(cb)));
}

void LoaderManagerBasic::ReloadManifest() {
    LogUtils::Log("ReloadManifest");
    if (manifestAssetBundle) {
        // The same archive cannot be open twice; a reload reads the file anew.
        manifestAssetBundle->Unload(true);
        manifestAssetBundle.reset();
    }
    manifest.reset();
    const std::string path =
        ResourceLoaderTools::GetPackagePath(ResourceLoaderTools::MANIFEST_BUNDLE_NAME);
    manifestAssetBundle = rt::AssetArchive::LoadFromFile(path, AssetBundleInfo::BundleOffset());
    // The manifest is already empty here, so the next dependency query tries the open again.
    if (!manifestAssetBundle) {
        return;
    }
    manifest = rt::AssetCast<rt::DependencyManifest>(
        manifestAssetBundle->LoadAsset(rt::kManifestAssetName));
    if (!manifest) {
        LogUtils::LogError("no dependency manifest in " + path);
    }
}

void LoaderManagerBasic::Release() {
    if (manifestAssetBundle) {
        manifestAssetBundle->Unload(true);
        manifestAssetBundle.reset();
    }
    manifest.reset();
    UnLoadUnUsedAssetBundles();
    // Openings nobody waits for any more would hand the next request the
    // file as it was before a patch; forgotten here, their routines close
    // what they open.
    std::erase_if(m_mapBundleLoading, [](const auto& entry) { return entry.second->Ref() <= 0; });
}

bool LoaderManagerBasic::IsExistResource(std::string_view /*relativePath*/) {
    throw std::logic_error("IsExistResource is not implemented");
}

std::vector<std::string> LoaderManagerBasic::GetDepPackageNamesManifest(
    std::string_view /*strResourcePath*/, std::string_view strPackageName) {
    if (!manifest) {
        ReloadManifest();
        ExpansionAssetsRecordTool::Record(ResourceLoaderTools::MANIFEST_PACKAGE_NAME);
    }
    // The package goes in first, which also makes the search below drop it from its own dependency
    // list: for a with dependencies b, a, b, c the result is a, b, c.
    std::vector<std::string> names{std::string(strPackageName)};
    if (!manifest) {
        LogUtils::LogError("can`t get the dependency manifest; loading " +
                           std::string(strPackageName) + " without its dependencies");
        return names;
    }
    for (std::string& dep : manifest->GetAllDependencies(strPackageName)) {
        if (!rt::IsSafeContentName(dep)) {
            LogUtils::LogError("unsafe archive name in the dependency manifest: " + dep);
            continue;
        }
        if (std::find(names.begin(), names.end(), dep) == names.end()) {
            names.push_back(std::move(dep));
        }
    }
    return names;
}

// Calls neither Stop nor CloseBundle and leaves the manifest loaded. An opening still under way
// finds its record gone and closes what it opened.
void LoaderManagerBasic::ClearMapLoaderOnEdit() {
    m_mapBundleLoaded.clear();
    m_mapBundleLoading.clear();
    m_mapLoadedGOInfoByPath.clear();
    m_dirTask.clear();
    m_ltDelayLoadTask.clear();
    _sceneTask.reset();
    _secondSceneTask.reset();
    m_ltDelAssetBundle.clear();
}

}  // namespace Engine::Framework
