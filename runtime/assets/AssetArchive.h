// AssetArchive: an open asset archive (our own format, docs/formats.md
// "Asset archives"): a zip whose entries are named by resource path, stored
// in a file at a byte offset. With offset kArchivePrefixSize (17) the
// 17-byte prefix in front is checked first (magic, version, payload length,
// CRC-32 of the payload); with any other offset (0 for raw archives) the
// zip simply begins there.
//
// Opening reads the file, checks it, and refuses the whole archive when an
// entry name is unsafe (IsSafeContentName) or repeated, or the zip is
// damaged. Every failure is a console error and none, never a crash. Two
// archives of the same name (the file name without folder and ".bundle")
// cannot be open at once: the second open fails, as the engine's does.
//
// Reading an asset parses it by kind (AssetKindForPath; the manifest entry
// kManifestAssetName is the DependencyManifest). Reading a name twice yields
// the same asset while it stays in the archive's cache (see Asset.h).
// A failed read is a console error and none; the archive stays usable.
//
// Unload(false) closes the archive; assets already read stay valid.
// Unload(true) also marks every asset read from it unloaded. Either way
// later reads give none; asynchronous reads still running deliver none.
//
// Ownership: shared (std::shared_ptr); operations in flight keep what they
// need alive. Thread rule: main thread only; the asynchronous forms do
// their reading on the asset system's I/O thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets/Asset.h"
#include "runtime/assets/AsyncOperation.h"

namespace rt {

class AssetArchive;
using AssetArchivePtr = std::shared_ptr<AssetArchive>;

// Opening an archive asynchronously; archive() is none until done, and none
// after a failed open.
class ArchiveOpenOperation : public AsyncOperation {
public:
    const AssetArchivePtr& archive() const { return m_archive; }

private:
    friend class AssetArchive;
    friend class ArchiveOpenOperationImpl;
    AssetArchivePtr m_archive;
};

// Reading one asset asynchronously; asset() is none until done, and none
// after a failed read.
class AssetReadOperation : public AsyncOperation {
public:
    const AssetPtr& asset() const { return m_asset; }

private:
    friend class AssetArchive;
    friend class AssetReadOperationImpl;
    AssetPtr m_asset;
};

class AssetArchive : public std::enable_shared_from_this<AssetArchive> {
public:
    // Where the archive data begin in a shipped archive file.
    static constexpr std::uint64_t kStandardOffset = 17;

    // Opens at once; none (with a console error) on any fault.
    static AssetArchivePtr LoadFromFile(const std::string& path, std::uint64_t offset);
    // Opens on the I/O thread; the operation is never none.
    static std::shared_ptr<ArchiveOpenOperation> LoadFromFileAsync(const std::string& path,
                                                                   std::uint64_t offset);

    // The file name without folder and ".bundle".
    const std::string& name() const;
    const std::string& path() const;

    bool Contains(std::string_view assetName) const;
    // Every entry name, sorted.
    const std::vector<std::string>& GetAllAssetNames() const;
    // The entries that are scenes, sorted.
    std::vector<std::string> GetAllScenePaths() const;

    // None (with a console error) when absent, damaged or closed.
    AssetPtr LoadAsset(std::string_view assetName);
    // Never none; delivers none in the cases LoadAsset does.
    std::shared_ptr<AssetReadOperation> LoadAssetAsync(std::string_view assetName);

    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const;

    // Internal state shared with operations in flight.
    struct Impl;
    explicit AssetArchive(std::shared_ptr<Impl> impl);
    ~AssetArchive();
    AssetArchive(const AssetArchive&) = delete;
    AssetArchive& operator=(const AssetArchive&) = delete;

    // Drops cached assets nobody else holds (AssetSystem::UnloadUnusedAssets).
    // Returns how many were freed.
    std::size_t FreeUnreferencedAssets();

private:
    friend class ArchiveOpenOperationImpl;
    friend class AssetReadOperationImpl;
    friend class SceneLoadOperation;
    // Enters a freshly read asset into the cache; the cached one when another
    // read got there first.
    AssetPtr Remember(const std::string& assetName, AssetPtr asset);

    std::shared_ptr<Impl> m_impl;
};

}  // namespace rt
