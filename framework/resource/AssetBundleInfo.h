// AssetBundleInfo: the loader's record of one archive that is open or being
// opened, shared by every task and loaded asset that needs it through a
// reference count.
//
// Life: created by the first task that needs the archive; in the loader's
// "loading" map while an asynchronous open runs, then in its "loaded" map
// (with a handle, or none after a failed open) until its count reaches 0
// through an unload or a stop, or an unload pass finds it unreferenced.
//
// Listeners hear the end of the opening once and are then dropped; each is
// registered under its owner's address, so a stopped task removes its own.
//
// Ownership: shared (tasks, loaded assets and the loader's maps hold it).
// Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Routine.h"
#include "runtime/assets/AssetArchive.h"

namespace Engine::Framework {

class AssetBundleInfo;
using OnAssetBundleLoaded =
    std::function<void(const std::string& strPackageName, AssetBundleInfo& info)>;

class AssetBundleInfo : public std::enable_shared_from_this<AssetBundleInfo> {
public:
    // Where the archive data begin in every shipped archive file.
    static constexpr std::uint64_t BUNDLE_OFFSET = 17;
    // Logs every reference change of resource records (see ResourceInfo).
    static inline bool logResourceRef = false;

    // BUNDLE_OFFSET, or 0 for raw archives (GlobalTools::bIsRawBundle).
    static std::uint64_t BundleOffset();

    AssetBundleInfo();

    const rt::AssetArchivePtr& Bundle() const { return bundle; }
    int Ref() const { return nRef; }
    void SetRef(int value) { nRef = value; }
    void AddRef() { ++nRef; }
    // Never below 0.
    void SubRef() {
        if (nRef > 0) {
            --nRef;
        }
    }

    void AddListener(const void* owner, OnAssetBundleLoaded listener);
    void RemoveListener(const void* owner);
    // Calls every listener once, in the order added, then forgets them.
    void CallListeners();

    // Opens the archive file at once and enters the record into the loader's
    // "loaded" map, also when the open failed; then calls the listeners.
    void StartToLoadAssetBundleSync(std::string_view strPackName);
    // The routine that opens the archive on the I/O thread (see LoaderManagerBasic).
    rt::Routine StartToLoadAssetBundle(std::string strPackName);
    // Closes the archive (with the objects read from it) and forgets the handle.
    void CloseBundle();

    std::string strPackageName;
    rt::AssetArchivePtr bundle;
    int nRef = 0;
    std::int64_t Timestamp = 0;  // tick count (ms) when the record was made

private:
    std::vector<std::pair<const void*, OnAssetBundleLoaded>> EvtAssetBundleLoaded;
};

}  // namespace Engine::Framework
