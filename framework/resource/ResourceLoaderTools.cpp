/*
 * Derives package names, scene names and archive file names from resource paths. With bUseRegx
 * set, a lookup runs a pattern through FirstGroup, which returns an empty string on a miss;
 * otherwise it relies on ResourcePathRule. CheckPackagePathExists chains the steps from path to
 * package, archive file name and file on disk.
 */
#include "framework/resource/ResourceLoaderTools.h"

#include <filesystem>
#include <string>

#include "framework/data/PathTools.h"
#include "framework/util/Regex.h"
#include "runtime/assets/Asset.h"

namespace Engine::Framework {

namespace {

// The patterns are function-local statics, built once on first use. This one needs a slash on both
// sides and at least one word character after "package": "art/package_ui/icon.png" gives
// "package_ui", while "art/package/icon.png" gives nothing.
const Regex& PackageSlashRegex() {
    static const Regex regex(R"(/(package\w+)/)");
    return regex;
}
const Regex& PackageBackslashRegex() {
    static const Regex regex(R"(\\(package\w+)\\)");
    return regex;
}
const Regex& RestSlashRegex() {
    static const Regex regex(R"(/package\w+/(.*))", Regex::Singleline);
    return regex;
}
const Regex& RestBackslashRegex() {
    static const Regex regex(R"(\\package\w+\\(.*))", Regex::Singleline);
    return regex;
}
const Regex& SceneWordRegex() {
    // The added backslash escapes the first character of the extension, so a leading dot matches
    // only a dot. The group takes word characters only: a scene file named "boss-room" yields
    // "room".
    static const Regex regex(std::string(R"((\w+))") + "\\" + std::string(rt::kSceneExtension));
    return regex;
}

std::string FirstGroup(const Regex& regex, std::string_view subject) {
    const auto match = regex.FirstMatch(subject);
    // No match, a pattern without a group and a group that took no part all end as an empty
    // string.
    if (!match || match->groups.size() < 2 || !match->groups[1]) {
        return {};
    }
    return *match->groups[1];
}

}  // namespace

std::string ResourceLoaderTools::GetPackageName(std::string_view strResourcePath, bool bUseRegx) {
    if (bUseRegx) {
        // A single backslash anywhere selects the backslash pattern, which then needs backslashes
        // on both sides of the package.
        const bool backslash = strResourcePath.find('\\') != std::string_view::npos;
        return FirstGroup(backslash ? PackageBackslashRegex() : PackageSlashRegex(),
                          strResourcePath);
    }
    return ResourcePathRule::GetPackageName(strResourcePath);
}

std::string ResourceLoaderTools::GetResourcePathWithoutPackageName(std::string_view strResourcePath,
                                                                   bool bUseRegx) {
    if (bUseRegx) {
        const bool backslash = strResourcePath.find('\\') != std::string_view::npos;
        return FirstGroup(backslash ? RestBackslashRegex() : RestSlashRegex(), strResourcePath);
    }
    const std::string package = GetPackageName(strResourcePath, false);
    if (package.empty()) {
        return {};
    }
    const std::size_t at = strResourcePath.find(package);
    // The extra 1 skips the separator. For "package_ui/icon.png" with package "package_ui", at is
    // 0 and rest is 11, which leaves "icon.png"; for "package_ui" alone, 11 exceeds the length of
    // 10 and the result is empty.
    const std::size_t rest = at + package.size() + 1;
    if (rest > strResourcePath.size()) {
        return {};
    }
    return std::string(strResourcePath.substr(rest));
}

std::string ResourceLoaderTools::GetSceneName(std::string_view strFullPath, bool bUseRegx) {
    if (bUseRegx) {
        return FirstGroup(SceneWordRegex(), strFullPath);
    }
    return ResourcePathRule::GetSceneName(strFullPath);
}

std::string ResourceLoaderTools::CaptureWord(std::string_view strSrc, std::string_view strRegx) {
    try {
        return FirstGroup(Regex(strRegx), strSrc);
    } catch (const std::invalid_argument&) {
        // An invalid pattern looks the same to the caller as a pattern that did not match.
        return {};
    }
}

std::string ResourceLoaderTools::GetArchiveFileName(std::string_view strPackageName) {
    std::string name(strPackageName);
    name += PACKAGE_EXTENSION;
    return name;
}

std::string ResourceLoaderTools::GetPackagePath(std::string_view strPackageName) {
    return PathTools::GetRunTimeArtPackPath(strPackageName);
}

bool ResourceLoaderTools::CheckPackagePathExists(std::string_view strFilePath) {
    const std::string package = GetPackageName(strFilePath, false);
    if (package.empty()) {
        return false;
    }
    std::error_code error;
    // The overload with an error code does not throw on a file system error; such a path simply
    // counts as not existing.
    return std::filesystem::is_regular_file(GetPackagePath(GetArchiveFileName(package)), error);
}

}  // namespace Engine::Framework
