// Timer: a float time budget (seconds or any unit the caller picks), the
// floating-point twin of the integer Counter. `total` equal to the largest
// float means infinite; 0 <= current <= total.
//
// Value type, copied by value. Thread rule: not synchronised.
#pragma once

#include <limits>

namespace Engine::Framework {

class Timer {
public:
    static constexpr float kInfinite = std::numeric_limits<float>::max();

    Timer() = default;
    // A negative total makes the timer infinite.
    explicit Timer(float total) { Redefine(total); }
    void Redefine(float total);

    float Total() const { return total; }
    float Current() const { return current; }
    float Remain() const { return total - current; }
    // Progress: 1 for a total below 2.8e-45 (zero or negative); for an
    // infinite timer 1 once current reached the largest float, else 0;
    // otherwise current / total.
    float Unit() const;
    bool IsInfinite() const { return total == kInfinite; }
    bool IsFinite() const { return total < kInfinite; }
    bool IsPositiveFinite() const { return total > 0.0f && total < kInfinite; }
    bool IsExceed() const { return current >= total; }
    bool IsNotExceed() const { return current < total; }
    void Reset() { current = 0.0f; }
    void Exceed() { current = total; }
    // Adds a positive delta (clamped to total); returns current >= total.
    bool Increase(float delta);

private:
    float total = 0.0f;
    float current = 0.0f;
};

}  // namespace Engine::Framework
