/*
 * Opens one archive, blocking or in a routine, and tells the waiting listeners when the opening
 * has ended. Both ways set and record the package name, and the record is in the loader's "loaded"
 * map before the listeners run, so a listener can look it up there. A failed open takes the same
 * path with an empty handle. The routine has two further ends, both without calls: its record was
 * forgotten, or its count fell to 0 while it waited.
 */
#include "framework/resource/AssetBundleInfo.h"

#include <exception>

#include "framework/data/PathTools.h"
#include "framework/platform/GlobalTools.h"
#include "framework/platform/TimeTools.h"
#include "framework/resource/ExpansionAssetsRecordTool.h"
#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/ResourceLoaderTools.h"
#include "framework/util/LogUtils.h"
#include "base/StackTrace.h"

namespace Engine::Framework {

// Both opening paths and the loader's manifest open pass this value: shipped files are read from
// byte 17, raw ones from byte 0.
std::uint64_t AssetBundleInfo::BundleOffset() {
    return GlobalTools::bIsRawBundle ? 0 : BUNDLE_OFFSET;
}

AssetBundleInfo::AssetBundleInfo() : Timestamp(TimeTools::TickCount()) {}

void AssetBundleInfo::AddListener(const void* owner, OnAssetBundleLoaded listener) {
    if (listener) {
        EvtAssetBundleLoaded.emplace_back(owner, std::move(listener));
    }
}

void AssetBundleInfo::RemoveListener(const void* owner) {
    std::erase_if(EvtAssetBundleLoaded,
                  [owner](const auto& entry) { return entry.first == owner; });
}

void AssetBundleInfo::CallListeners() {
    // Keep the record alive: a listener may drop the last task holding it.
    const std::shared_ptr<AssetBundleInfo> keep = shared_from_this();
    // Taken out of the member first: a callback may add or remove listeners, which could otherwise
    // invalidate this loop's iterators. One added during the calls waits for a later round.
    auto listeners = std::move(EvtAssetBundleLoaded);
    EvtAssetBundleLoaded.clear();
    // Every waiting task hears the end, even when an earlier one's callback throws.
    std::exception_ptr first;
    for (auto& [owner, listener] : listeners) {
        try {
            listener(strPackageName, *this);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

// Does nothing without a handle, so a record whose open failed can go through the same unload
// steps.
void AssetBundleInfo::CloseBundle() {
    if (bundle) {
        bundle->Unload(true);
        bundle.reset();
    }
}

void AssetBundleInfo::StartToLoadAssetBundleSync(std::string_view strPackName) {
    strPackageName = std::string(strPackName);
    ExpansionAssetsRecordTool::Record(strPackageName);
    const std::string path = ResourceLoaderTools::GetPackagePath(
        ResourceLoaderTools::GetArchiveFileName(strPackageName));
    try {
        bundle = rt::AssetArchive::LoadFromFile(path, BundleOffset());
    } catch (const std::exception& e) {
        LogUtils::LogError("{0}\n{1}", e.what(), rt::CurrentStackTrace());
        bundle.reset();
    }
    if (!bundle) {
        LogUtils::LogError("AssetBundle open failed: {0}", path);
    }
    LoaderManagerBasic::Instance().m_mapBundleLoaded.insert_or_assign(strPackageName,
                                                                      shared_from_this());
    CallListeners();
}

// The name is taken by value because the routine can outlive the caller's string; self keeps the
// record alive across the wait.
rt::Routine AssetBundleInfo::StartToLoadAssetBundle(std::string strPackName) {
    const std::shared_ptr<AssetBundleInfo> self = shared_from_this();
    strPackageName = std::move(strPackName);
    ExpansionAssetsRecordTool::Record(strPackageName);
    auto& loader = LoaderManagerBasic::Instance();
    loader.m_mapBundleLoading.insert_or_assign(strPackageName, self);
    const std::string path = ResourceLoaderTools::GetPackagePath(
        ResourceLoaderTools::GetArchiveFileName(strPackageName));
    const auto operation = rt::AssetArchive::LoadFromFileAsync(path, BundleOffset());
    co_await rt::WaitFor(*operation);

    // The maps may have changed during the wait, and a newer record may stand under the same name;
    // only an equal pointer shows that this opening is still the current one.
    const auto it = loader.m_mapBundleLoading.find(strPackageName);
    if (it == loader.m_mapBundleLoading.end() || it->second != self) {
        // Forgotten meanwhile (the loader's maps were emptied): nobody waits.
        if (operation->archive()) {
            operation->archive()->Unload(true);
        }
        co_return;
    }
    bundle = operation->archive();
    if (!bundle) {
        LogUtils::LogError("失败:{0}", path);
    }
    if (nRef <= 0) {
        // Every task that wanted it was stopped while it opened.
        nRef = 0;
        loader.m_mapBundleLoading.erase(it);
        CloseBundle();
        co_return;
    }
    loader.m_mapBundleLoading.erase(it);
    loader.m_mapBundleLoaded.insert_or_assign(strPackageName, self);
    CallListeners();
}

}  // namespace Engine::Framework
