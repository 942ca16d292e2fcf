#include "runtime/assets/TemplateAsset.h"

#include "runtime/Engine.h"
#include "runtime/assets/ComponentFactory.h"
#include "runtime/assets/ContentJson.h"

namespace rt {
namespace {

using Json = nlohmann::json;

bool ReadFloats(const Json& value, float* out, std::size_t count) {
    if (!value.is_array() || value.size() != count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!value[i].is_number()) {
            return false;
        }
        out[i] = value[i].get<float>();
    }
    return true;
}

bool ParseTransform(const Json& t, TemplateNode& node, std::string& error) {
    if (!t.is_object()) {
        error = "\"transform\" is not an object";
        return false;
    }
    float v[4];
    if (const auto it = t.find("position"); it != t.end()) {
        if (!ReadFloats(*it, v, 3)) {
            error = "\"position\" is not an array of 3 numbers";
            return false;
        }
        node.position = Vector3(v[0], v[1], v[2]);
    }
    if (const auto it = t.find("rotation"); it != t.end()) {
        if (!ReadFloats(*it, v, 4)) {
            error = "\"rotation\" is not an array of 4 numbers";
            return false;
        }
        node.rotation = Quaternion(v[0], v[1], v[2], v[3]);
    }
    if (const auto it = t.find("scale"); it != t.end()) {
        if (!ReadFloats(*it, v, 3)) {
            error = "\"scale\" is not an array of 3 numbers";
            return false;
        }
        node.scale = Vector3(v[0], v[1], v[2]);
    }
    return true;
}

bool ParseComponents(const Json& list, TemplateNode& node, std::string& error) {
    if (!list.is_array()) {
        error = "\"components\" is not an array";
        return false;
    }
    for (const Json& c : list) {
        if (!c.is_object()) {
            error = "a component is not an object";
            return false;
        }
        const auto type = c.find("type");
        if (type == c.end() || !type->is_string() || type->get_ref<const std::string&>().empty()) {
            error = "a component has no \"type\" text";
            return false;
        }
        TemplateComponent component;
        component.type = type->get<std::string>();
        if (const auto it = c.find("enabled"); it != c.end()) {
            if (!it->is_boolean()) {
                error = "\"enabled\" is not a boolean";
                return false;
            }
            component.enabled = it->get<bool>();
        }
        if (const auto it = c.find("fields"); it != c.end()) {
            if (!it->is_object()) {
                error = "\"fields\" is not an object";
                return false;
            }
            component.fields = *it;
        }
        node.components.push_back(std::move(component));
    }
    return true;
}

// Scene objects below `value` counted without recursion, so a hostile
// template is refused before ParseNode recurses into it.
int TreeDepth(const Json& value, int limit) {
    std::vector<std::pair<const Json*, int>> stack{{&value, 1}};
    int deepest = 0;
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        if (deepest > limit) {
            return deepest;
        }
        if (!node->is_object()) {
            continue;
        }
        const auto children = node->find("children");
        if (children != node->end() && children->is_array()) {
            for (const Json& child : *children) {
                stack.emplace_back(&child, depth + 1);
            }
        }
    }
    return deepest;
}

bool ParseNode(const Json& value, TemplateNode& node, std::string& error) {
    if (!value.is_object()) {
        error = "a scene object is not a JSON object";
        return false;
    }
    if (const auto it = value.find("name"); it != value.end()) {
        if (!it->is_string()) {
            error = "\"name\" is not a text";
            return false;
        }
        node.name = it->get<std::string>();
    }
    if (const auto it = value.find("active"); it != value.end()) {
        if (!it->is_boolean()) {
            error = "\"active\" is not a boolean";
            return false;
        }
        node.active = it->get<bool>();
    }
    if (const auto it = value.find("layer"); it != value.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
            it->get<std::int64_t>() > 31) {
            error = "\"layer\" is not a whole number from 0 to 31";
            return false;
        }
        node.layer = it->get<int>();
    }
    if (const auto it = value.find("transform"); it != value.end()) {
        if (!ParseTransform(*it, node, error)) {
            return false;
        }
    }
    if (const auto it = value.find("components"); it != value.end()) {
        if (!ParseComponents(*it, node, error)) {
            return false;
        }
    }
    if (const auto it = value.find("children"); it != value.end()) {
        if (!it->is_array()) {
            error = "\"children\" is not an array";
            return false;
        }
        node.children.reserve(it->size());
        for (const Json& child : *it) {
            node.children.emplace_back();
            if (!ParseNode(child, node.children.back(), error)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<TemplateNode> ParseTemplateNode(const nlohmann::json& value, std::string& error) {
    if (TreeDepth(value, kMaxTemplateDepth) > kMaxTemplateDepth) {
        error = "scene objects nested deeper than " + std::to_string(kMaxTemplateDepth);
        return std::nullopt;
    }
    TemplateNode node;
    if (!ParseNode(value, node, error)) {
        return std::nullopt;
    }
    return node;
}

GameObject& BuildTemplateNode(const TemplateNode& node, Transform* parent) {
    GameObject& object = Engine::Get().world().CreateObject(node.name);
    object.SetLayer(node.layer);
    object.SetActive(node.active);
    if (parent != nullptr) {
        object.transform().SetParent(parent, false);
    }
    object.transform().localPosition = node.position;
    object.transform().localRotation = node.rotation;
    object.transform().localScale = node.scale;
    const ComponentFactory& factory = ComponentFactory::Get();
    for (const TemplateComponent& c : node.components) {
        std::unique_ptr<Component> component = factory.Create(c.type, c.fields);
        if (component != nullptr) {
            component->SetEnabled(c.enabled);
            object.AddComponent(std::move(component));
        }
    }
    for (const TemplateNode& child : node.children) {
        BuildTemplateNode(child, &object.transform());
    }
    return object;
}

std::shared_ptr<TemplateAsset> TemplateAsset::Parse(std::string name,
                                                    std::span<const std::uint8_t> bytes,
                                                    std::string& error) {
    const Result<nlohmann::json> parsed = ParseContentJson(bytes);
    if (!parsed.ok()) {
        error = parsed.status().message();
        return nullptr;
    }
    const nlohmann::json& json = parsed.value();
    auto root = ParseTemplateNode(json, error);
    if (!root) {
        return nullptr;
    }
    return std::make_shared<TemplateAsset>(std::move(name), std::move(*root));
}

GameObject* TemplateAsset::Instantiate(Transform* parent) const {
    if (IsUnloaded()) {
        Engine::Get().console().LogError("The template " + name() +
                                         " was unloaded and cannot be instantiated");
        return nullptr;
    }
    GameObject& root = BuildTemplateNode(m_root, parent);
    root.SetName(m_root.name + "(Clone)");
    return &root;
}

GameObject* TemplateAsset::Instantiate(const Vector3& position, const Quaternion& rotation,
                                       Transform* parent) const {
    GameObject* root = Instantiate(parent);
    if (root != nullptr) {
        root->transform().SetPosition(position);
        root->transform().SetRotation(rotation);
    }
    return root;
}

}  // namespace rt
