// UiRenderer: the one interface of the scene's interface renderers. A
// renderer is a component on a persistent object; every frame, after the
// late update of the frame's logic, it draws the shown widgets of every root
// object of the world and hands the person's input (clicks, keys) to the
// scene. The terminal renderer (WidgetRenderer) draws text; the window
// renderer (SdlRenderer) draws pixels.
//
// Thread rule: main thread only.
#pragma once

#include "runtime/Component.h"

namespace rt {

class UiRenderer : public Component {
public:
    // One frame's drawing and input (what LateUpdate runs).
    virtual void Render() = 0;
    // True when a person can click or type into what this renderer shows.
    virtual bool TakesInput() const = 0;

protected:
    void LateUpdate() override { Render(); }
};

}  // namespace rt
