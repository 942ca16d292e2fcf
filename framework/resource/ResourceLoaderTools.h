// ResourceLoaderTools: the naming rules of asset archives. A resource path
// names its archive through its first folder segment that follows a "/" and
// begins with "package" ("ui/packageui/win.prefab" lies in "packageui"); a
// scene path (ending in the engine's scene extension) lies in the archive
// named like the scene. The asset is addressed inside its archive by the
// whole resource path.
//
// The plain forms are ResourcePathRule's, the one place of the rule that the
// archive build tool (vesk bundle) calls too, so what the tool writes is what
// the loader looks for.
//
// Thread rule: any thread; no state.
#pragma once

#include <string>
#include <string_view>

#include "framework/util/ResourcePathRule.h"

namespace Engine::Framework {

class ResourceLoaderTools {
public:
    static constexpr std::string_view PACKAGE_EXTENSION = Engine::Framework::PACKAGE_EXTENSION;
    // The archive holding the dependency manifest.
    static constexpr std::string_view MANIFEST_BUNDLE_NAME = "assetbundle.bundle";
    // The manifest archive's name without extension (recorded when it is opened).
    static constexpr std::string_view MANIFEST_PACKAGE_NAME = "assetbundle";

    // Plain form: the text after the "/" of the first "/package" up to the
    // next "/"; empty when either is missing (so also when the path ends
    // with the package segment). Regular-expression form: the first group of
    // "/(package\w+)/", or of "\\(package\w+)\\" when the path holds a backslash.
    static std::string GetPackageName(std::string_view strResourcePath, bool bUseRegx = false);
    // The text after the first occurrence of the package name and the
    // character behind it; empty without a package name.
    static std::string GetResourcePathWithoutPackageName(std::string_view strResourcePath,
                                                         bool bUseRegx = false);
    // Plain form: the text between the last "/" and the scene extension;
    // empty when the path is not a scene path. Regular-expression form: the
    // word characters right before the scene extension.
    static std::string GetSceneName(std::string_view strFullPath, bool bUseRegx = false);
    // Group 1 of the first match of `strRegx` in `strSrc`, or empty.
    static std::string CaptureWord(std::string_view strSrc, std::string_view strRegx);

    // The file name of an archive: package name plus PACKAGE_EXTENSION.
    static std::string GetArchiveFileName(std::string_view strPackageName);

    // The run-time location of a file of the art folder (writable copy first).
    static std::string GetPackagePath(std::string_view strPackageName);
    // True when the archive file of the path's package exists at its
    // run-time location.
    static bool CheckPackagePathExists(std::string_view strFilePath);
    static bool CheckPackagePathExistsById(int /*resId*/) { return false; }
};

}  // namespace Engine::Framework
