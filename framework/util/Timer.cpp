#include "framework/util/Timer.h"

namespace Engine::Framework {

void Timer::Redefine(float newTotal) {
    total = newTotal < 0.0f ? kInfinite : newTotal;
    current = 0.0f;
}

float Timer::Unit() const {
    if (total < 2.8e-45f) {
        return 1.0f;
    }
    if (IsInfinite()) {
        return current >= kInfinite ? 1.0f : 0.0f;
    }
    return current / total;
}

bool Timer::Increase(float delta) {
    if (delta > 0.0f) {
        current += delta;
        if (current > total) {
            current = total;
        }
    }
    return current >= total;
}

}  // namespace Engine::Framework
