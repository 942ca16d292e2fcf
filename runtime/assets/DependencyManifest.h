// DependencyManifest: the asset read from the entry kManifestAssetName of
// the manifest archive ("assetbundle.bundle"): for every archive name the
// archives it depends on directly. GetAllDependencies answers the direct
// and indirect ones.
//
// Entry content (JSON, docs/formats.md "Dependency manifest"):
//   { "format": 1, "archives": { "packageui": ["packagecommon"], ... } }
// Names are archive names without extension. Parsing refuses the whole
// manifest when a name is unsafe (IsSafeContentName); a dependency listed
// twice, or an archive depending on itself, is dropped with a warning.
// Cycles are tolerated: every name is answered once.
//
// Thread rule: immutable after parsing; any thread may read it.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets/Asset.h"

namespace rt {

// The engine's standard manifest asset name inside the manifest archive.
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";
inline constexpr int kManifestFormat = 1;

class DependencyManifest : public Asset {
public:
    using Graph = std::map<std::string, std::vector<std::string>, std::less<>>;

    // None (and `error` set) on any fault.
    static std::shared_ptr<DependencyManifest> Parse(std::span<const std::uint8_t> bytes,
                                                     std::string& error);
    // The entry bytes for `graph` (sorted, stable), as the build writes them.
    static std::string Serialize(const Graph& graph);

    explicit DependencyManifest(Graph graph);

    // Every archive the manifest knows, sorted.
    std::vector<std::string> GetAllAssetBundles() const;
    // The declared list (empty for an unknown name).
    std::vector<std::string> GetDirectDependencies(std::string_view archiveName) const;
    // Direct and indirect dependencies, breadth first in declared order, each
    // once, the archive itself never. Empty for an unknown name.
    std::vector<std::string> GetAllDependencies(std::string_view archiveName) const;

private:
    const Graph m_graph;
};

}  // namespace rt
