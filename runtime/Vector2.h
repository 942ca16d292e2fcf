// Vector2: two floats (texture coordinates, screen positions).
//
// Value type; pure single-precision operations.
#pragma once

#include <cmath>

namespace rt {

// Adds, subtracts, scales, compares and measures pairs of floats; the operators return new values
// and leave their operands alone.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float xIn, float yIn) : x(xIn), y(yIn) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Exact per component: results that differ only by rounding are unequal.
    constexpr bool operator==(const Vector2& o) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Orders lengths as Magnitude does without the square root: (3, 4) gives 25 here, 5 there.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
};

}  // namespace rt
