/*
 * Reads the engine clock through an optional per-frame cache and compares matrices exactly.
 */
#include "framework/platform/EngineUtil.h"

#include "runtime/Engine.h"

namespace Engine::Framework {

float EngineUtil::realtimeSinceStartup() {
    rt::Clock& clock = rt::Engine::Get().clock();
    if (!EnableRealtimeSinceStartup) {
        return static_cast<float>(clock.RealtimeSinceStartup());
    }
    // Within one frame, repeated calls return the same value, even though real time has moved on.
    if (m_cachedFrame != clock.FrameCount()) {
        m_cachedFrame = clock.FrameCount();
        m_cachedRealtime = static_cast<float>(clock.RealtimeSinceStartup());
    }
    return m_cachedRealtime;
}

bool EngineUtil::MatrixEqual(const rt::Matrix4x4& matA, const rt::Matrix4x4& matB) {
    for (int i = 0; i < 16; ++i) {
        // No tolerance is applied, so a NaN element makes a matrix unequal even to itself.
        if (matA[i] != matB[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace Engine::Framework
