// The work of `vesk bundle build` and `vesk bundle verify`: turning a source
// tree of content into asset archives plus the dependency manifest, and
// checking a folder of them.
//
// A file's resource path is its path relative to the source folder with '/'.
// Its archive is ResourcePathRule::GetArchiveName of that path (the loader's
// own rule); a file that maps to no archive, or an unsafe name, is an error.
// A template (or scene) field holding the resource path of another source
// file references it; that file's archive becomes a dependency. A field that
// has the form of a resource path (it names an archive and a file with an
// extension) but matches no source file is an error.
//
// Thread rule: one call at a time (the engine console reports details).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/assets/TemplateAsset.h"

namespace vesk::tool {

inline constexpr const char* kManifestArchiveName = "assetbundle";

// The string field values of `node` and its children (at any depth inside
// "fields"), in tree order.
void CollectFieldStrings(const rt::TemplateNode& node, std::vector<std::string>& out);
// True when `value` has the form of a resource path that names an archive.
bool LooksLikeResourcePath(const std::string& value);

struct BuildReport {
    std::size_t archives = 0;
    std::size_t assets = 0;
};
// Throws std::runtime_error on the first fault. `progress` gets one line per
// archive written.
BuildReport BuildBundles(const std::string& sourceDir, const std::string& outDir,
                         const std::function<void(const std::string&)>& progress);

// Every fault found, one text each (empty when the folder is sound).
std::vector<std::string> VerifyBundles(const std::string& dir);

}  // namespace vesk::tool
