// Quaternion: a rotation (x, y, z, w), identity (0, 0, 0, 1).
//
// Conventions (docs/math-conventions.md): the frame is left-handed, y up,
// z forward, x right. A positive angle about +Y turns +Z towards +X (a
// heading), about +X turns +Z towards -Y (pitching down), about +Z turns +X
// towards +Y. Euler angles are degrees applied about Z, then X, then Y
// (q = Y * X * Z) and read back normalised to [0, 360).
//
// Value type; conversions compute in double and round once to float, so the
// results do not depend on the platform's float evaluation.
#pragma once

#include "runtime/Vector3.h"

namespace rt {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xIn, float yIn, float zIn, float wIn)
        : x(xIn), y(yIn), z(zIn), w(wIn) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Exact comparison; use Angle or Dot for tolerant ones.
    constexpr bool operator==(const Quaternion& o) const = default;

    // Rotation from Euler angles in degrees: about Z, then X, then Y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& degrees) {
        return Euler(degrees.x, degrees.y, degrees.z);
    }
    // The Euler angles of this rotation, each in [0, 360). At the poles
    // (x = 90 or 270) z is 0 and y carries the whole turn.
    Vector3 eulerAngles() const;

    // Rotation by angleDeg degrees about axis (normalised here); identity for a zero axis.
    static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
    // The angle in [0, 360] and the unit axis of this rotation; for (nearly)
    // no rotation angle 0 and axis (1, 0, 0).
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;

    // The rotation that turns forward (0, 0, 1) to `forward` and keeps its up
    // as close to `upwards` as possible. Identity for a zero forward; when
    // `upwards` is parallel to `forward`, the shortest turn from +Z.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    // The shortest rotation turning `from` to `to` (180 degrees about a
    // perpendicular axis for opposite directions; identity for zero vectors).
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    // Spherical interpolation along the shorter arc, t clamped to [0, 1];
    // nearly equal inputs fall back to a normalised linear blend.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);

    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // The angle in degrees, [0, 180], between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b);
    // This quaternion with length 1; identity for a zero quaternion.
    Quaternion normalized() const;
};

// Composition: (a * b) applies b first, then a.
Quaternion Multiply(const Quaternion& a, const Quaternion& b);
// The inverse (the conjugate divided by the squared length); identity for zero.
Quaternion Inverse(const Quaternion& q);
// v turned by the unit quaternion q.
Vector3 Rotate(const Quaternion& q, const Vector3& v);

inline Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return Multiply(a, b);
}
inline Vector3 operator*(const Quaternion& q, const Vector3& v) {
    return Rotate(q, v);
}

}  // namespace rt
