/*
 * Maps a resource path to an archive name by plain text search, with scene paths tested first, so
 * a scene inside a package folder takes the scene's name.
 */
#include "framework/util/ResourcePathRule.h"

#include "runtime/assets/Asset.h"
#include "runtime/assets/SceneAsset.h"

namespace Engine::Framework {

std::string ResourcePathRule::GetPackageName(std::string_view strResourcePath) {
    const std::size_t start = strResourcePath.find("/package");
    if (start == std::string_view::npos) {
        return {};
    }
    // Skips only the slash: in "Assets/package_a/x" the find gives 6, nameStart is 7, end is 16,
    // and the name has 9 characters.
    const std::size_t nameStart = start + 1;
    const std::size_t end = strResourcePath.find('/', nameStart);
    if (end == std::string_view::npos) {
        return {};
    }
    return std::string(strResourcePath.substr(nameStart, end - nameStart));
}

std::string ResourcePathRule::GetSceneName(std::string_view strFullPath) {
    return rt::SceneNameOfPath(strFullPath);
}

std::string ResourcePathRule::GetArchiveName(std::string_view strResourcePath) {
    if (rt::IsScenePath(strResourcePath)) {
        return GetSceneName(strResourcePath);
    }
    return GetPackageName(strResourcePath);
}

}  // namespace Engine::Framework
