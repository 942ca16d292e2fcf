/*
 * Turns a rotation from _src to _dst over accumulated time; Set restarts the clock, and each Lerp
 * advances it before sampling.
 */
#include "framework/util/TickQuaternionSlerp.h"

#include "framework/util/TickProgress.h"

namespace Engine::Framework {

void TickQuaternionSlerp::Set(const rt::Quaternion& src, const rt::Quaternion& dst,
                              float totolTime) {
    _src = src;
    _dst = dst;
    _totalTime = totolTime;
    _elapsedTime = 0.0f;
}

bool TickQuaternionSlerp::Lerp(rt::Quaternion& outValue, float deltaTime) {
    _elapsedTime += deltaTime;
    // With a total of 2 and steps of 0.5, u is 0.25 first and the fourth call returns true.
    const float u = TickProgress::Unit(_elapsedTime, _totalTime);
    outValue = rt::Quaternion::Slerp(_src, _dst, u);
    return TickProgress::IsDone(u);
}

}  // namespace Engine::Framework
