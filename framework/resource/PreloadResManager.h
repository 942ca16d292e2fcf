// PreloadResManager: a set of resources loaded together, with progress and
// completion listeners, optional pre-spawned instances, and a hold of at
// least ReleasePreloadTime after AddLoadItem before the references go back.
//
// State: None -> (Preload) Loading -> (every item back) Complete -> None in
// one step; Complete is seen only during OnComplete. Completed items stay in
// the "all loaded" map, each holding the one reference its request took,
// until the release check finds them old enough (CheckReleaseResource) or
// their class is cleared (ClearPreloadByType).
//
// Items that fail to load count toward the set's completion but are not
// kept (their record is gone, so there is no reference to give back). An
// item added while a set is loading would keep that set from completing: it
// is refused with an error line.
//
// Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/resource/ResourceTypes.h"
#include "runtime/assets/Asset.h"

namespace Engine::Framework {

enum class E_PreloadResState : int { None = 0, Loading = 1, Complete = 2 };
enum class E_PreloadResType : int { None = 0, Login = 1, CreateRole = 2, SelectRole = 3, Map = 4 };

std::string_view ToString(E_PreloadResType type);

class PreloadResManager : public Singleton<PreloadResManager> {
public:
    // Minimum hold of a preloaded resource, counted from AddLoadItem (3 minutes).
    static constexpr std::int64_t ReleasePreloadTime = 180000;  // ms

    struct PreloadItem {
        std::string path;
        E_ResourcePersistType persistType = E_ResourcePersistType::AutoRelease;
        int spawnCount = 0;
        E_PoolResourceTag tag = E_PoolResourceTag::None;
        std::int64_t preloadTime = 0;  // tick count (ms) at AddLoadItem
        bool isComplete = false;
    };

    // Adds an item to the set being prepared; ignored for an empty path or a
    // path already in the set, refused while a set is loading.
    void AddLoadItem(std::string_view path, E_ResourcePersistType releaseType, int spawnCount,
                     E_PoolResourceTag resType);
    void AddLoadItem(std::string_view path, int releaseType, int spawnCount, int resType) {
        AddLoadItem(path, static_cast<E_ResourcePersistType>(releaseType), spawnCount,
                    static_cast<E_PoolResourceTag>(resType));
    }
    void AddLoadItem(int /*resID*/, int /*releaseType*/, int /*spawnCount*/, int /*resType*/) {}
    // Requests every item of the prepared set (asynchronously, priority Default).
    void Preload(E_PreloadResType type, const void* data = nullptr);
    // Gives back the references of completed preloads that may be unloaded
    // now and are at least ReleasePreloadTime old.
    void CheckReleaseResource();
    // Forgets the completed preloads of that class without giving back references.
    void ClearPreloadByType(E_ResourcePersistType persistType);
    void Release() { Reset(); }
    void Clear() { m_PreloadDict.clear(); }
    E_PreloadResState PreloadResState() const { return m_PreloadResState; }
    E_PreloadResType CurPreloadType() const { return m_CurPreloadType; }
    const std::map<std::string, PreloadItem, std::less<>>& AllLoaded() const {
        return m_AllLoadedDict;
    }
    std::size_t PendingCount() const { return m_PreloadDict.size(); }

    std::function<void(float)> OnPreloadProgress;
    std::function<void()> OnComplete;

private:
    void OnItemLoaded(const std::string& strPath, const rt::AssetPtr& obj);
    PreloadItem* FindInSet(std::string_view path);
    void ReportProgress();
    void CheckComplete();
    void Reset();

    // The set, in the order its items were added.
    std::vector<PreloadItem> m_PreloadDict;
    std::map<std::string, PreloadItem, std::less<>> m_AllLoadedDict;
    E_PreloadResState m_PreloadResState = E_PreloadResState::None;
    E_PreloadResType m_CurPreloadType = E_PreloadResType::None;
    int m_PreloadLoadingCount = 0;
    std::vector<std::string> m_TempDeleteList;  // scratch
};

}  // namespace Engine::Framework
