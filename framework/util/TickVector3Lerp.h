// TickVector3Lerp: moves a position from src to dst in a straight line over
// a total time, stepped frame by frame; with revert it then comes back to
// src over the same time. Reused by calling Set again.
//
// A total time of 0 finishes on the first step: at dst, or back at src with
// revert.
//
// Thread rule: not synchronised; one owner (usually a component) steps it.
#pragma once

#include "runtime/Vector3.h"

namespace Engine::Framework {

class TickVector3Lerp {
public:
    // totolTime in seconds. bChangeY is kept for the caller (ChangeY).
    void Set(const rt::Vector3& src, const rt::Vector3& dst, float totolTime, bool bChangeY,
             bool bRevert);
    // Advances by deltaTime seconds, writes the position; true when finished.
    bool Lerp(rt::Vector3& outValue, float deltaTime);

    bool ChangeY = false;

private:
    rt::Vector3 _src;
    rt::Vector3 _dst;
    float _totalTime = 0.0f;
    float _elapsedTime = 0.0f;
    bool _revert = false;
};

}  // namespace Engine::Framework
