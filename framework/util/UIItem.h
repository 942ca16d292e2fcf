// UIItem: an interface wrapper with 2-D friendly accessors on the wrapped
// object's transform. Every position setter writes 0 as z (interface
// elements lie in their canvas plane). Rotation accessors use Euler angles in
// degrees, read back normalised to [0, 360) (docs/math-conventions.md).
// Once the wrapped object is destroyed the setters do nothing and the
// getters return zero or the identity.
//
// Ownership and thread rule: see UIMonobehaviour.
#pragma once

#include <string_view>

#include "framework/util/UIMonobehaviour.h"
#include "runtime/Quaternion.h"
#include "runtime/Vector3.h"

namespace Engine::Framework {

class UIItem : public UIMonobehaviour {
public:
    RT_TYPE_NAME("Engine.Framework.UIItem")

    // The component of that registered type name on the wrapped behaviour's
    // scene object; none when there is no such component or no behaviour.
    rt::Component* GetComponent(std::string_view type) const;

    void SetLocalPositionX(float x);
    void SetLocalPositionY(float y);
    void SetLocalPositionXY(float x, float y);
    void SetLocalPosition(const rt::Vector3& pos);
    float GetLocalPositionX() const { return GetLocalPosition().x; }
    float GetLocalPositionY() const { return GetLocalPosition().y; }
    rt::Vector3 GetLocalPosition() const;

    // Replace one Euler angle, keeping the other two as read.
    void SetLocalRotationX(float x);
    void SetLocalRotationY(float y);
    void SetLocalRotationZ(float z);
    void SetLocalRotationXYZ(float x, float y, float z);
    void SetLocalRotation(const rt::Quaternion& rotation);
    float GetLocalRotationX() const { return GetLocalRotationEuler().x; }
    float GetLocalRotationY() const { return GetLocalRotationEuler().y; }
    float GetLocalRotationZ() const { return GetLocalRotationEuler().z; }
    rt::Vector3 GetLocalRotationEuler() const { return GetLocalRotation().eulerAngles(); }
    rt::Quaternion GetLocalRotation() const;

    void SetPositionX(float x);
    void SetPositionY(float y);
    void SetPositionXY(float x, float y);
    void SetPosition(const rt::Vector3& pos);
    float GetPositionX() const { return GetPosition().x; }
    float GetPositionY() const { return GetPosition().y; }
    rt::Vector3 GetPosition() const;

    void SetRotationX(float x);
    void SetRotationY(float y);
    void SetRotationZ(float z);
    void SetRotationXYZ(float x, float y, float z);
    void SetRotation(const rt::Quaternion& rotation);
    float GetRotationX() const { return GetRotationEuler().x; }
    float GetRotationY() const { return GetRotationEuler().y; }
    float GetRotationZ() const { return GetRotationEuler().z; }
    rt::Vector3 GetRotationEuler() const { return GetRotation().eulerAngles(); }
    rt::Quaternion GetRotation() const;
};

}  // namespace Engine::Framework
