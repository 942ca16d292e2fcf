/*
 * Walks a scene-object tree recursively, handling an object before its children, either to collect
 * the matches or to stop at the first one.
 */
#include "runtime/components/ComponentType.h"

namespace rt {

void GetComponentsInChildren(const GameObject& root, const ComponentType& type,
                             bool includeInactive, std::vector<Component*>& out) {
    // Tested again at each level, so an inactive child cuts off only its own branch. A none type
    // appends nothing.
    if (type.IsNone() || (!includeInactive && !root.activeInHierarchy())) {
        return;
    }
    for (const auto& c : root.components()) {
        if (!c->IsDestroyRequested() && type.IsInstance(*c)) {
            out.push_back(c.get());
        }
    }
    for (const Transform* child : root.transform().children()) {
        GetComponentsInChildren(child->gameObject(), type, includeInactive, out);
    }
}

Component* FindComponentInChildren(const GameObject& root, std::string_view typeName) {
    if (Component* c = root.GetComponent(typeName)) {
        return c;
    }
    for (const Transform* child : root.transform().children()) {
        if (Component* c = FindComponentInChildren(child->gameObject(), typeName)) {
            return c;
        }
    }
    return nullptr;
}

}  // namespace rt
