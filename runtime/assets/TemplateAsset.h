// TemplateAsset: a scene-object template read from JSON, and the scene
// objects made from it.
//
// Template JSON (one object per scene object; every member optional except
// where noted):
//   { "name": "Root", "active": true, "layer": 5,
//     "transform": { "position": [x, y, z], "rotation": [x, y, z, w],
//                    "scale": [x, y, z] },
//     "components": [ { "type": "rt.UI.Text", "enabled": true,
//                      "fields": { "text": "Hi" } } ],
//     "children": [ { ...the same form... } ] }
// "type" is a registered component type name (ComponentFactory); "fields"
// are applied by that type's builder. Parsing checks the structure only;
// component types are looked up when the template is instantiated, so types
// the framework registers later still work. Text nested deeper than
// kMaxTemplateDepth scene objects (or JSON deeper than the content JSON
// limit) is refused before any recursion.
//
// Instantiate builds the objects in the World through the ComponentFactory:
// the root is named after the template's root plus "(Clone)", like an engine
// copy; an unknown component type is left out with a console warning, as an
// engine does with a missing script.
//
// Thread rule: Parse on any thread (the I/O thread parses async reads); the
// result is immutable. Instantiate on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/GameObject.h"
#include "runtime/Quaternion.h"
#include "runtime/Vector3.h"
#include "runtime/assets/Asset.h"

namespace rt {

// At most this many scene objects deep (the root is depth 1).
inline constexpr int kMaxTemplateDepth = 32;

struct TemplateComponent {
    std::string type;
    bool enabled = true;
    nlohmann::json fields = nlohmann::json::object();
};

struct TemplateNode {
    std::string name;
    bool active = true;
    int layer = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    std::vector<TemplateComponent> components;
    std::vector<TemplateNode> children;
};

// Reads one node tree from a parsed JSON value; none (and `error` set) when
// the structure is wrong or deeper than kMaxTemplateDepth.
std::optional<TemplateNode> ParseTemplateNode(const nlohmann::json& value, std::string& error);
// Builds `node` and its children in the World under `parent` (a root when
// null). Main thread only.
GameObject& BuildTemplateNode(const TemplateNode& node, Transform* parent);

class TemplateAsset : public Asset {
public:
    // Parses template JSON; none (and `error` set) on any fault.
    static std::shared_ptr<TemplateAsset> Parse(std::string name,
                                                std::span<const std::uint8_t> bytes,
                                                std::string& error);

    TemplateAsset(std::string name, TemplateNode root)
        : Asset(AssetKind::Template, std::move(name)), m_root(std::move(root)) {}

    const TemplateNode& root() const { return m_root; }

    // A new instance at the template's own local placement under `parent`
    // (a root when null). None, with a console error, once the asset is
    // unloaded.
    GameObject* Instantiate(Transform* parent = nullptr) const;
    // The same, then placed at a world position and rotation.
    GameObject* Instantiate(const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr) const;

private:
    const TemplateNode m_root;
};

}  // namespace rt
