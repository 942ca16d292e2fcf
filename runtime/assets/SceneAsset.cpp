#include "runtime/assets/SceneAsset.h"

#include "runtime/assets/ContentJson.h"

namespace rt {

std::string SceneNameOfPath(std::string_view scenePath) {
    if (!IsScenePath(scenePath)) {
        return {};
    }
    const std::string_view withoutExtension =
        scenePath.substr(0, scenePath.size() - kSceneExtension.size());
    const std::size_t slash = withoutExtension.rfind('/');
    return std::string(slash == std::string_view::npos ? withoutExtension
                                                       : withoutExtension.substr(slash + 1));
}

SceneAsset::SceneAsset(std::string name, std::vector<TemplateNode> roots)
    : Asset(AssetKind::Scene, std::move(name)),
      m_sceneName(SceneNameOfPath(this->name())),
      m_roots(std::move(roots)) {}

std::shared_ptr<SceneAsset> SceneAsset::Parse(std::string name, std::span<const std::uint8_t> bytes,
                                              std::string& error) {
    const Result<nlohmann::json> parsed = ParseContentJson(bytes);
    if (!parsed.ok()) {
        error = parsed.status().message();
        return nullptr;
    }
    const nlohmann::json& json = parsed.value();
    if (!json.is_object()) {
        error = "a scene is not a JSON object";
        return nullptr;
    }
    std::vector<TemplateNode> roots;
    if (const auto it = json.find("roots"); it != json.end()) {
        if (!it->is_array()) {
            error = "\"roots\" is not an array";
            return nullptr;
        }
        for (const auto& value : *it) {
            auto node = ParseTemplateNode(value, error);
            if (!node) {
                return nullptr;
            }
            roots.push_back(std::move(*node));
        }
    }
    return std::make_shared<SceneAsset>(std::move(name), std::move(roots));
}

void SceneAsset::Build() const {
    for (const TemplateNode& root : m_roots) {
        BuildTemplateNode(root, nullptr);
    }
}

}  // namespace rt
