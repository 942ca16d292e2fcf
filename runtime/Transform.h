// Transform: where a scene object sits: local position, rotation and scale
// relative to its parent, and the parent/children links of the hierarchy.
// The links are non-owning; the World owns every scene object.
//
// Thread rule: main thread only.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/Quaternion.h"
#include "runtime/Vector3.h"

namespace rt {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return m_owner; }

    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::one();

    Transform* parent() const { return m_parent; }
    const std::vector<Transform*>& children() const { return m_children; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* root();
    // The descendant at a relative path of child names joined by '/'
    // ("Dialog/ConfirmButton"); the first child of each name wins. nullptr
    // when a step is missing or the path is empty or has an empty step.
    Transform* Find(std::string_view path) const;

    // Re-parents this transform (nullptr: make it a root). With
    // worldPositionStays the world position and rotation are kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    // Local to world: scale, then rotate, then translate, up the parent chain.
    Vector3 TransformPoint(const Vector3& local) const;

private:
    friend class World;
    void DetachChild(Transform* child);

    GameObject& m_owner;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
};

}  // namespace rt
