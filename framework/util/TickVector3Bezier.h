// TickVector3Bezier: moves a position from src towards dst bent by mid over
// a total time, stepped frame by frame. The curve is the framework's own
// blend p = src + (mid - src) u, out = p + (dst - p) u, that is
// (1 - u)^2 src + u (1 - u) mid + u dst (not the symmetric quadratic Bezier);
// paths tuned in the game data depend on it. A total time of 0 finishes at
// dst on the first step.
//
// Thread rule: not synchronised; one owner steps it.
#pragma once

#include "runtime/Vector3.h"

namespace Engine::Framework {

class TickVector3Bezier {
public:
    void Set(const rt::Vector3& src, const rt::Vector3& mid, const rt::Vector3& dst,
             float totolTime);
    // Advances by deltaTime seconds, writes the position; true when finished.
    bool Lerp(rt::Vector3& outValue, float deltaTime);

private:
    rt::Vector3 _src;
    rt::Vector3 _mid;
    rt::Vector3 _dst;
    float _totalTime = 0.0f;
    float _elapsedTime = 0.0f;
};

}  // namespace Engine::Framework
