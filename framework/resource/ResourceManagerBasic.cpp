/*
 * Keeps one shared record per resource path and carries a request from the queue to its callbacks.
 * A new asynchronous request becomes a bundle task; when the loader answers with an asset, a
 * second task delivers it, so one load passes through the queue twice. Synchronous and built-in
 * loads skip the queue and report through OnResourceLoaded. UnLoadResource is the common way out
 * for the timed check, the bulk clears and failed asynchronous loads. Callbacks may call back into
 * the manager, so batches are moved aside before they run and records are held by shared pointers.
 */
#include "framework/resource/ResourceManagerBasic.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "framework/platform/TimeTools.h"
#include "framework/resource/AssetBundleInfo.h"
#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/PreloadResManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/assets/BuiltinResources.h"

namespace Engine::Framework {

namespace {

// Takes the errors that cannot be passed on: those after the first in OnResourceLoaded, and those
// thrown by callbacks during an unload.
void LogCallbackError(const std::exception_ptr& error) {
    LogUtils::LogException(error);
}

}  // namespace

ResourceManagerBasic& ResourceManagerBasic::Instance() {
    static rt::NoDestructor<ResourceManagerBasic> instance;
    return *instance;
}

ResourceManagerBasic::ResourceManagerBasic()
    : _nLastCheckReleaseTime(TimeTools::TickCount() + CONST_CHECK_RELEASE_SPACE) {
    _resourceTaskMax = 1000;
    AssetBundleInfo::logResourceRef = false;
}

// A record is returned from the moment of its request, so its RawObject may still be null;
// IsResourceLoaded tells the two states apart.
std::shared_ptr<IResourceInfo> ResourceManagerBasic::GetResourceStateByPath(
    std::string_view strPath) {
    const auto it = m_dictResources.find(strPath);
    return it == m_dictResources.end() ? nullptr : it->second;
}

bool ResourceManagerBasic::IsResourceLoaded(std::string_view strPath) const {
    const auto it = m_dictResources.find(strPath);
    return it != m_dictResources.end() && it->second->RawObject != nullptr;
}

void ResourceManagerBasic::OnLowMemoryWarning(int /*nLevel*/) {
    const std::int64_t now = TimeTools::TickCount();
    // Zero means no warning noted yet. With one noted at 100000, a warning at 129999 is ignored
    // and one at 130000 is noted.
    if (m_nLowMemorySpacing == 0 || now - m_nLowMemorySpacing >= CONST_LOW_MEMORY_WARNING_SPACE) {
        m_nLowMemorySpacing = now;
    }
}

// Each request with a non-empty path adds one reference, even while the load is still pending, so
// each needs its own ReleaseResource.
void ResourceManagerBasic::LoadResource(std::string_view strPath, DelegateResourceLoaded onLoaded,
                                        E_LoadPRI pri, E_ResourcePersistType ePersistType,
                                        bool bSync, bool bIsFromResources) {
    if (strPath.empty()) {
        LogUtils::LogError("路径为空!无法正确加载资源...");
        if (onLoaded) {
            onLoaded(std::string(strPath), nullptr);
        }
        return;
    }
    const auto it = m_dictResources.find(strPath);
    if (it == m_dictResources.end()) {
        const std::string path(strPath);
        auto record = std::make_shared<ResourceInfo>(path);
        record->strPath = path;
        record->ResourcePersistType = ePersistType;
        record->PRI = pri;
        record->AddRef();
        record->AddLoadedCallback(std::move(onLoaded));
        // The record must be in the map before the load starts: built-in loads report at once, and
        // OnResourceLoaded ignores a path it cannot find.
        m_dictResources.emplace(path, record);
        if (bIsFromResources) {
            OnResourceLoaded(path, rt::BuiltinResources::Load(path));
        } else if (!bSync) {
            AddToList(std::make_shared<ResourceTaskFromBundle>(*this, record));
        } else {
            Loader().LoadResource(
                path,
                [this](const std::string& loadedPath, const rt::AssetPtr& obj) {
                    OnResourceLoaded(loadedPath, obj);
                },
                false);
        }
        return;
    }
    ResourceInfo& record = *it->second;
    record.AddRef();
    // Repeated requests can only raise the class and the priority: an AutoRelease request leaves a
    // PersistGame record at PersistGame. A task already waiting is not moved by a raised priority.
    record.ResourcePersistType = std::max(record.ResourcePersistType, ePersistType);
    record.PRI = std::max(record.PRI, pri);
    if (!bSync) {
        record.AddLoadedCallback(std::move(onLoaded));
        // Without an asset no task is needed here, as the end of the pending load queues the
        // delivery.
        if (record.RawObject) {
            AddToList(std::make_shared<ResourceTaskFromResource>(*this, it->second));
        }
        return;
    }
    if (!record.RawObject) {
        record.AddLoadedCallback(std::move(onLoaded));  // called when the pending load ends
        return;
    }
    if (onLoaded) {
        onLoaded(record.strPath, record.RawObject);
    }
}

void ResourceManagerBasic::OnResourceLoaded(const std::string& strResourcePath,
                                            const rt::AssetPtr& objResource) {
    const auto it = m_dictResources.find(strResourcePath);
    if (it == m_dictResources.end()) {
        return;
    }
    // This copy keeps the record alive after the erase below and while callbacks that may unload
    // it are running.
    const std::shared_ptr<ResourceInfo> record = it->second;
    // Every callback runs; the first error then reaches the caller of LoadResource.
    std::exception_ptr first;
    const auto keepFirst = [&first](const std::exception_ptr& error) {
        if (!first) {
            first = error;
        } else {
            LogCallbackError(error);
        }
    };
    if (!objResource) {
        // The failed load is forgotten; whoever waits hears none, whatever the count.
        m_dictResources.erase(it);
        record->RawObject = nullptr;
        record->BroadcastDropped(keepFirst);
    } else {
        record->RawObject = objResource;
        // If all references were given back during the load, the callbacks stay on the record and
        // hear none when it is unloaded.
        if (record->Ref() > 0) {
            record->BroadcastLoaded(keepFirst);
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

// Only lowers the count. The asset stays until the release check, MustRelease or a clear takes it,
// so a quick new request finds it loaded.
void ResourceManagerBasic::ReleaseResource(std::string_view strPath) {
    if (strPath.empty()) {
        return;
    }
    if (const auto it = m_dictResources.find(strPath); it != m_dictResources.end()) {
        it->second->SubRef();
    }
}

void ResourceManagerBasic::AddToList(std::shared_ptr<ResourceTask> task) {
    if (!task) {
        throw std::invalid_argument("Task cannot be null!");
    }
    const E_LoadPRI pri = task->Resource()->PRI;
    // Searches from the back, so equal priorities keep their order. With 4, 2, 1 waiting, a new 2
    // passes the 1, stops at the old 2 and gives 4, 2, 2, 1.
    auto pos = _tasks.end();
    while (pos != _tasks.begin() && (*std::prev(pos))->Resource()->PRI < pri) {
        --pos;
    }
    _tasks.insert(pos, std::move(task));
}

// Looks in both lists, since the task may be waiting or running; a task in neither is no error.
void ResourceManagerBasic::RemoveTask(const std::shared_ptr<ResourceTask>& task) {
    if (!task) {
        throw std::invalid_argument("Task can not be null!");
    }
    std::erase(_tasks, task);
    std::erase(_taskdos, task);
}

void ResourceManagerBasic::RemoveTasksOf(const ResourceInfo& record) {
    const auto ofRecord = [&record](const std::shared_ptr<ResourceTask>& task) {
        return task->Resource().get() == &record;
    };
    std::erase_if(_tasks, ofRecord);
    std::erase_if(_taskdos, ofRecord);
}

// Compares the record itself, not just the path: after an unload and a new request the same path
// has another record, and work for the old one must not touch it.
bool ResourceManagerBasic::IsCurrent(const std::shared_ptr<ResourceInfo>& record) const {
    const auto it = m_dictResources.find(record->strPath);
    return it != m_dictResources.end() && it->second == record;
}

void ResourceManagerBasic::UpdateTask() {
    if (_tasks.empty() || static_cast<int>(_taskdos.size()) >= _resourceTaskMax ||
        !_tmpTsk.empty()) {
        return;  // (a non-empty scratch list: called from inside a task's Start)
    }
    // With 990 running and 25 waiting under the limit of 1000, room is 10: ten tasks start and 15
    // wait for a later update.
    const std::size_t room = static_cast<std::size_t>(_resourceTaskMax) - _taskdos.size();
    const std::size_t n = std::min(room, _tasks.size());
    // The batch leaves the queue before anything starts, because callbacks run by Start may
    // request resources and so insert into _tasks.
    _tmpTsk.assign(std::make_move_iterator(_tasks.begin()),
                   std::make_move_iterator(_tasks.begin() + static_cast<std::ptrdiff_t>(n)));
    _tasks.erase(_tasks.begin(), _tasks.begin() + static_cast<std::ptrdiff_t>(n));
    for (const auto& task : _tmpTsk) {
        // A record unloaded by an earlier task's callbacks has no work left.
        if (!IsCurrent(task->Resource())) {
            continue;
        }
        // Listed as running before Start, since a task may finish inside it; added afterwards, a
        // finished task would keep its slot.
        _taskdos.push_back(task);
        task->Start();
    }
    _tmpTsk.clear();
}

void ResourceManagerBasic::OnResourceLoadTaskFinish(const std::shared_ptr<ResourceTask>& task) {
    if (!task) {
        throw std::invalid_argument("Task cannot be null!");
    }
    if (!task->Resource()) {
        throw std::invalid_argument("Resource in Task cannot be null!");
    }
    // The slot is freed first, so a task whose record was unloaded meanwhile does not count
    // against the limit.
    RemoveTask(task);
    const std::shared_ptr<ResourceInfo> record = task->Resource();
    if (!IsCurrent(record)) {
        return;  // unloaded meanwhile
    }
    if (!record->RawObject) {
        UnLoadResource(record->strPath);  // removes the record; its callbacks get none
        return;
    }
    AddToList(std::make_shared<ResourceTaskFromResource>(*this, record));
}

void ResourceManagerBasic::FinishInstanceTask(const std::shared_ptr<ResourceTask>& task) {
    RemoveTask(task);
}

void ResourceManagerBasic::LoadScene(std::string_view strResourcePath, bool additiveScene,
                                     AbstractLoaderManager::OnResourceLoaded cb,
                                     bool /*useAssetBundle*/) {
    Loader().LoadScene(
        strResourcePath,
        additiveScene ? TResourceBundleType::SceneAdditive : TResourceBundleType::Scene,
        std::move(cb), true);
}

void ResourceManagerBasic::UnloadUIScene(std::string_view strResourcePath) {
    Loader().UnloadUIScene(strResourcePath);
}

void ResourceManagerBasic::ReleaseSceneDep() {
    Loader().ReleaseSceneDep();
}

// Unloads whatever the reference count is; callers that care about references check them first. An
// unknown path does nothing.
void ResourceManagerBasic::UnLoadResource(std::string_view strPath) {
    const auto it = m_dictResources.find(strPath);
    if (it == m_dictResources.end()) {
        return;
    }
    const std::shared_ptr<ResourceInfo> record = it->second;
    RemoveTasksOf(*record);
    // The record leaves the map before the callbacks run, so a callback that asks for the same
    // path again gets a new record and a new load.
    m_dictResources.erase(it);
    ClearPool(record->Pools, record->RawObject);
    Loader().UnLoadResource(record->strPath, false);
    if (record->HasLoadedCallbacks()) {
        record->BroadcastDropped(LogCallbackError);
    }
}

void ResourceManagerBasic::Update(float fDeltaTime) {
    // The frame that runs the check adds no time of its own. At 0.5 s a frame, twenty frames add
    // up to 10 s and the twenty-first runs the check.
    if (m_fUpdateTime < UpdatInterval) {
        m_fUpdateTime += fDeltaTime;
    } else {
        m_fUpdateTime = 0.0f;
        UpdateUnLoadOther();
    }
    UpdateTask();
}

void ResourceManagerBasic::UpdateUnLoadOther() {
    PreloadResManager::Instance().CheckReleaseResource();
    const std::int64_t now = TimeTools::TickCount();
    m_ltRm.clear();
    // Only collects paths, because unloading erases from the map being walked. A record last seen
    // referenced at tick 0 is due at 600000 in normal mode, and goes at the first check from then
    // on that finds it unreferenced.
    for (const auto& [path, record] : m_dictResources) {
        if (!CanbeUnLoadResource(record->ResourcePersistType)) {
            continue;
        }
        if (record->Ref() > 0 || record->ReleaseTime() == 0) {
            record->UpdateReleaseTime(m_bLowMemory, now);
        } else if (now >= record->ReleaseTime()) {
            m_ltRm.push_back(path);
        }
    }
    UnloadPaths();
    if (now > _nLastCheckReleaseTime) {
        _nLastCheckReleaseTime = now + _nCheckReleaseTimeSpace;
        AsyncSystemGC(nullptr);
    }
}

void ResourceManagerBasic::UnloadPaths() {
    // Works on a local list, since callbacks run by an unload may start another clear that refills
    // m_ltRm. A path unloaded twice this way is ignored the second time.
    std::vector<std::string> paths = std::move(m_ltRm);
    m_ltRm.clear();
    for (const std::string& path : paths) {
        UnLoadResource(path);
    }
    paths.clear();
    if (m_ltRm.empty()) {
        m_ltRm = std::move(paths);  // keep the storage for the next pass
    }
}

// Takes exactly this class, not lower ones, and ignores reference counts. Preloads of the class
// are cleared before the records are collected.
void ResourceManagerBasic::ClearResourceByType(E_ResourcePersistType eType) {
    PreloadResManager::Instance().ClearPreloadByType(eType);
    m_ltRm.clear();
    for (const auto& [path, record] : m_dictResources) {
        if (record->ResourcePersistType == eType) {
            m_ltRm.push_back(path);
        }
    }
    UnloadPaths();
}

void ResourceManagerBasic::ClearResource() {
    m_ltRm.clear();
    for (const auto& [path, record] : m_dictResources) {
        m_ltRm.push_back(path);
    }
    UnloadPaths();
    AsyncSystemGC(nullptr);
}

bool ResourceManagerBasic::CanbeUnLoadResource(E_ResourcePersistType eType) {
    return m_bLowMemory || eType == E_ResourcePersistType::AutoRelease;
}

// Releases now what the check would release later: the waiting time is skipped, but referenced
// records and protected classes stay. The collection timer restarts because a collection is
// started here.
void ResourceManagerBasic::MustRelease() {
    _nLastCheckReleaseTime = TimeTools::TickCount() + _nCheckReleaseTimeSpace;
    m_ltRm.clear();
    for (const auto& [path, record] : m_dictResources) {
        if (CanbeUnLoadResource(record->ResourcePersistType) && record->Ref() <= 0) {
            m_ltRm.push_back(path);
        }
    }
    UnloadPaths();
    UnLoadUnUsedAssetBundles();
    AsyncSystemGC(nullptr);
}

// Drops records without calling their waiting callbacks, unlike UnLoadResource. A loader answer
// arriving later is discarded by IsCurrent.
void ResourceManagerBasic::ClearResourceCacheForEditor() {
    m_dictResources.clear();
    _tasks.clear();
    _taskdos.clear();
    LoaderManagerBasic::Instance().ClearMapLoaderOnEdit();
}

}  // namespace Engine::Framework
