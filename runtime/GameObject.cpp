/*
 * Passes creation, cloning, destruction and the notices about attached components and active
 * changes to the World that the Engine owns. The object stores only its own flags, so questions
 * about the hierarchy are answered by walking up the parents on each call. A change to a parent
 * can therefore change the answers without touching this object.
 */
#include "runtime/GameObject.h"

#include "runtime/Engine.h"

namespace rt {

GameObject& GameObject::Create(std::string name) {
    return Engine::Get().world().CreateObject(std::move(name));
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &m_transform; t != nullptr; t = t->parent()) {
        if (!t->gameObject().m_activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) {
        return;
    }
    // Must be read before m_activeSelf changes, since the World is told the earlier hierarchy
    // state. Under an inactive parent it is false whatever this object's own flag says.
    const bool was = activeInHierarchy();
    m_activeSelf = active;
    Engine::Get().world().OnActiveChanged(*this, was);
}

void GameObject::SetDontDestroyOnLoad() {
    // The flag goes on the root at the time of the call. IsPersistent reads the current root, so
    // moving the object under another root can change its answer.
    GameObject& rootObject = m_transform.root()->gameObject();
    rootObject.m_persistent = true;
}

bool GameObject::IsPersistent() const {
    const Transform* t = &m_transform;
    while (t->parent() != nullptr) {
        t = t->parent();
    }
    return t->gameObject().m_persistent;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    for (const auto& c : m_components) {
        // A component whose destruction has been requested counts as gone, even while it is still
        // in the list.
        if (!c->IsDestroyRequested() && c->TypeName() == typeName) {
            return c.get();
        }
    }
    return nullptr;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (component == nullptr) {
        return nullptr;
    }
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    // The owner and the list entry are set before OnAttached, so the World receives a component
    // already reachable from its object. `ref` outlives the move because only ownership moves, not
    // the component.
    component->m_gameObject = this;
    Component& ref = *component;
    m_components.push_back(std::move(component));
    Engine::Get().world().OnAttached(ref);
}

void Destroy(GameObject* object) {
    if (object != nullptr) {
        Engine::Get().world().Destroy(*object);
    }
}

void Destroy(Component* component) {
    if (component != nullptr) {
        Engine::Get().world().Destroy(*component);
    }
}

GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    GameObject& copy = Engine::Get().world().CloneObject(original, nullptr);
    copy.SetName(original.name() + "(Clone)");
    if (parent != nullptr) {
        copy.transform().SetParent(parent, worldPositionStays);
    }
    return copy;
}

GameObject& Instantiate(const GameObject& original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
    // Parenting comes first, so the given position and rotation are written last.
    GameObject& copy = Instantiate(original, parent, false);
    copy.transform().SetPosition(position);
    copy.transform().SetRotation(rotation);
    return copy;
}

}  // namespace rt
