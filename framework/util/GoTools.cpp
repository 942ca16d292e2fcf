/*
 * Changes scene objects through pointers that may be null, and turns directions into rotations and
 * back into a heading. The active and scale setters skip the write when the value is already
 * there. The two direction helpers fill their output in either case, so a caller that ignores the
 * result still gets a usable rotation.
 */
#include "framework/util/GoTools.h"

#include "framework/util/Maths.h"

namespace Engine::Framework {
namespace {

// Below this squared length a direction is treated as zero.
constexpr float kMinDirectionSqr = 1e-9f;

}  // namespace

void GoTools::SetActive(rt::GameObject* aGo, bool bActive) {
    if (aGo == nullptr || aGo->activeSelf() == bActive) {
        return;
    }
    aGo->SetActive(bActive);
}

void GoTools::SetActive(rt::Component* aGo, bool bActive) {
    if (aGo != nullptr) {
        SetActive(&aGo->gameObject(), bActive);
    }
}

void GoTools::SetScale(rt::Transform* trans, float scale) {
    if (trans == nullptr || Maths::ScaleEqual(trans->localScale, scale)) {
        return;
    }
    trans->localScale = {scale, scale, scale};
}

void GoTools::ChangeLayer(rt::Transform* aTransObj, int nLayer) {
    ChangeLayer(aTransObj, nLayer, nullptr);
}

void GoTools::ChangeLayer(rt::Transform* aTransObj, int nLayer, const rt::Transform* exceptTrans) {
    if (aTransObj == nullptr || aTransObj == exceptTrans) {
        return;
    }
    rt::GameObject& go = aTransObj->gameObject();
    // The test covers this object alone and the loop below runs either way: layers 0, 13, 0 down a
    // chain become 5, 13, 5 for nLayer 5.
    if (go.layer() != CONST_KEEP_LAYER) {
        go.SetLayer(nLayer);
    }
    for (rt::Transform* child : aTransObj->children()) {
        ChangeLayer(child, nLayer, exceptTrans);
    }
}

bool GoTools::ToRotationH(const rt::Vector3& dir, rt::Quaternion& rotation) {
    // Height is left out because it is dropped below: (0, 5, 0) gives 0 and fails, though the
    // vector itself is long.
    if (dir.x * dir.x + dir.z * dir.z <= kMinDirectionSqr) {
        rotation = rt::Quaternion::identity();
        return false;
    }
    rotation = rt::Quaternion::LookRotation(rt::Vector3{dir.x, 0.0f, dir.z}.normalized(),
                                            rt::Vector3::up());
    return true;
}

bool GoTools::ToRotation(const rt::Vector3& dir, const rt::Vector3& up, rt::Quaternion& rotation) {
    if (dir.SqrMagnitude() > kMinDirectionSqr && up.SqrMagnitude() > kMinDirectionSqr) {
        rotation = rt::Quaternion::LookRotation(dir, up);
        return true;
    }
    rotation = rt::Quaternion::identity();
    return false;
}

float GoTools::GetAngleH(const rt::Quaternion& rotation) {
    float angle = 0.0f;
    rt::Vector3 axis;
    rotation.ToAngleAxis(angle, axis);
    // An angle of 90 gives 90 when the axis has y = 1 and -90 when it has y = -1.
    return angle * axis.y;
}

void GoTools::CopyTransform(const rt::Transform* src, rt::Transform* dst) {
    if (src == nullptr || dst == nullptr) {
        return;
    }
    // The parent goes first because local values describe the same pose only under the same
    // parent. The local fields come last, so they end up equal to the source's whatever the world
    // setters left there.
    dst->SetParent(src->parent());
    dst->SetPosition(src->position());
    dst->SetRotation(src->rotation());
    dst->localPosition = src->localPosition;
    dst->localRotation = src->localRotation;
    dst->localScale = src->localScale;
}

}  // namespace Engine::Framework
