/*
 * Computes world positions and rotations on demand by walking up the parent chain, and keeps the
 * parent and child links in step. Nothing is cached, so a changed local value shows in the next
 * read. The setters go the other way, from world to local values, and SetParent uses both
 * directions to hold an object in place.
 */
#include "runtime/Transform.h"

#include <algorithm>

#include "runtime/GameObject.h"

namespace rt {

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent != nullptr) {
        t = t->m_parent;
    }
    return t;
}

Transform* Transform::Find(std::string_view path) const {
    if (path.empty()) {
        return nullptr;
    }
    const Transform* at = this;
    while (true) {
        // For "A/B" the steps are "A" and "B". "A/" leaves an empty path after the first step, and
        // its empty step ends the search with nullptr.
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        if (step.empty()) {
            return nullptr;
        }
        const auto it = std::find_if(
            at->m_children.begin(), at->m_children.end(),
            [step](const Transform* child) { return child->gameObject().name() == step; });
        if (it == at->m_children.end()) {
            return nullptr;
        }
        at = *it;
        if (slash == std::string_view::npos) {
            return const_cast<Transform*>(at);
        }
        path.remove_prefix(slash + 1);
    }
}

void Transform::DetachChild(Transform* child) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == m_parent) {
        return;
    }
    for (Transform* p = newParent; p != nullptr; p = p->m_parent) {
        if (p == this) {
            return;  // would make a cycle
        }
    }
    // Both must be read before m_parent changes, because they are computed through it.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    if (m_parent != nullptr) {
        m_parent->DetachChild(this);
    }
    m_parent = newParent;
    if (m_parent != nullptr) {
        m_parent->m_children.push_back(this);
    }
    // Without this the local values stay and the object moves with its new parent. localScale is
    // left alone in both cases.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p{local.x * localScale.x, local.y * localScale.y, local.z * localScale.z};
    // With scale 2, no rotation and localPosition x 5, a local x of 1 becomes 1 * 2 + 5 = 7 in the
    // parent's space.
    p = Rotate(localRotation, p) + localPosition;
    return m_parent != nullptr ? m_parent->TransformPoint(p) : p;
}

Vector3 Transform::position() const {
    return m_parent != nullptr ? m_parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& world) {
    if (m_parent == nullptr) {
        localPosition = world;
        return;
    }
    // Invert the parent's transform: translate back, rotate back, unscale.
    const Vector3 parentPos = m_parent->position();
    Vector3 p = Rotate(Inverse(m_parent->rotation()), world - parentPos);
    Vector3 scale = m_parent->localScale;
    // Multiplies the scales of all ancestors per axis. With the parent at world x 10, scales 2 and
    // 3 and no rotation, world x 22 gives (22 - 10) / 6 = 2.
    for (Transform* t = m_parent->m_parent; t != nullptr; t = t->m_parent) {
        scale = {scale.x * t->localScale.x, scale.y * t->localScale.y, scale.z * t->localScale.z};
    }
    // An axis scaled to 0 has no inverse; it gets 0 instead of a division by zero.
    localPosition = {scale.x != 0 ? p.x / scale.x : 0, scale.y != 0 ? p.y / scale.y : 0,
                     scale.z != 0 ? p.z / scale.z : 0};
}

Quaternion Transform::rotation() const {
    return m_parent != nullptr ? Multiply(m_parent->rotation(), localRotation) : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
    // rotation() puts the parent's rotation on the left, so its inverse must also go on the left
    // to cancel it.
    localRotation = m_parent != nullptr ? Multiply(Inverse(m_parent->rotation()), world) : world;
}

}  // namespace rt
