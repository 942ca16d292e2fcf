// BuiltinResources: the assets shipped inside the application, read from
// the "Resources" folder of the shipped data folder
// (Application::streamingAssetsPath + "/Resources/" + path). The kind goes
// by extension as for archive entries. A loaded resource is cached (the same
// asset for the same path) until AssetSystem::UnloadUnusedAssets frees it.
//
// Paths must be safe relative names (IsSafeContentName); anything else, a
// missing file or a damaged one is a console error and none.
//
// Thread rule: main thread only.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/assets/Asset.h"

namespace rt {

inline constexpr std::string_view kBuiltinResourcesFolder = "Resources";

class BuiltinResources {
public:
    static AssetPtr Load(std::string_view path);
    // Drops cached resources nobody else holds (AssetSystem::UnloadUnusedAssets).
    static std::size_t FreeUnreferenced();
};

}  // namespace rt
