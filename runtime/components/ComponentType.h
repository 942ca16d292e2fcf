// ComponentType: a component class as a run-time value, the engine's
// counterpart of a type object: its registered full name (RT_TYPE_NAME) and a
// test whether a component is an instance of it (derived classes included).
// A default-constructed ComponentType is "none".
//
// GetComponentsInChildren(root, type, ...) collects by such a value, so code
// that receives the type at run time (manifest lists keyed by type name) does
// not need a template.
//
// Thread rule: main thread only for the scene queries; the value itself is
// immutable and may be copied anywhere.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/GameObject.h"

namespace rt {

class ComponentType {
public:
    ComponentType() = default;

    // REQUIRES: T declares RT_TYPE_NAME.
    template <typename T>
    static ComponentType Of() {
        return ComponentType(T::StaticTypeName(), [](const Component& c) {
            return dynamic_cast<const T*>(&c) != nullptr;
        });
    }

    bool IsNone() const { return m_isInstance == nullptr; }
    // The registered full name; empty for none.
    std::string_view FullName() const { return m_name; }
    // False for none.
    bool IsInstance(const Component& component) const {
        return m_isInstance != nullptr && m_isInstance(component);
    }
    bool operator==(const ComponentType& o) const { return m_name == o.m_name; }

private:
    using Test = bool (*)(const Component&);
    ComponentType(std::string_view name, Test test) : m_name(name), m_isInstance(test) {}

    std::string_view m_name;  // points at the class's static name text
    Test m_isInstance = nullptr;
};

// Appends the components of `type` on `root` and its descendants, depth first
// in child order. With includeInactive false, inactive objects and everything
// below them are skipped. Components waiting for destruction are left out.
void GetComponentsInChildren(const GameObject& root, const ComponentType& type,
                             bool includeInactive, std::vector<Component*>& out);

// The first component whose registered name is exactly `typeName` on `root`
// or below it (inactive parts included), or nullptr.
Component* FindComponentInChildren(const GameObject& root, std::string_view typeName);

}  // namespace rt
