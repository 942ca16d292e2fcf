#include "framework/util/UIItem.h"

namespace Engine::Framework {

rt::Component* UIItem::GetComponent(std::string_view type) const {
    const rt::Behaviour* behaviour = Behaviour();
    return behaviour != nullptr ? behaviour->gameObject().GetComponent(type) : nullptr;
}

void UIItem::SetLocalPositionX(float x) {
    SetLocalPositionXY(x, GetLocalPosition().y);
}
void UIItem::SetLocalPositionY(float y) {
    SetLocalPositionXY(GetLocalPosition().x, y);
}
void UIItem::SetLocalPosition(const rt::Vector3& pos) {
    SetLocalPositionXY(pos.x, pos.y);
}

void UIItem::SetLocalPositionXY(float x, float y) {
    if (rt::Transform* t = WrappedTransform()) {
        t->localPosition = {x, y, 0.0f};
    }
}

rt::Vector3 UIItem::GetLocalPosition() const {
    const rt::Transform* t = WrappedTransform();
    return t != nullptr ? t->localPosition : rt::Vector3::zero();
}

void UIItem::SetLocalRotationX(float x) {
    const rt::Vector3 e = GetLocalRotationEuler();
    SetLocalRotationXYZ(x, e.y, e.z);
}
void UIItem::SetLocalRotationY(float y) {
    const rt::Vector3 e = GetLocalRotationEuler();
    SetLocalRotationXYZ(e.x, y, e.z);
}
void UIItem::SetLocalRotationZ(float z) {
    const rt::Vector3 e = GetLocalRotationEuler();
    SetLocalRotationXYZ(e.x, e.y, z);
}
void UIItem::SetLocalRotationXYZ(float x, float y, float z) {
    SetLocalRotation(rt::Quaternion::Euler(x, y, z));
}

void UIItem::SetLocalRotation(const rt::Quaternion& rotation) {
    if (rt::Transform* t = WrappedTransform()) {
        t->localRotation = rotation;
    }
}

rt::Quaternion UIItem::GetLocalRotation() const {
    const rt::Transform* t = WrappedTransform();
    return t != nullptr ? t->localRotation : rt::Quaternion::identity();
}

void UIItem::SetPositionX(float x) {
    SetPositionXY(x, GetPosition().y);
}
void UIItem::SetPositionY(float y) {
    SetPositionXY(GetPosition().x, y);
}
void UIItem::SetPosition(const rt::Vector3& pos) {
    SetPositionXY(pos.x, pos.y);
}

void UIItem::SetPositionXY(float x, float y) {
    if (rt::Transform* t = WrappedTransform()) {
        t->SetPosition({x, y, 0.0f});
    }
}

rt::Vector3 UIItem::GetPosition() const {
    const rt::Transform* t = WrappedTransform();
    return t != nullptr ? t->position() : rt::Vector3::zero();
}

void UIItem::SetRotationX(float x) {
    const rt::Vector3 e = GetRotationEuler();
    SetRotationXYZ(x, e.y, e.z);
}
void UIItem::SetRotationY(float y) {
    const rt::Vector3 e = GetRotationEuler();
    SetRotationXYZ(e.x, y, e.z);
}
void UIItem::SetRotationZ(float z) {
    const rt::Vector3 e = GetRotationEuler();
    SetRotationXYZ(e.x, e.y, z);
}
void UIItem::SetRotationXYZ(float x, float y, float z) {
    SetRotation(rt::Quaternion::Euler(x, y, z));
}

void UIItem::SetRotation(const rt::Quaternion& rotation) {
    if (rt::Transform* t = WrappedTransform()) {
        t->SetRotation(rotation);
    }
}

rt::Quaternion UIItem::GetRotation() const {
    const rt::Transform* t = WrappedTransform();
    return t != nullptr ? t->rotation() : rt::Quaternion::identity();
}

}  // namespace Engine::Framework
