// ResourcePathRule: how a resource path names its asset archive. This is the
// loader's own rule and the build's (vesk bundle): both call these
// functions, so an asset always lands in the archive the loader opens.
//
// - GetPackageName: find the first "/package"; the text after its "/" up to
//   the next "/" is the package name; empty when either is missing (so a
//   path ending with the package segment has none).
//   "Assets/UI/Prefab/package_ui_patch/w.prefab" -> "package_ui_patch".
// - GetSceneName: for a path ending in the scene extension, the file name
//   without folders and extension; empty otherwise.
// - GetArchiveName: the scene name for a scene path (a scene's archive is
//   named like the scene), the package name otherwise; empty when the path
//   maps to no archive.
//
// Thread rule: any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace Engine::Framework {

// An archive file is its name plus this extension.
inline constexpr std::string_view PACKAGE_EXTENSION = ".bundle";

class ResourcePathRule {
public:
    static std::string GetPackageName(std::string_view strResourcePath);
    static std::string GetSceneName(std::string_view strFullPath);
    static std::string GetArchiveName(std::string_view strResourcePath);
};

}  // namespace Engine::Framework
