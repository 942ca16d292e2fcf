#include "framework/util/TickVector3Lerp.h"

#include "framework/util/TickProgress.h"

namespace Engine::Framework {

void TickVector3Lerp::Set(const rt::Vector3& src, const rt::Vector3& dst, float totolTime,
                          bool bChangeY, bool bRevert) {
    _src = src;
    _dst = dst;
    _totalTime = totolTime;
    _elapsedTime = 0.0f;
    _revert = bRevert;
    ChangeY = bChangeY;
}

bool TickVector3Lerp::Lerp(rt::Vector3& outValue, float deltaTime) {
    _elapsedTime += deltaTime;
    if (!_revert) {
        const float u = TickProgress::Unit(_elapsedTime, _totalTime);
        outValue = _src + (_dst - _src) * u;
        return TickProgress::IsDone(u);
    }
    if (_totalTime > 0.0f && _elapsedTime < _totalTime) {
        outValue = _src + (_dst - _src) * TickProgress::Unit(_elapsedTime, _totalTime);
        return false;
    }
    const float u = TickProgress::Unit(_elapsedTime - _totalTime, _totalTime);
    outValue = _dst + (_src - _dst) * u;
    return TickProgress::IsDone(u);
}

}  // namespace Engine::Framework
