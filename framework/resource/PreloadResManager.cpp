/*
 * Loads a prepared set of resources and keeps the results held for a minimum time. AddLoadItem
 * fills the set, Preload requests each item, and OnItemLoaded counts every answer, spawns
 * instances if asked and records successes in m_AllLoadedDict. Once the count reaches the set's
 * size, CheckComplete empties the set and calls the listener. CheckReleaseResource has to be
 * called from outside from time to time to give old holds back.
 */
#include "framework/resource/PreloadResManager.h"

#include <algorithm>

#include "framework/platform/TimeTools.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {

std::string_view ToString(E_PreloadResType type) {
    switch (type) {
        case E_PreloadResType::None:
            return "None";
        case E_PreloadResType::Login:
            return "Login";
        case E_PreloadResType::CreateRole:
            return "CreateRole";
        case E_PreloadResType::SelectRole:
            return "SelectRole";
        case E_PreloadResType::Map:
            return "Map";
    }
    return "Unknown";
}

// The pointer goes into a vector and is good only until the set is changed or cleared.
PreloadResManager::PreloadItem* PreloadResManager::FindInSet(std::string_view path) {
    const auto it = std::find_if(m_PreloadDict.begin(), m_PreloadDict.end(),
                                 [path](const PreloadItem& item) { return item.path == path; });
    return it == m_PreloadDict.end() ? nullptr : &*it;
}

void PreloadResManager::AddLoadItem(std::string_view path, E_ResourcePersistType releaseType,
                                    int spawnCount, E_PoolResourceTag resType) {
    // For a path already in the set, the first call's persist type, spawn count and tag stay in
    // force.
    if (path.empty() || FindInSet(path) != nullptr) {
        return;
    }
    if (m_PreloadResState == E_PreloadResState::Loading) {
        // It would never be requested, and the set would wait for it for ever.
        LogUtils::LogError(std::string("A preload set is loading; refused to add ").append(path));
        return;
    }
    // The time is taken now and not when loading ends, so loading uses up part of the hold. An
    // item that takes 10 s to load has 170 s of the 180 s left.
    m_PreloadDict.push_back(PreloadItem{std::string(path), releaseType, spawnCount, resType,
                                        TimeTools::TickCount(), false});
}

void PreloadResManager::Preload(E_PreloadResType type, const void* /*data*/) {
    if (m_PreloadResState == E_PreloadResState::Loading) {
        LogUtils::LogError(std::string("当前正在预加载 type=").append(ToString(m_CurPreloadType)));
        return;
    }
    m_CurPreloadType = type;
    // Requests run from a copy, so the loop stays valid if the set changes while a request is
    // being made.
    std::vector<std::pair<std::string, E_ResourcePersistType>> requests;
    requests.reserve(m_PreloadDict.size());
    for (const PreloadItem& item : m_PreloadDict) {
        requests.emplace_back(item.path, item.persistType);
    }
    auto& manager = ResourceManager::Instance();
    for (const auto& [path, persistType] : requests) {
        manager.LoadResource(
            path,
            [this](const std::string& loadedPath, const rt::AssetPtr& obj) {
                OnItemLoaded(loadedPath, obj);
            },
            E_LoadPRI::Default, persistType, false, false);
    }
    // The state changes only after all requests are made. An answer arriving inside the loop is
    // counted, but cannot report progress or finish the set early; the two calls below catch up on
    // it. For an empty set they report 1.0 and complete at once.
    m_PreloadResState = E_PreloadResState::Loading;
    ReportProgress();
    CheckComplete();
}

void PreloadResManager::OnItemLoaded(const std::string& strPath, const rt::AssetPtr& obj) {
    if (!obj) {
        LogUtils::LogError("预加载对象失败 " + strPath);
    }
    PreloadItem* item = FindInSet(strPath);
    if (item == nullptr) {
        if (m_PreloadResState == E_PreloadResState::Loading) {
            LogUtils::LogError("有未加入字典的加载对象，不应该" + strPath);
        }
        return;
    }
    // Set before the copy below, so the record kept in m_AllLoadedDict is marked complete, which
    // the release check and ClearPreloadByType both require.
    item->isComplete = true;
    if (obj) {
        // A copy is used from here on, because the calls into the resource manager could lead to a
        // change of the set and leave item dangling.
        const PreloadItem done = *item;
        if (done.spawnCount > 0) {
            ResourceManager::Instance().Preload(done.path, done.tag, done.spawnCount);
        }
        if (const auto kept = m_AllLoadedDict.find(done.path); kept != m_AllLoadedDict.end()) {
            // Preloaded again while still held: one hold, from the newest
            // request; the extra reference goes back at once.
            kept->second.preloadTime = std::max(kept->second.preloadTime, done.preloadTime);
            ResourceManager::Instance().ReleaseResource(done.path);
        } else {
            m_AllLoadedDict.emplace(done.path, done);
        }
    }
    ++m_PreloadLoadingCount;
    // Progress must be reported before the completion check, which resets the count and the set.
    // This order lets listeners see 1.0 ahead of OnComplete.
    ReportProgress();
    CheckComplete();
}

void PreloadResManager::ReportProgress() {
    if (m_PreloadResState != E_PreloadResState::Loading || !OnPreloadProgress) {
        return;
    }
    if (m_PreloadDict.empty()) {
        OnPreloadProgress(1.0f);
        return;
    }
    const float fraction =
        static_cast<float>(m_PreloadLoadingCount) / static_cast<float>(m_PreloadDict.size());
    OnPreloadProgress(std::clamp(fraction, 0.0f, 1.0f));
}

void PreloadResManager::CheckComplete() {
    if (m_PreloadResState != E_PreloadResState::Loading) {
        return;
    }
    if (!m_PreloadDict.empty() && m_PreloadLoadingCount < static_cast<int>(m_PreloadDict.size())) {
        return;
    }
    // The set is reset before the listener runs, so that a listener may
    // prepare and start the next set; Complete stays visible during the call.
    Reset();
    m_PreloadResState = E_PreloadResState::Complete;
    if (OnComplete) {
        // Calling through a copy lets the listener assign a new OnComplete without destroying the
        // function that is running.
        const auto listener = OnComplete;
        listener();
    }
    // If the listener started another set, the state is already Loading and must not be
    // overwritten with None.
    if (m_PreloadResState == E_PreloadResState::Complete) {
        m_PreloadResState = E_PreloadResState::None;
    }
}

// Leaves m_AllLoadedDict alone, so resources from earlier sets remain held after Release.
void PreloadResManager::Reset() {
    m_PreloadLoadingCount = 0;
    m_PreloadDict.clear();
    m_PreloadResState = E_PreloadResState::None;
    m_CurPreloadType = E_PreloadResType::None;
}

void PreloadResManager::CheckReleaseResource() {
    if (m_AllLoadedDict.empty()) {
        return;
    }
    auto& manager = ResourceManager::Instance();
    const std::int64_t now = TimeTools::TickCount();
    m_TempDeleteList.clear();
    for (const auto& [path, item] : m_AllLoadedDict) {
        // An item added at tick 1000 becomes eligible at tick 181000, provided the manager also
        // allows its persist type to be unloaded.
        if (item.isComplete && manager.CanbeUnLoadResource(item.persistType) &&
            now - item.preloadTime >= ReleasePreloadTime) {
            m_TempDeleteList.push_back(path);
        }
    }
    // Erasing is kept out of the loop above because it would invalidate that loop's iterator. The
    // list holds its own copies of the paths, so path is still valid after its map entry is gone.
    for (const std::string& path : m_TempDeleteList) {
        m_AllLoadedDict.erase(path);
        manager.ReleaseResource(path);
    }
    m_TempDeleteList.clear();
}

void PreloadResManager::ClearPreloadByType(E_ResourcePersistType persistType) {
    std::erase_if(m_AllLoadedDict, [persistType](const auto& entry) {
        return entry.second.isComplete && entry.second.persistType == persistType;
    });
}

}  // namespace Engine::Framework
