#include "tools/vesk/BundleBuild.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "framework/util/ResourcePathRule.h"
#include "runtime/assets/ArchivePrefix.h"
#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/AssetArchiveWriter.h"
#include "runtime/assets/ContentName.h"
#include "runtime/assets/DependencyManifest.h"
#include "runtime/assets/SceneAsset.h"
#include "runtime/audio/AudioClip.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {
namespace {

namespace fs = std::filesystem;
using Engine::Framework::PACKAGE_EXTENSION;
using Engine::Framework::ResourcePathRule;

void CollectJsonStrings(const nlohmann::json& value, std::vector<std::string>& out) {
    // Field values are bounded by the content JSON depth limit, so recursion is safe here.
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_structured()) {
        for (const auto& item : value) {
            CollectJsonStrings(item, out);
        }
    }
}

// The template roots of a template or scene entry; none for other kinds.
// Throws when the content does not parse.
std::vector<rt::TemplateNode> ParseRoots(const std::string& path,
                                         const std::vector<std::uint8_t>& bytes) {
    std::string error;
    switch (rt::AssetKindForPath(path)) {
        case rt::AssetKind::Template: {
            auto asset = rt::TemplateAsset::Parse(path, bytes, error);
            if (asset == nullptr) {
                throw std::runtime_error(path + ": not a valid template: " + error);
            }
            return {asset->root()};
        }
        case rt::AssetKind::Scene: {
            auto scene = rt::SceneAsset::Parse(path, bytes, error);
            if (scene == nullptr) {
                throw std::runtime_error(path + ": not a valid scene: " + error);
            }
            return scene->roots();
        }
        default:
            return {};
    }
}

// Why the game's decoder refuses the bytes of an audio clip; empty when it
// decodes them (or the entry is no audio clip). A clip that does not decode
// would only fail when a player first hears it.
std::string AudioFault(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (rt::AssetKindForPath(path) != rt::AssetKind::AudioClip) {
        return {};
    }
    std::string error;
    return rt::AudioClip::FromWav(path, bytes, error) ? std::string()
                                                      : "not a WAV file the game decodes: " + error;
}

std::vector<std::string> ReferencesOf(const std::vector<rt::TemplateNode>& roots) {
    std::vector<std::string> values;
    for (const auto& root : roots) {
        CollectFieldStrings(root, values);
    }
    std::vector<std::string> refs;
    for (auto& v : values) {
        if (LooksLikeResourcePath(v)) {
            refs.push_back(std::move(v));
        }
    }
    return refs;
}

std::string ArchiveFileName(const std::string& archive) {
    return archive + std::string(PACKAGE_EXTENSION);
}

struct SourceFile {
    std::string resourcePath;
    fs::path file;
    std::string archive;
};

std::vector<SourceFile> ListSources(const std::string& sourceDir) {
    std::error_code ec;
    if (!fs::is_directory(sourceDir, ec)) {
        throw std::runtime_error(sourceDir + " is not a folder");
    }
    std::vector<SourceFile> files;
    for (auto it = fs::recursive_directory_iterator(sourceDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory() && !it->is_symlink()) {
            continue;
        }
        const std::string rel = fs::relative(it->path(), sourceDir).generic_string();
        if (it->is_symlink() || !it->is_regular_file()) {
            throw std::runtime_error(rel + ": not a plain file (links are not packed)");
        }
        if (!rt::IsSafeContentName(rel)) {
            throw std::runtime_error(rel + ": the name cannot be a resource path");
        }
        const std::string archive = ResourcePathRule::GetArchiveName(rel);
        if (archive.empty()) {
            throw std::runtime_error(rel +
                                     ": maps to no archive (no folder named package... "
                                     "and not a scene)");
        }
        if (!rt::IsSafeContentName(archive) || archive == kManifestArchiveName) {
            throw std::runtime_error(rel + ": the archive name \"" + archive + "\" is not allowed");
        }
        files.push_back({rel, it->path(), archive});
    }
    if (ec) {
        throw std::runtime_error("cannot list " + sourceDir + ": " + ec.message());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.resourcePath < b.resourcePath; });
    return files;
}

void WriteArchive(const fs::path& target, const rt::AssetArchiveWriter& writer) {
    const std::vector<std::uint8_t> bytes = writer.Build(true);
    ThrowIfFailed(WriteWholeFile(target.string(), bytes));
}

}  // namespace

void CollectFieldStrings(const rt::TemplateNode& node, std::vector<std::string>& out) {
    // Template depth is bounded when it is parsed (kMaxTemplateDepth).
    for (const auto& component : node.components) {
        CollectJsonStrings(component.fields, out);
    }
    for (const auto& child : node.children) {
        CollectFieldStrings(child, out);
    }
}

bool LooksLikeResourcePath(const std::string& value) {
    if (!rt::IsSafeContentName(value) || value.find(' ') != std::string::npos) {
        return false;
    }
    const std::size_t slash = value.rfind('/');
    const std::size_t dot = value.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension && !ResourcePathRule::GetArchiveName(value).empty();
}

BuildReport BuildBundles(const std::string& sourceDir, const std::string& outDir,
                         const std::function<void(const std::string&)>& progress) {
    const std::vector<SourceFile> files = ListSources(sourceDir);
    std::map<std::string, std::string> archiveOf;  // resource path -> archive
    for (const auto& f : files) {
        archiveOf[f.resourcePath] = f.archive;
    }
    std::map<std::string, rt::AssetArchiveWriter> writers;
    std::map<std::string, std::set<std::string>> deps;
    for (const auto& f : files) {
        std::vector<std::uint8_t> bytes = ValueOrThrow(ReadWholeFile(f.file.string()));
        if (const std::string fault = AudioFault(f.resourcePath, bytes); !fault.empty()) {
            throw std::runtime_error(f.resourcePath + ": " + fault);
        }
        deps[f.archive];
        for (const std::string& ref : ReferencesOf(ParseRoots(f.resourcePath, bytes))) {
            const auto target = archiveOf.find(ref);
            if (target == archiveOf.end()) {
                throw std::runtime_error(f.resourcePath + ": references " + ref +
                                         ", which is not in " + sourceDir);
            }
            if (target->second != f.archive) {
                deps[f.archive].insert(target->second);
            }
        }
        writers[f.archive].Add(f.resourcePath, std::move(bytes));
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        throw std::runtime_error("cannot create " + outDir + ": " + ec.message());
    }
    const std::size_t total = writers.size() + 1;
    std::size_t index = 0;
    for (const auto& [archive, writer] : writers) {
        WriteArchive(fs::path(outDir) / ArchiveFileName(archive), writer);
        progress("[" + std::to_string(++index) + "/" + std::to_string(total) + "] " +
                 ArchiveFileName(archive) + " (" + std::to_string(writer.size()) + " assets)");
    }
    rt::DependencyManifest::Graph graph;
    for (const auto& [archive, set] : deps) {
        graph[archive] = std::vector<std::string>(set.begin(), set.end());
    }
    rt::AssetArchiveWriter manifest;
    const std::string text = rt::DependencyManifest::Serialize(graph);
    manifest.Add(std::string(rt::kManifestAssetName),
                 std::vector<std::uint8_t>(text.begin(), text.end()));
    WriteArchive(fs::path(outDir) / ArchiveFileName(kManifestArchiveName), manifest);
    progress("[" + std::to_string(total) + "/" + std::to_string(total) + "] " +
             ArchiveFileName(kManifestArchiveName) + " (manifest)");
    // Archives left from an earlier build would be offered with nothing to need them.
    for (const auto& entry : fs::directory_iterator(outDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(PACKAGE_EXTENSION)) {
            continue;
        }
        const std::string archive = name.substr(0, name.size() - PACKAGE_EXTENSION.size());
        if (archive != kManifestArchiveName && writers.find(archive) == writers.end()) {
            fs::remove(entry.path(), ec);
            progress("removed " + name + " (no longer built)");
        }
    }
    return BuildReport{writers.size(), files.size()};
}

std::vector<std::string> VerifyBundles(const std::string& dir) {
    std::vector<std::string> faults;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        return {dir + " is not a folder"};
    }
    std::map<std::string, rt::AssetArchivePtr> archives;  // opened, by name
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !name.ends_with(PACKAGE_EXTENSION)) {
            continue;
        }
        const std::string archive = name.substr(0, name.size() - PACKAGE_EXTENSION.size());
        files.insert(archive);
        std::vector<std::uint8_t> bytes;
        try {
            bytes = ValueOrThrow(ReadWholeFile(entry.path().string()));
        } catch (const std::exception& e) {
            faults.push_back(e.what());
            continue;
        }
        if (const rt::Status verified = rt::VerifyPrefixedArchive(bytes); !verified.ok()) {
            faults.push_back(name + ": " + verified.message());
            continue;
        }
        auto opened = rt::AssetArchive::LoadFromFile(entry.path().string(),
                                                     rt::AssetArchive::kStandardOffset);
        if (opened == nullptr) {
            faults.push_back(name + ": the archive does not open");
            continue;
        }
        archives[archive] = opened;
    }
    if (files.find(kManifestArchiveName) == files.end()) {
        faults.push_back(ArchiveFileName(kManifestArchiveName) + " is missing");
    }
    std::shared_ptr<rt::DependencyManifest> manifest;
    if (const auto it = archives.find(kManifestArchiveName); it != archives.end()) {
        manifest =
            rt::AssetCast<rt::DependencyManifest>(it->second->LoadAsset(rt::kManifestAssetName));
        if (manifest == nullptr) {
            faults.push_back(ArchiveFileName(kManifestArchiveName) + ": no readable manifest");
        }
    }
    if (manifest != nullptr) {
        const auto known = manifest->GetAllAssetBundles();
        for (const std::string& archive : known) {
            if (files.find(archive) == files.end()) {
                faults.push_back("the manifest lists " + archive + ", which has no archive file");
            }
            for (const std::string& dep : manifest->GetDirectDependencies(archive)) {
                if (files.find(dep) == files.end()) {
                    faults.push_back(archive + " depends on " + dep +
                                     ", which has no archive file");
                }
            }
        }
        for (const std::string& archive : files) {
            if (archive != kManifestArchiveName &&
                std::find(known.begin(), known.end(), archive) == known.end()) {
                faults.push_back(ArchiveFileName(archive) + " is not in the manifest");
            }
        }
    }
    for (const auto& [archive, opened] : archives) {
        if (archive == kManifestArchiveName) {
            continue;
        }
        const std::vector<std::string> reachable =
            manifest ? manifest->GetAllDependencies(archive) : std::vector<std::string>{};
        for (const std::string& entry : opened->GetAllAssetNames()) {
            if (ResourcePathRule::GetArchiveName(entry) != archive) {
                faults.push_back(ArchiveFileName(archive) + ": " + entry +
                                 " belongs in another archive");
            }
            rt::AssetPtr asset = opened->LoadAsset(entry);
            if (asset == nullptr) {
                faults.push_back(ArchiveFileName(archive) + ": " + entry + " does not read");
                continue;
            }
            if (auto clip = rt::AssetCast<rt::AudioClipAsset>(asset)) {
                if (const std::string fault = AudioFault(entry, clip->bytes()); !fault.empty()) {
                    faults.push_back(ArchiveFileName(archive) + ": " + entry + ": " + fault);
                }
                continue;
            }
            std::vector<rt::TemplateNode> roots;
            if (auto t = rt::AssetCast<rt::TemplateAsset>(asset)) {
                roots.push_back(t->root());
            } else if (auto s = rt::AssetCast<rt::SceneAsset>(asset)) {
                roots = s->roots();
            }
            for (const std::string& ref : ReferencesOf(roots)) {
                const std::string target = ResourcePathRule::GetArchiveName(ref);
                const auto held = archives.find(target);
                if (held == archives.end() || !held->second->Contains(ref)) {
                    faults.push_back(entry + " references " + ref + ", which no archive holds");
                } else if (target != archive && std::find(reachable.begin(), reachable.end(),
                                                          target) == reachable.end()) {
                    faults.push_back(entry + " references " + ref + ", but " + archive +
                                     " does not depend on " + target);
                }
            }
        }
    }
    for (const auto& [archive, opened] : archives) {
        opened->Unload(true);
    }
    return faults;
}

}  // namespace vesk::tool
