#include "framework/util/Counter.h"

namespace Engine::Framework {

const Counter Counter::Zero{0};
const Counter Counter::One{1};
const Counter Counter::Infinite{Counter::kInfiniteTotal};

void Counter::Redefine(std::int32_t newTotal) {
    total = (newTotal >= 0 && newTotal < kInfiniteTotal) ? newTotal : kInfiniteTotal;
    current = 0;
}

float Counter::Unit() const {
    if (total == 0) {
        return 1.0f;
    }
    if (IsInfinite()) {
        return current == kInfiniteTotal ? 1.0f : 0.0f;
    }
    return static_cast<float>(current) / static_cast<float>(total);
}

float Counter::RemainUnit() const {
    if (total == 0) {
        return 0.0f;
    }
    if (IsInfinite()) {
        return current == total ? 0.0f : 1.0f;
    }
    return static_cast<float>(total - current) / static_cast<float>(total);
}

bool Counter::Increase(std::int32_t delta) {
    if (delta > 0) {
        // Compared as total - delta so the sum never overflows.
        current = current < total - delta ? current + delta : total;
    }
    return IsExceed();
}

}  // namespace Engine::Framework
