/*
 * Loads shipped resources through a process-wide cache keyed by path. Load checks the name, looks
 * in the cache, and only on a miss reads the whole file and parses it. Only successful results are
 * stored, so a failed path is tried again on the next call.
 */
#include "runtime/assets/BuiltinResources.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "runtime/Engine.h"
#include "base/NoDestructor.h"
#include "runtime/assets/ArchiveImpl.h"
#include "runtime/assets/ContentName.h"

namespace rt {
namespace {

using Cache = std::map<std::string, AssetPtr, std::less<>>;

Cache& TheCache() {
    static NoDestructor<Cache> cache;
    return *cache;
}

// Fails when the size cannot be found, exceeds kMaxAssetEntryBytes, or the file yields fewer bytes
// than measured, for example because it shrank in between. An empty file succeeds with an empty
// buffer.
bool ReadAll(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxAssetEntryBytes) {
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    const std::size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    const bool ok = got == out.size() && std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace

AssetPtr BuiltinResources::Load(std::string_view path) {
    Console& console = Engine::Get().console();
    // This must come before the path is joined: with std::filesystem, an absolute right-hand path
    // would replace the data folder altogether.
    if (!IsSafeContentName(path)) {
        console.LogError("The built-in resource path \"" + std::string(path) + "\" is not allowed");
        return nullptr;
    }
    Cache& cache = TheCache();
    if (const auto it = cache.find(path); it != cache.end()) {
        return it->second;
    }
    const std::filesystem::path file =
        std::filesystem::path(Engine::Get().application().streamingAssetsPath) /
        kBuiltinResourcesFolder / path;
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(file, bytes)) {
        console.LogError("The built-in resource " + std::string(path) + " was not found");
        return nullptr;
    }
    std::string error;
    AssetPtr asset = ParseAssetBytes(std::string(path), std::move(bytes), error);
    if (asset == nullptr) {
        console.LogError("The built-in resource " + std::string(path) + " is damaged: " + error);
        return nullptr;
    }
    cache.emplace(std::string(path), asset);
    return asset;
}

std::size_t BuiltinResources::FreeUnreferenced() {
    Cache& cache = TheCache();
    // A count of 1 means that the cache holds the only reference.
    return std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace rt
