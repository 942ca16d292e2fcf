// TickVector3AccelerateLerp: moves a position from src to dst starting at
// rest, speeding up with `accelerate` (units/s^2) until it reaches `speed`
// (units/s), then going on at that speed; stepped frame by frame. Reused by
// calling Set again.
//
// Guarantees, whatever the arguments: no output is NaN or lies beyond dst,
// and the finishing step writes exactly dst. The degenerate motions:
//   src and dst (nearly) equal          finishes at dst on the first step;
//   accelerate <= 0                     moves at `speed` from the start;
//   speed <= 0, accelerate > 0          keeps accelerating until it arrives;
//   speed <= 0 and accelerate <= 0      finishes at dst on the first step.
// Non-finite arguments count as 0 (NaN) or the largest float (infinity).
//
// Thread rule: not synchronised; one owner steps it.
#pragma once

#include "runtime/Vector3.h"

namespace Engine::Framework {

class TickVector3AccelerateLerp {
public:
    // bChangeY is kept for the caller (ChangeY).
    void Set(const rt::Vector3& src, const rt::Vector3& dst, float speed, float accelerate,
             bool bChangeY);
    // Advances by deltaTime seconds, writes the position; true when finished.
    bool Lerp(rt::Vector3& outValue, float deltaTime);

    bool ChangeY = false;

private:
    bool AccelerationStep(rt::Vector3& outValue);
    bool UniformStep(rt::Vector3& outValue);
    void StartUniform(const rt::Vector3& from);

    rt::Vector3 _src;
    rt::Vector3 _dst;
    rt::Vector3 _normalizeDir;  // unit direction src -> dst, zero when they coincide
    rt::Vector3 _maxSpeedPos;   // where the uniform phase starts
    float _speed = 0.0f;
    float _accelerate = 0.0f;
    float _distance = 0.0f;
    float _accelerateTime = 0.0f;  // seconds until `speed` is reached
    float _uniformTime = 0.0f;     // seconds of the uniform phase
    float _elapsedTime = 0.0f;     // in the current phase
    bool _accelerating = false;
};

}  // namespace Engine::Framework
