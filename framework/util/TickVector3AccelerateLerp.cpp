#include "framework/util/TickVector3AccelerateLerp.h"

#include <cmath>
#include <limits>

#include "framework/util/TickProgress.h"

namespace Engine::Framework {
namespace {

// NaN and negative values become 0, infinity the largest float.
float Sanitised(float v) {
    if (!(v > 0.0f)) {
        return 0.0f;
    }
    return std::isfinite(v) ? v : std::numeric_limits<float>::max();
}

}  // namespace

void TickVector3AccelerateLerp::Set(const rt::Vector3& src, const rt::Vector3& dst, float speed,
                                    float accelerate, bool bChangeY) {
    _src = src;
    _dst = dst;
    _speed = Sanitised(speed);
    _accelerate = Sanitised(accelerate);
    const rt::Vector3 delta = dst - src;
    _distance = delta.Magnitude();
    _normalizeDir = _distance > 1e-5f ? delta / _distance : rt::Vector3::zero();
    ChangeY = bChangeY;
    _elapsedTime = 0.0f;
    _accelerating = _accelerate > 0.0f;
    if (_accelerating) {
        // Without a top speed the acceleration never ends before arrival.
        _accelerateTime =
            _speed > 0.0f ? _speed / _accelerate : std::numeric_limits<float>::infinity();
    } else {
        _accelerateTime = 0.0f;
        StartUniform(src);
    }
}

void TickVector3AccelerateLerp::StartUniform(const rt::Vector3& from) {
    _elapsedTime = 0.0f;
    _maxSpeedPos = from;
    // No speed: no duration, the uniform phase ends at once.
    _uniformTime = _speed > 0.0f ? (_dst - from).Magnitude() / _speed : 0.0f;
    _accelerating = false;
}

bool TickVector3AccelerateLerp::Lerp(rt::Vector3& outValue, float deltaTime) {
    _elapsedTime += deltaTime;
    if (_normalizeDir == rt::Vector3::zero()) {
        outValue = _dst;
        return true;
    }
    return _accelerating ? AccelerationStep(outValue) : UniformStep(outValue);
}

bool TickVector3AccelerateLerp::AccelerationStep(rt::Vector3& outValue) {
    const float travelled = 0.5f * _accelerate * _elapsedTime * _elapsedTime;
    if (travelled >= _distance) {
        // Arrived while still speeding up: stop at dst rather than past it.
        outValue = _dst;
        return true;
    }
    outValue = _src + _normalizeDir * travelled;
    if (_elapsedTime >= _accelerateTime) {
        StartUniform(outValue);
    }
    return false;
}

bool TickVector3AccelerateLerp::UniformStep(rt::Vector3& outValue) {
    const float u = TickProgress::Unit(_elapsedTime, _uniformTime);
    if (TickProgress::IsDone(u)) {
        outValue = _dst;
        return true;
    }
    outValue = _maxSpeedPos + (_dst - _maxSpeedPos) * u;
    return false;
}

}  // namespace Engine::Framework
