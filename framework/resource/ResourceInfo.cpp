/*
 * Tracks who uses one requested path, when its asset may be released, and who still waits for it.
 * Waiting callbacks sit in two lists: one for the next delivery, and a delayed one that takes
 * additions while _Broadcasting is set and is appended to the first when the delivery ends. Both
 * broadcasts move the callbacks out of the record before CallEach runs them, so a callback can add
 * to the record without disturbing the loop.
 */
#include "framework/resource/ResourceInfo.h"

#include <string>
#include <utility>

#include "framework/platform/TimeTools.h"
#include "framework/resource/AssetBundleInfo.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

namespace {

// An exception is handed to onError as soon as it is caught, before the next callback runs;
// without onError it is swallowed. An exception from onError itself leaves the loop.
void CallEach(const std::vector<DelegateResourceLoaded>& callbacks, const std::string& path,
              const rt::AssetPtr& obj, const std::function<void(std::exception_ptr)>& onError) {
    for (const auto& cb : callbacks) {
        try {
            cb(path, obj);
        } catch (...) {
            if (onError) {
                onError(std::current_exception());
            }
        }
    }
}

}  // namespace

void ResourceInfo::AddLoadedCallback(DelegateResourceLoaded cb) {
    if (!cb) {
        return;
    }
    (_Broadcasting ? EventResourceLoadedDelay : EventResourceLoaded).push_back(std::move(cb));
}

void ResourceInfo::AddRef() {
    ++m_nRef;
    if (AssetBundleInfo::logResourceRef) {
        LogRef("is addref to [");
    }
}

void ResourceInfo::SubRef() {
    if (m_nRef <= 0) {
        LogUtils::LogWarning("[Load ]" + strPath +
                             " released without a reference; the count stays 0");
        return;
    }
    --m_nRef;
    if (AssetBundleInfo::logResourceRef) {
        LogRef("is subref to [");
    }
}

// Both callers change m_nRef first, so the line shows the new count. The verb ends with the
// bracket that the format closes: path "p" going from 1 to 2 in frame 7 gives "[Load ]pis addref
// to [2] fr:7".
void ResourceInfo::LogRef(const char* verb) const {
    std::string name = strPath;
    if (name.empty() && RawObject) {
        name = RawObject->name();
    }
    if (name.empty()) {
        name = RawObject
                   ? "InsID:" + std::to_string(reinterpret_cast<std::uintptr_t>(RawObject.get()))
                   : std::string("null");
    }
    LogUtils::LogWarning("[Load ]{0}{1}{2}] fr:{3}", name, verb, m_nRef, rt::Time::frameCount());
}

void ResourceInfo::UpdateReleaseTime(bool bLowMemory) {
    UpdateReleaseTime(bLowMemory, TimeTools::TickCount());
}

bool ResourceInfo::HaveSpawnItem() const {
    for (const PoolConfig& config : Pools) {
        // The null and destroyed tests come first, so a dead pool is never asked for its count.
        if (config.Pool && !config.Pool->IsDestroyed() && config.Pool->spawnedCount() > 0) {
            return true;
        }
    }
    return false;
}

void ResourceInfo::BroadcastLoaded(const std::function<void(std::exception_ptr)>& onError) {
    _Broadcasting = true;
    // Taking the list leaves the record ready for new entries; the clear() below makes it
    // certainly empty, which a moved-from vector does not promise.
    const auto callbacks = std::move(EventResourceLoaded);
    EventResourceLoaded.clear();
    // Copies: a callback may unload this record and so clear its fields.
    const std::string path = strPath;
    const rt::AssetPtr obj = RawObject;
    CallEach(callbacks, path, obj, onError);
    _Broadcasting = false;
    if (!EventResourceLoadedDelay.empty()) {
        for (auto& cb : EventResourceLoadedDelay) {
            EventResourceLoaded.push_back(std::move(cb));
        }
        EventResourceLoadedDelay.clear();
    }
}

void ResourceInfo::BroadcastDropped(const std::function<void(std::exception_ptr)>& onError) {
    auto callbacks = std::move(EventResourceLoaded);
    EventResourceLoaded.clear();
    // The delayed callbacks go behind the normal ones, so the order in which they were added holds
    // here too.
    for (auto& cb : EventResourceLoadedDelay) {
        callbacks.push_back(std::move(cb));
    }
    EventResourceLoadedDelay.clear();
    const std::string path = strPath;
    CallEach(callbacks, path, nullptr, onError);
}

}  // namespace Engine::Framework
