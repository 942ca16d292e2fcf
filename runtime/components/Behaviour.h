// Behaviour: base of the components that are behaviours in the engine's sense
// (animation players, interface widgets, scripts that can be switched on and
// off), as opposed to plain data components such as renderers and colliders.
// Code that wraps "a behaviour component" tests for this base.
//
// Thread rule: main thread only, like every component.
#pragma once

#include "runtime/Component.h"

namespace rt {

class Behaviour : public Component {
public:
    RT_TYPE_NAME("rt.Behaviour")

protected:
    Behaviour() = default;
    Behaviour(const Behaviour&) = default;
};

}  // namespace rt
