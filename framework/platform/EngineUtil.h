// EngineUtil: the engine's real time cached per frame, and an exact matrix
// comparison. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/Matrix4x4.h"

namespace Engine::Framework {

class EngineUtil {
public:
    // When true, realtimeSinceStartup reads the engine at most once per frame.
    static inline bool EnableRealtimeSinceStartup = true;

    // Seconds since start-up.
    static float realtimeSinceStartup();
    static bool MatrixEqual(const rt::Matrix4x4& matA, const rt::Matrix4x4& matB);

private:
    static inline float m_cachedRealtime = 0.0f;
    static inline std::int64_t m_cachedFrame = -1;
};

}  // namespace Engine::Framework
