// RectTransform: where an interface element sits inside its parent's
// rectangle. The anchors are fractions of the parent's rectangle (0 at its
// lower-left, 1 at its upper-right); the offsets are distances from the
// anchored corners; the pivot is the point of the element (a fraction of its
// own size) that rotation and scale turn around.
//
// Thread rule: main thread only. Owned by its scene object.
#pragma once

#include "runtime/Component.h"
#include "runtime/Vector2.h"

namespace rt {

struct Rect {
    Vector2 min;
    Vector2 max;
    constexpr Vector2 size() const { return max - min; }
    constexpr bool operator==(const Rect&) const = default;
};

class RectTransform : public Cloneable<RectTransform, Component> {
public:
    RT_TYPE_NAME("rt.UI.RectTransform")

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 offsetMin;
    Vector2 offsetMax;
    Vector2 pivot{0.5f, 0.5f};

    // Covers the whole parent: anchors (0, 0) to (1, 1), no offsets, pivot
    // in the middle.
    void StretchOverParent() {
        anchorMin = Vector2::zero();
        anchorMax = Vector2::one();
        offsetMin = Vector2::zero();
        offsetMax = Vector2::zero();
        pivot = {0.5f, 0.5f};
    }

    // The element's rectangle inside the parent's.
    Rect ResolveRect(const Rect& parent) const {
        const Vector2 size = parent.size();
        return {{parent.min.x + anchorMin.x * size.x + offsetMin.x,
                 parent.min.y + anchorMin.y * size.y + offsetMin.y},
                {parent.min.x + anchorMax.x * size.x + offsetMax.x,
                 parent.min.y + anchorMax.y * size.y + offsetMax.y}};
    }
    // The pivot's position inside the parent's rectangle.
    Vector2 PivotPoint(const Rect& parent) const {
        const Rect r = ResolveRect(parent);
        return {r.min.x + pivot.x * r.size().x, r.min.y + pivot.y * r.size().y};
    }
};

}  // namespace rt
