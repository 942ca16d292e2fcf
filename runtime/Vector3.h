// Vector3: three floats in the engine's frame: y up, x right, z forward
// (0, 0, 1), a left-handed frame. Headings are measured from +Z towards +X.
// docs/math-conventions.md states every convention of the math types.
//
// Value type; every operation is pure and single precision, so the results
// are the same on every platform built with -ffp-contract=off.
#pragma once

#include <algorithm>
#include <cmath>

namespace rt {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Below this length a vector has no usable direction (Normalize gives zero).
    static constexpr float kNormalizeEpsilon = 1e-5f;

    constexpr Vector3() = default;
    constexpr Vector3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    // Exact comparison; tolerant comparisons live with the math helpers.
    constexpr bool operator==(const Vector3& o) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    // This vector with length 1, or zero when it is shorter than kNormalizeEpsilon.
    Vector3 normalized() const {
        const float length = Magnitude();
        return length > kNormalizeEpsilon ? *this / length : zero();
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // Left-handed frame: Cross(up, forward) is right.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    // a + (b - a) * t, t clamped to [0, 1].
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
    }
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return a + (b - a) * t;
    }
    // The unsigned angle between the two directions in degrees, [0, 180];
    // 0 when either vector is (nearly) zero.
    static float Angle(const Vector3& from, const Vector3& to) {
        const float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denominator < 1e-15f) {
            return 0.0f;
        }
        const float cosine = std::clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
        return std::acos(cosine) * 57.29578f;
    }
};

inline constexpr Vector3 operator*(float s, const Vector3& v) {
    return v * s;
}

}  // namespace rt
