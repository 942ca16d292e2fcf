// TickProgress: the shared progress rule of the frame-stepped interpolators
// (TickVector3Lerp, TickQuaternionSlerp, TickVector3Bezier, and the uniform
// phase of TickVector3AccelerateLerp): u = elapsed / total clamped to [0, 1],
// finished once u is within 2e-6 of 1. A total of zero (or less) has no
// duration: u is 1 at once, so the motion ends at its target on the first
// step instead of dividing by zero.
//
// Thread rule: pure, any thread.
#pragma once

#include <algorithm>

namespace Engine::Framework::TickProgress {

inline float Unit(float elapsed, float total) {
    if (!(total > 0.0f)) {
        return 1.0f;
    }
    return std::clamp(elapsed / total, 0.0f, 1.0f);
}

inline bool IsDone(float unit) {
    return unit > 1.0f - 2e-6f;
}

}  // namespace Engine::Framework::TickProgress
