// GameObject: a scene object with a name, an active flag, a layer, a
// transform and components. Created and owned by the World; destroyed with
// rt::Destroy (deferred to the end of the frame while the application runs,
// immediate otherwise).
//
// Thread rule: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Object.h"
#include "runtime/Transform.h"

namespace rt {

class GameObject : public Object {
public:
    // Creates an empty, active object at the root of the current scene.
    static GameObject& Create(std::string name = {});

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    // The object survives scene loads (it and its hierarchy; marks the root).
    void SetDontDestroyOnLoad();
    bool IsPersistent() const;
    const std::string& sceneName() const { return m_sceneName; }

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // Attaches a component made elsewhere (the component factory). Null is ignored.
    Component* AddComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : m_components) {
            if (auto* typed = dynamic_cast<T*>(c.get());
                typed != nullptr && !c->IsDestroyRequested()) {
                return typed;
            }
        }
        return nullptr;
    }
    // By registered type name (RT_TYPE_NAME).
    Component* GetComponent(std::string_view typeName) const;

    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : m_components) {
            if (auto* typed = dynamic_cast<T*>(c.get());
                typed != nullptr && !c->IsDestroyRequested()) {
                out.push_back(typed);
            }
        }
    }
    // This object's and all descendants' components of type T, depth first.
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        if (!includeInactive && !activeInHierarchy()) {
            return;
        }
        GetComponents(out);
        for (const Transform* child : m_transform.children()) {
            child->gameObject().GetComponentsInChildren(out, includeInactive);
        }
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

private:
    friend class World;
    explicit GameObject(std::string name) : m_name(std::move(name)), m_transform(*this) {}
    void Attach(std::unique_ptr<Component> component);

    std::string m_name;
    std::string m_sceneName;
    bool m_activeSelf = true;
    bool m_persistent = false;
    int m_layer = 0;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
};

void Destroy(GameObject* object);
void Destroy(Component* component);

// Copies a scene object with its children and copyable components. The copy
// is named after the original plus "(Clone)", like an engine copy.
GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject& Instantiate(const GameObject& original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);

}  // namespace rt
