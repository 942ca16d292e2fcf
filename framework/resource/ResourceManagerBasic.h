// ResourceManagerBasic: the resource manager (see AbstractResourceManager).
//
// Records: one per requested path, with a reference count. Asynchronous
// loads and deliveries are tasks in one priority queue (highest PRI first,
// first come first served within a priority, the priority read when the
// task is queued) run under ResourceTaskMax (1000) at once; Update starts
// them. Callbacks of asynchronous requests therefore always arrive from a
// later Update.
//
// Release check, every 10 s of frame time (UpdatInterval): completed
// preloads old enough give their references back; every record whose class
// may be unloaded now (AutoRelease; all classes in low-memory mode) gets its
// release time pushed to now + 10 min (1 min in low-memory mode) while it is
// referenced or has none yet, and is unloaded once unreferenced and past it.
// Every 5 minutes the check also starts the loader's asynchronous memory
// collection. All times are TimeTools::TickCount, the runtime clock.
//
// A record dropped while callbacks still wait for it (failed load, unload,
// clear) calls them with none, so preload sets, windows and music never wait
// for ever; a throwing callback is logged and the others still run.
//
// After a patch the launcher calls ClearResource, then the loader's Release
// and ReloadManifest; later requests read the new archives.
//
// Thread rule: main thread only. A synchronous request for a loaded asset
// allocates nothing; the release check reuses its scratch list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/resource/AbstractResourceManager.h"
#include "framework/resource/ResourceTask.h"
#include "base/NoDestructor.h"

namespace Engine::Framework {

class ResourceManagerBasic final : public AbstractResourceManager {
public:
    static constexpr float UpdatInterval = 10.0f;  // s of frame time between checks
    static constexpr std::int64_t CONST_CHECK_RELEASE_SPACE =
        300000;  // ms between memory collections
    static constexpr std::int64_t CONST_LOW_MEMORY_WARNING_SPACE =
        30000;  // ms between noted warnings

    using ResourceMap = std::map<std::string, std::shared_ptr<ResourceInfo>, std::less<>>;

    static ResourceManagerBasic& Instance();

    std::shared_ptr<IResourceInfo> GetResourceStateByPath(std::string_view strPath) override;
    bool IsResourceLoaded(std::string_view strPath) const;
    void OnLowMemoryWarning(int nLevel) override;
    void LoadResource(std::string_view strPath, DelegateResourceLoaded onLoaded,
                      E_LoadPRI pri = E_LoadPRI::Default,
                      E_ResourcePersistType ePersistType = E_ResourcePersistType::AutoRelease,
                      bool bSync = false, bool bIsFromResources = false) override;
    void ReleaseResource(std::string_view strPath) override;
    void LoadScene(std::string_view strResourcePath, bool additiveScene,
                   AbstractLoaderManager::OnResourceLoaded cb, bool useAssetBundle) override;
    void UnloadUIScene(std::string_view strResourcePath) override;
    void UnLoadResource(std::string_view strPath) override;
    void Update(float fDeltaTime) override;
    void ClearResourceByType(E_ResourcePersistType eType) override;
    void ClearResource() override;
    // ClearResource, except the records of the paths in keep: they stay with
    // their count, their asset and their pools, so instances taken from them
    // (a window still on screen) live on across a reload.
    void ClearResourceKeeping(const std::vector<std::string>& keep);
    bool CanbeUnLoadResource(E_ResourcePersistType eType) override;
    void MustRelease() override;
    void ReleaseSceneDep() override;
    // The release check (normally run by Update every UpdatInterval).
    void UpdateUnLoadOther();

    void LoadResourceById(int, DelegateResourceLoaded, E_LoadPRI, E_ResourcePersistType) {}
    void ReleaseResourceById(int) {}
    // Empties the record map and the loader's maps (editor support).
    void ClearResourceCacheForEditor();

    // --- the manager's side of its tasks ---
    // Throws std::invalid_argument "Task cannot be null!" /
    // "Resource in Task cannot be null!".
    void OnResourceLoadTaskFinish(const std::shared_ptr<ResourceTask>& task);
    void FinishInstanceTask(const std::shared_ptr<ResourceTask>& task);

    // --- state, for tests and tools ---
    const ResourceMap& DictResource() const { return m_dictResources; }
    const std::vector<std::shared_ptr<ResourceTask>>& Tasks() const { return _tasks; }
    const std::vector<std::shared_ptr<ResourceTask>>& TaskDos() const { return _taskdos; }
    float UpdateTime() const { return m_fUpdateTime; }
    std::int64_t LastCheckReleaseTime() const { return _nLastCheckReleaseTime; }
    std::int64_t LowMemorySpacing() const { return m_nLowMemorySpacing; }

private:
    template <typename T>
    friend class rt::NoDestructor;
    ResourceManagerBasic();

    void OnResourceLoaded(const std::string& strResourcePath, const rt::AssetPtr& objResource);
    // Inserts behind the last waiting task whose record's PRI is >= its own.
    void AddToList(std::shared_ptr<ResourceTask> task);
    // Throws std::invalid_argument "Task can not be null!".
    void RemoveTask(const std::shared_ptr<ResourceTask>& task);
    void RemoveTasksOf(const ResourceInfo& record);
    void UpdateTask();
    bool IsCurrent(const std::shared_ptr<ResourceInfo>& record) const;
    void UnloadPaths();

    ResourceMap m_dictResources;
    std::vector<std::shared_ptr<ResourceTask>> _tasks;    // waiting, highest priority first
    std::vector<std::shared_ptr<ResourceTask>> _taskdos;  // running
    std::vector<std::shared_ptr<ResourceTask>> _tmpTsk;   // scratch of one update
    std::vector<std::string> m_ltRm;                      // scratch: paths to unload
    float m_fUpdateTime = 0.0f;                           // s of frame time since the last check
    std::int64_t _nCheckReleaseTimeSpace = CONST_CHECK_RELEASE_SPACE;
    std::int64_t _nLastCheckReleaseTime = 0;  // tick count when the next collection is due
    std::int64_t m_nLowMemorySpacing = 0;     // tick count of the last noted low-memory warning
};

// The resource manager the framework and the game use.
class ResourceManager {
public:
    using E_LoadPRI = Engine::Framework::E_LoadPRI;
    using E_ResourcePersistType = Engine::Framework::E_ResourcePersistType;

    static AbstractResourceManager& Instance() { return ResourceManagerBasic::Instance(); }
};

}  // namespace Engine::Framework
