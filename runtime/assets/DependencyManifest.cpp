#include "runtime/assets/DependencyManifest.h"

#include <algorithm>
#include <deque>
#include <set>

#include "runtime/Engine.h"
#include "runtime/assets/ContentJson.h"
#include "runtime/assets/ContentName.h"

namespace rt {

DependencyManifest::DependencyManifest(Graph graph)
    : Asset(AssetKind::Manifest, std::string(kManifestAssetName)), m_graph(std::move(graph)) {}

std::shared_ptr<DependencyManifest> DependencyManifest::Parse(std::span<const std::uint8_t> bytes,
                                                              std::string& error) {
    const Result<nlohmann::json> parsed = ParseContentJson(bytes);
    if (!parsed.ok()) {
        error = parsed.status().message();
        return nullptr;
    }
    const nlohmann::json& json = parsed.value();
    if (!json.is_object()) {
        error = "the manifest is not a JSON object";
        return nullptr;
    }
    const auto format = json.find("format");
    if (format == json.end() || !format->is_number_integer() ||
        format->get<std::int64_t>() != kManifestFormat) {
        error = "the manifest format is not " + std::to_string(kManifestFormat);
        return nullptr;
    }
    const auto archives = json.find("archives");
    if (archives == json.end() || !archives->is_object()) {
        error = "the manifest has no \"archives\" object";
        return nullptr;
    }
    Graph graph;
    for (const auto& [name, deps] : archives->items()) {
        if (!IsSafeContentName(name) || name.find('/') != std::string::npos) {
            error = "unsafe archive name in the manifest: " + name;
            return nullptr;
        }
        if (!deps.is_array()) {
            error = "the dependencies of " + name + " are not an array";
            return nullptr;
        }
        std::vector<std::string>& list = graph[name];
        for (const auto& dep : deps) {
            if (!dep.is_string()) {
                error = "a dependency of " + name + " is not a text";
                return nullptr;
            }
            const std::string& depName = dep.get_ref<const std::string&>();
            if (!IsSafeContentName(depName) || depName.find('/') != std::string::npos) {
                error = "unsafe dependency name in the manifest: " + depName;
                return nullptr;
            }
            if (depName == name || std::find(list.begin(), list.end(), depName) != list.end()) {
                Engine::Get().console().LogWarning("The manifest lists " + depName +
                                                   " again as a dependency of " + name +
                                                   "; dropped");
                continue;
            }
            list.push_back(depName);
        }
    }
    return std::make_shared<DependencyManifest>(std::move(graph));
}

std::string DependencyManifest::Serialize(const Graph& graph) {
    nlohmann::ordered_json archives = nlohmann::ordered_json::object();
    for (const auto& [name, deps] : graph) {
        archives[name] = deps;
    }
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["format"] = kManifestFormat;
    root["archives"] = std::move(archives);
    return root.dump(2) + "\n";
}

std::vector<std::string> DependencyManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    names.reserve(m_graph.size());
    for (const auto& [name, deps] : m_graph) {
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> DependencyManifest::GetDirectDependencies(
    std::string_view archiveName) const {
    const auto it = m_graph.find(archiveName);
    return it == m_graph.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> DependencyManifest::GetAllDependencies(
    std::string_view archiveName) const {
    std::vector<std::string> result;
    const auto start = m_graph.find(archiveName);
    if (start == m_graph.end()) {
        return result;
    }
    std::set<std::string_view> seen{start->first};
    std::deque<const std::vector<std::string>*> queue{&start->second};
    while (!queue.empty()) {
        const std::vector<std::string>* deps = queue.front();
        queue.pop_front();
        for (const std::string& dep : *deps) {
            if (!seen.insert(dep).second) {
                continue;
            }
            result.push_back(dep);
            if (const auto next = m_graph.find(dep); next != m_graph.end()) {
                queue.push_back(&next->second);
            }
        }
    }
    return result;
}

}  // namespace rt
