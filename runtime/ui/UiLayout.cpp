/*
 * Turns the object tree into a flat list of pixel boxes. Compute fits the reference canvas to the
 * window and starts Add at each root; Add resolves an object's rectangle in canvas units, records
 * its box and passes the rectangle on to the children. HitTest reads the list backwards, so it
 * needs a Compute first.
 */
#include "runtime/ui/UiLayout.h"

#include <algorithm>

#include "runtime/GameObject.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/Shown.h"

namespace rt {

void UiLayout::Compute(const std::vector<GameObject*>& roots, int width, int height) {
    m_boxes.clear();
    // At least one pixel per side keeps the scale above zero, since the canvas size is divided by
    // it.
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    // The tighter axis decides: a 1440 x 1280 window gives min(2, 1) = 1 and a canvas of 1440 x
    // 1280 units.
    m_scale = std::min(w / kReferenceSize.x, h / kReferenceSize.y);
    // The canvas keeps the reference shape and is centred; what the window
    // has beyond it on one axis widens the canvas on that axis, so anchors
    // to the edges still reach the window's edges.
    const CanvasRect canvas{{0.0f, 0.0f}, {w / m_scale, h / m_scale}};
    m_canvasHeight = canvas.max.y;
    m_offsetX = 0.0f;
    m_offsetY = 0.0f;
    for (GameObject* root : roots) {
        Add(*root, canvas, 0);
    }
}

void UiLayout::Add(GameObject& object, const CanvasRect& parent, int depth) {
    if (!object.activeSelf() || !IsShownSelf(object.transform())) {
        return;
    }
    const Transform& transform = object.transform();
    CanvasRect r = parent;
    Vector2 pivot{0.5f, 0.5f};
    if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
        const Rect resolved = rect->ResolveRect({parent.min, parent.max});
        r = {resolved.min, resolved.max};
        pivot = rect->pivot;
    } else {
        const Vector2 move{transform.localPosition.x, transform.localPosition.y};
        r = {parent.min + move, parent.max + move};
    }
    const Vector3& s = transform.localScale;
    if (s.x != 1.0f || s.y != 1.0f) {
        // The pivot point stays fixed while the edges move: edges 0 and 100 with pivot 0.5 and
        // scale 0.5 become 25 and 75.
        const Vector2 at{r.min.x + pivot.x * (r.max.x - r.min.x),
                         r.min.y + pivot.y * (r.max.y - r.min.y)};
        r.min = {at.x + (r.min.x - at.x) * s.x, at.y + (r.min.y - at.y) * s.y};
        r.max = {at.x + (r.max.x - at.x) * s.x, at.y + (r.max.y - at.y) * s.y};
    }
    // A negative scale mirrors; the box stays the same area.
    const float left = std::min(r.min.x, r.max.x);
    const float right = std::max(r.min.x, r.max.x);
    const float bottom = std::min(r.min.y, r.max.y);
    const float top = std::max(r.min.y, r.max.y);
    UiBox box;
    box.object = &object;
    box.depth = depth;
    // Canvas y grows upwards and window y downwards, so the box starts at its top edge: a top
    // equal to the canvas height gives y = 0.
    box.rect = {m_offsetX + left * m_scale, m_offsetY + (m_canvasHeight - top) * m_scale,
                (right - left) * m_scale, (top - bottom) * m_scale};
    m_boxes.push_back(box);
    for (Transform* child : transform.children()) {
        // Children get the scaled rectangle, so this object's scale carries down to them.
        Add(child->gameObject(), r, depth + 1);
    }
}

const UiBox* UiLayout::HitTest(float x, float y, bool (*accept)(const GameObject&)) const {
    for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it) {
        if (it->rect.Contains(x, y) && accept(*it->object)) {
            // Points into m_boxes, so the next Compute invalidates it.
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace rt
