/*
 * Hides interface elements by a local scale of zero and tells whether one is visible, which also
 * needs an active object and no zero scale on any ancestor.
 */
#include "runtime/ui/Shown.h"

#include "runtime/GameObject.h"

namespace rt {

void SetShown(GameObject* element, bool shown) {
    if (element == nullptr) {
        return;
    }
    // Showing sets the scale to one, whatever it was before.
    element->transform().localScale = shown ? Vector3::one() : Vector3::zero();
}

bool IsShownSelf(const Transform& element) {
    const Vector3& s = element.localScale;
    return s.x != 0.0f && s.y != 0.0f && s.z != 0.0f;
}

bool IsShownInHierarchy(const GameObject& element) {
    if (!element.activeInHierarchy()) {
        return false;
    }
    for (const Transform* t = &element.transform(); t != nullptr; t = t->parent()) {
        if (!IsShownSelf(*t)) {
            return false;
        }
    }
    return true;
}

}  // namespace rt
