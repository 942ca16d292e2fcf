// Showing and hiding interface elements by scale, as the interface code does
// it: a shown element has local scale (1, 1, 1), a hidden one (0, 0, 0). The
// object stays active (its components keep running); only what is drawn
// changes.
//
// Thread rule: main thread only.
#pragma once

namespace rt {

class GameObject;
class Transform;

// Sets the local scale to one (shown) or zero (hidden). An absent element
// (nullptr) is ignored.
void SetShown(GameObject* element, bool shown);
// False when any axis of this element's own scale is zero.
bool IsShownSelf(const Transform& element);
// Active in the hierarchy, and neither it nor any ancestor hidden by scale.
bool IsShownInHierarchy(const GameObject& element);

}  // namespace rt
