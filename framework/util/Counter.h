// Counter: a count from 0 towards a total, where the largest 32-bit signed
// value stands for an infinite total (a count that never ends). A state's
// time in milliseconds, a cooldown or a progress; copied by value.
//
// Invariant: 0 <= current <= total, and total lies in 0..kInfiniteTotal.
// Thread rule: a plain value; no synchronisation.
#pragma once

#include <cstdint>
#include <limits>

namespace Engine::Framework {

class Counter {
public:
    static constexpr std::int32_t kInfiniteTotal = std::numeric_limits<std::int32_t>::max();

    static const Counter Zero;
    static const Counter One;
    static const Counter Infinite;

    // A total outside 0..kInfiniteTotal-1 (a negative one too) makes an infinite counter.
    explicit Counter(std::int32_t total = 0) { Redefine(total); }
    void Redefine(std::int32_t total);

    std::int32_t Total() const { return total; }
    std::int32_t Current() const { return current; }
    std::int32_t Remain() const { return total - current; }
    // Progress in [0, 1]; an infinite counter jumps from 0 to 1 when it saturates.
    float Unit() const;
    float RemainUnit() const;

    bool IsZero() const { return total == 0; }
    bool IsInfinite() const { return total == kInfiniteTotal; }
    bool IsFinite() const { return total != kInfiniteTotal; }
    bool IsPositiveFinite() const { return total >= 1 && total < kInfiniteTotal; }
    bool IsExceed() const { return current == total; }
    bool IsNotExceed() const { return current < total; }

    void Reset() { current = 0; }
    void Exceed() { current = total; }
    // Adds a positive delta, saturating at the total; returns IsExceed afterwards.
    // A delta of 0 or less changes nothing.
    bool Increase(std::int32_t delta);

    friend bool operator==(const Counter&, const Counter&) = default;

private:
    std::int32_t total = 0;
    std::int32_t current = 0;
};

}  // namespace Engine::Framework
