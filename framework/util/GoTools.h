// GoTools: small scene-object utilities for interface and game code: active
// flags, uniform scale, layers of whole subtrees, horizontal facing and
// transform copies. Every operation does nothing for a none argument.
// Angles are degrees; headings follow docs/math-conventions.md.
//
// Thread rule: main thread only (scene objects are touched).
#pragma once

#include "runtime/GameObject.h"
#include "runtime/Quaternion.h"
#include "runtime/Vector3.h"

namespace Engine::Framework {

class GoTools {
public:
    // Objects on this layer keep it when their subtree moves to another
    // layer (the game's own overlay layer); their descendants still move.
    static constexpr int CONST_KEEP_LAYER = 13;

    // Sets the object's own active flag unless it already has that value.
    static void SetActive(rt::GameObject* aGo, bool bActive);
    static void SetActive(rt::Component* aGo, bool bActive);
    // Local scale := (scale, scale, scale) unless already within 2e-6 of it.
    static void SetScale(rt::Transform* trans, float scale);
    // The layer of aTransObj and all its descendants := nLayer, except
    // objects on CONST_KEEP_LAYER; exceptTrans's subtree is skipped.
    static void ChangeLayer(rt::Transform* aTransObj, int nLayer);
    static void ChangeLayer(rt::Transform* aTransObj, int nLayer, const rt::Transform* exceptTrans);
    // Facing along dir in the ground plane: false and identity when dir is
    // (nearly) vertical or zero.
    static bool ToRotationH(const rt::Vector3& dir, rt::Quaternion& rotation);
    // Look rotation along dir with up; false and identity when either is (nearly) zero.
    static bool ToRotation(const rt::Vector3& dir, const rt::Vector3& up, rt::Quaternion& rotation);
    // The rotation's angle times its axis's y: the signed heading of a turn
    // about the vertical.
    static float GetAngleH(const rt::Quaternion& rotation);
    // Copies parent, position, rotation, local position, local rotation and
    // local scale, in that order.
    static void CopyTransform(const rt::Transform* src, rt::Transform* dst);
};

}  // namespace Engine::Framework
