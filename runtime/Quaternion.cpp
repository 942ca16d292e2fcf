/*
 * Works out most rotations in double: inputs are widened to the local Q and V types, combined
 * there and narrowed to float on return. Multiply, Inverse and Rotate are the exceptions and stay
 * in float throughout. Reading angles and interpolating normalise their inputs first, whereas
 * Multiply and Rotate take the components as given, so callers must keep those at unit length. In
 * the double paths, near-zero vectors and quaternions give a fixed fallback instead of a division
 * by almost nothing.
 */
#include "runtime/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace rt {
namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// Below this squared length a direction or axis is treated as zero.
constexpr double kZeroSqr = 1e-12;
// |sin(pitch)| above this is treated as a pole when reading Euler angles.
constexpr double kPoleSin = 0.9999995;
// Quaternion dot above this: too close for a stable spherical step.
constexpr double kSlerpLinear = 0.9995;

struct Q {
    double x, y, z, w;
};
struct V {
    double x, y, z;
};

Q Widen(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
V Widen(const Vector3& v) {
    return {v.x, v.y, v.z};
}

Quaternion Narrow(const Q& q) {
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
            static_cast<float>(q.w)};
}

Q Mul(const Q& a, const Q& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Q Normalised(const Q& q) {
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // n is squared to match the unit of kZeroSqr, so lengths below 1e-6 become identity.
    if (n * n < kZeroSqr) {
        return {0, 0, 0, 1};
    }
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

double Length(const V& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
V Scaled(const V& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}
double Dot(const V& a, const V& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(const V& a, const V& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Q AxisAngle(const V& unitAxis, double radians) {
    // A quaternion holds the half angle: 90 degrees about +Y gives y = sin 45 = 0.7071 and w = cos
    // 45 = 0.7071.
    const double s = std::sin(radians / 2.0);
    return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(radians / 2.0)};
}

// Degrees normalised to [0, 360) after rounding to float.
float Normalise360(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) {
        d += 360.0;
    }
    // A tiny negative angle such as -1e-9 has become 359.999999999 by now, which rounds up to 360
    // as a float; the test after the cast turns that into 0.
    const float f = static_cast<float>(d);
    return f >= 360.0f ? 0.0f : f;
}

// Rotation whose matrix has the columns right, up, forward (an orthonormal basis).
Q FromBasis(const V& r, const V& u, const V& f) {
    const double m00 = r.x, m01 = u.x, m02 = f.x;
    const double m10 = r.y, m11 = u.y, m12 = f.y;
    const double m20 = r.z, m21 = u.z, m22 = f.z;
    const double trace = m00 + m11 + m22;
    Q q{};
    // The branches pick a component of at least one half in size and divide by four times it, so s
    // stays at about 2 or more. A half turn about +Y has trace -1 and m11 = 1, takes the third
    // branch with s = 4 and gives y = 1.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, s / 4.0};
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        q = {s / 4.0, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        q = {(m01 + m10) / s, s / 4.0, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        q = {(m02 + m20) / s, (m12 + m21) / s, s / 4.0, (m10 - m01) / s};
    }
    if (q.w < 0.0) {
        q = {-q.x, -q.y, -q.z, -q.w};  // one sign for the same rotation
    }
    return Normalised(q);
}

Q FromTo(const V& from, const V& to) {
    const double lf = Length(from);
    const double lt = Length(to);
    if (lf * lf < kZeroSqr || lt * lt < kZeroSqr) {
        return {0, 0, 0, 1};
    }
    const V a = Scaled(from, 1.0 / lf);
    const V b = Scaled(to, 1.0 / lt);
    const double d = Dot(a, b);
    if (d < -1.0 + 1e-12) {
        // Opposite: half a turn about any axis perpendicular to `from`.
        V axis = Cross({1, 0, 0}, a);
        // When a lies almost along X this product vanishes and could not be scaled to unit length;
        // Y is then nearly perpendicular to a.
        if (Dot(axis, axis) < 1e-6) {
            axis = Cross({0, 1, 0}, a);
        }
        return AxisAngle(Scaled(axis, 1.0 / Length(axis)), 3.14159265358979323846);
    }
    const V c = Cross(a, b);
    // The cross product has length sin(angle) and d is cos(angle). The pair (sin, 1 + cos) is
    // proportional to the sine and cosine of the half angle, so normalising saves the
    // trigonometry: at 90 degrees (1, 1) becomes (0.7071, 0.7071). Opposite directions would give
    // all zeros, hence the branch above.
    return Normalised({c.x, c.y, c.z, 1.0 + d});
}

}  // namespace

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion Inverse(const Quaternion& q) {
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n <= 0.0f) {
        return Quaternion::identity();
    }
    // Dividing by the squared length keeps this right for non-unit input: (0, 0, 0, 2) has n = 4
    // and gives w = 0.5.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    // v' = q * (v, 0) * q^-1, expanded for a unit quaternion.
    const Vector3 u{q.x, q.y, q.z};
    const float s = q.w;
    const float dotUV = u.x * v.x + u.y * v.y + u.z * v.z;
    const float dotUU = u.x * u.x + u.y * u.y + u.z * u.z;
    const Vector3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    // A q that is not unit length scales the result by its squared length: (0, 0, 0, 2) turns v
    // into 4v.
    return u * (2.0f * dotUV) + v * (s * s - dotUU) + cross * (2.0f * s);
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    const Q qx = AxisAngle({1, 0, 0}, xDeg * kDegToRad);
    const Q qy = AxisAngle({0, 1, 0}, yDeg * kDegToRad);
    const Q qz = AxisAngle({0, 0, 1}, zDeg * kDegToRad);
    return Narrow(Mul(qy, Mul(qx, qz)));
}

Vector3 Quaternion::eulerAngles() const {
    const Q q = Normalised(Widen(*this));
    // Matrix entries of R = Ry * Rx * Rz that the angles are read from.
    const double m12 = 2.0 * (q.y * q.z - q.w * q.x);  // -sin(x)
    // Rounding can push the sine just past 1, where asin returns NaN.
    const double sinX = std::clamp(-m12, -1.0, 1.0);
    const double ex = std::asin(sinX);
    double ey = 0.0;
    double ez = 0.0;
    // Away from the poles both atan2 arguments carry the same positive factor cos(x), which
    // cancels. Near a pole it goes to zero and y and z turn about the same axis: Euler(90, 30, 10)
    // reads back as about (90, 20, 0).
    if (std::abs(sinX) < kPoleSin) {
        ey = std::atan2(2.0 * (q.x * q.z + q.w * q.y), 1.0 - 2.0 * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0 * (q.x * q.y + q.w * q.z), 1.0 - 2.0 * (q.x * q.x + q.z * q.z));
    } else {
        // Pole: only y -/+ z is defined; put it all in y.
        ey = std::atan2(-2.0 * (q.x * q.z - q.w * q.y), 1.0 - 2.0 * (q.y * q.y + q.z * q.z));
    }
    return {Normalise360(ex * kRadToDeg), Normalise360(ey * kRadToDeg),
            Normalise360(ez * kRadToDeg)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    const V a = Widen(axis);
    const double length = Length(a);
    if (length * length < kZeroSqr) {
        return identity();
    }
    // The angle is not wrapped: 360 degrees gives w = -1, the same rotation as identity but
    // unequal to it under operator==.
    return Narrow(AxisAngle(Scaled(a, 1.0 / length), angleDeg * kDegToRad));
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Q q = Normalised(Widen(*this));
    const double w = std::clamp(q.w, -1.0, 1.0);
    const double s = std::sqrt(1.0 - w * w);
    // s is the sine of the half angle and vanishes at w = -1 as well as at w = 1, so a full turn
    // also reports angle 0.
    if (s < 1e-7) {
        angleDeg = 0.0f;
        axis = Vector3::right();
        return;
    }
    // The sign of w is kept, so angles above 180 occur: w = -0.5 gives 2 * 120 = 240.
    angleDeg = static_cast<float>(2.0 * std::acos(w) * kRadToDeg);
    axis = {static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    const V f0 = Widen(forward);
    const double lf = Length(f0);
    if (lf * lf < kZeroSqr) {
        return identity();
    }
    const V f = Scaled(f0, 1.0 / lf);
    // Up cross forward, in this order, points right (Y cross Z is +X); swapping the operands would
    // turn the result upside down.
    V r = Cross(Widen(upwards), f);
    const double lr = Length(r);
    // upwards is not normalised, so a zero or very short one lands here too.
    if (lr < 1e-6) {
        return Narrow(FromTo({0, 0, 1}, f));
    }
    r = Scaled(r, 1.0 / lr);
    return Narrow(FromBasis(r, Cross(f, r), f));
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    return Narrow(FromTo(Widen(from), Widen(to)));
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    const Q qa = Normalised(Widen(a));
    Q qb = Normalised(Widen(b));
    double d = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
    // q and -q are the same rotation, so flipping one changes only the path taken.
    if (d < 0.0) {
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};  // the shorter arc
        d = -d;
    }
    double wa = 1.0 - t;
    double wb = t;
    if (d < kSlerpLinear) {
        const double theta = std::acos(d);
        const double sinTheta = std::sin(theta);
        // Halfway through a 90 degree turn theta is 45 degrees, and both weights are sin 22.5 /
        // sin 45 = 0.541.
        wa = std::sin((1.0 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return Narrow(Normalised({qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb,
                              qa.w * wa + qb.w * wb}));
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    const Q qa = Normalised(Widen(a));
    const Q qb = Normalised(Widen(b));
    // The absolute value treats q and -q as equal and keeps the angle within 180; the cap at 1
    // keeps acos from returning NaN.
    const double d = std::min(std::abs(qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w), 1.0);
    // Near d = 1 acos magnifies rounding noise, so angles under roughly 0.00016 degrees count as
    // 0.
    return d > 1.0 - 1e-12 ? 0.0f : static_cast<float>(2.0 * std::acos(d) * kRadToDeg);
}

Quaternion Quaternion::normalized() const {
    return Narrow(Normalised(Widen(*this)));
}

}  // namespace rt
