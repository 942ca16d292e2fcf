// UiLayout: where each shown interface object sits in a window of a given
// size, from the rect transforms of the scene.
//
// The scene is laid out on a reference canvas of kReferenceSize units (a
// portrait phone screen), scaled evenly to fit the window, so templates keep
// their proportions at any window size. Each root fills the canvas. An
// object with a RectTransform takes ResolveRect of its parent's rectangle;
// one without takes its parent's rectangle moved by its local position.
// Then its local scale (x, y) scales the rectangle about the pivot. An
// object that is inactive or hidden by scale (any axis zero) is left out
// with all its children, as the renderers never draw it.
//
// Boxes come in drawing order: a parent before its children, siblings in
// order, so the last box containing a point is the topmost.
//
// Thread rule: main thread only. The boxes point at scene objects that live
// until the end of the frame; lay out again before using them in a later one.
#pragma once

#include <vector>

#include "runtime/Vector2.h"

namespace rt {

class GameObject;

// A rectangle in window pixels: origin at the top-left, y downwards.
struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool Contains(float px, float py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
    bool operator==(const PixelRect&) const = default;
};

struct UiBox {
    GameObject* object = nullptr;
    PixelRect rect;
    int depth = 0;
};

class UiLayout {
public:
    static constexpr Vector2 kReferenceSize{720.0f, 1280.0f};

    // Lays out every root in `roots` in a window of width x height pixels.
    // Reuses its storage: a warm layout allocates nothing.
    void Compute(const std::vector<GameObject*>& roots, int width, int height);

    const std::vector<UiBox>& boxes() const { return m_boxes; }
    // Window pixels per canvas unit (font sizes scale by it as well).
    float scale() const { return m_scale; }
    // The topmost box under the point whose object `accept` takes, or nullptr.
    const UiBox* HitTest(float x, float y, bool (*accept)(const GameObject&)) const;

private:
    struct CanvasRect {
        Vector2 min;
        Vector2 max;
    };
    void Add(GameObject& object, const CanvasRect& parent, int depth);

    std::vector<UiBox> m_boxes;
    float m_scale = 1.0f;
    float m_canvasHeight = 0.0f;
    float m_offsetX = 0.0f;  // pixels of the window left and right of the canvas
    float m_offsetY = 0.0f;
};

}  // namespace rt
