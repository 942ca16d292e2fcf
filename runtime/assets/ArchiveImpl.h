// Internal to the asset system: the state of one open archive shared by the
// AssetArchive handle and the operations in flight, and the reading and
// parsing of entries. Not for use outside runtime/assets.
//
// Thread rule: the zip handle and the file bytes are guarded by zipMutex
// (the I/O thread reads entries while the main thread may too); `closed` is
// atomic; the cache and the list of loaded assets are main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets/Asset.h"
#include "runtime/assets/AssetArchive.h"

struct zip;

namespace rt {

// Entries larger than this are refused (a damaged or hostile size).
inline constexpr std::uint64_t kMaxAssetEntryBytes = 256ull * 1024 * 1024;

struct AssetArchive::Impl {
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    std::string path;
    std::string name;
    std::vector<std::string> names;  // sorted

    std::mutex zipMutex;
    std::vector<std::uint8_t> file;  // guarded by zipMutex
    zip* archive = nullptr;          // guarded by zipMutex; none once closed
    std::map<std::string, std::uint64_t, std::less<>> entries;  // name -> zip index
    std::atomic<bool> closed{false};

    std::map<std::string, AssetPtr, std::less<>> cache;  // main thread
    std::vector<std::weak_ptr<Asset>> loaded;            // main thread

    // Reads the file and opens the zip (any thread). None, with `error`, on a
    // fault. `progress` (may be empty) receives 0 to 0.9 while reading.
    static std::shared_ptr<Impl> Open(const std::string& path, std::uint64_t offset,
                                      std::string& error,
                                      const std::function<void(float)>& progress);
    // Reads and parses one entry (any thread). None, with `error`, on a fault.
    AssetPtr Read(std::string_view assetName, std::string& error);
    // Closes the zip and drops the file bytes (any thread).
    void Close();
};

// Parses entry bytes by kind (any thread).
AssetPtr ParseAssetBytes(std::string name, std::vector<std::uint8_t> bytes, std::string& error);

}  // namespace rt
