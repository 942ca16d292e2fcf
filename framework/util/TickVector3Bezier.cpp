#include "framework/util/TickVector3Bezier.h"

#include "framework/util/TickProgress.h"

namespace Engine::Framework {

void TickVector3Bezier::Set(const rt::Vector3& src, const rt::Vector3& mid, const rt::Vector3& dst,
                            float totolTime) {
    _src = src;
    _mid = mid;
    _dst = dst;
    _totalTime = totolTime;
    _elapsedTime = 0.0f;
}

bool TickVector3Bezier::Lerp(rt::Vector3& outValue, float deltaTime) {
    _elapsedTime += deltaTime;
    const float u = TickProgress::Unit(_elapsedTime, _totalTime);
    const rt::Vector3 p = _src + (_mid - _src) * u;
    outValue = p + (_dst - p) * u;
    return TickProgress::IsDone(u);
}

}  // namespace Engine::Framework
