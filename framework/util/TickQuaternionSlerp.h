// TickQuaternionSlerp: turns a rotation from src to dst along the shorter
// arc over a total time, stepped frame by frame. Reused by calling Set again.
// A total time of 0 finishes at dst on the first step.
//
// Thread rule: not synchronised; one owner steps it.
#pragma once

#include "runtime/Quaternion.h"

namespace Engine::Framework {

class TickQuaternionSlerp {
public:
    void Set(const rt::Quaternion& src, const rt::Quaternion& dst, float totolTime);
    // Advances by deltaTime seconds, writes the rotation; true when finished.
    bool Lerp(rt::Quaternion& outValue, float deltaTime);

private:
    rt::Quaternion _src;
    rt::Quaternion _dst;
    float _totalTime = 0.0f;
    float _elapsedTime = 0.0f;
};

}  // namespace Engine::Framework
