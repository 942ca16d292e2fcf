/*
 * Stateless numeric helpers: range limiting, interpolation, tolerant comparison and geometric hit
 * tests. The distance tests compare squares, which saves a square root. The rectangle and sector
 * tests take the point's offset from the centre and hold its direction against the shape's own
 * heading.
 */
#include "framework/util/Maths.h"

#include <cmath>

namespace Engine::Framework {

// NaN fails both comparisons and comes back unchanged.
float Maths::Clamp(float v, float minV, float maxV) {
    if (v < minV) {
        return minV;
    }
    return v > maxV ? maxV : v;
}

double Maths::Clamp(double v, double minV, double maxV) {
    if (v < minV) {
        return minV;
    }
    return v > maxV ? maxV : v;
}

float Maths::Lerp(float v0, float v1, float u) {
    return (v1 - v0) * u + v0;
}

double Maths::Lerp(double v0, double v1, double u) {
    return (v1 - v0) * u + v0;
}

// The tolerance is absolute. Neighbouring floats above 32 are already about 3.8e-6 apart, so up
// there only identical values pass.
bool Maths::IsEqual(float f1, float f2) {
    const float d = f1 - f2;
    return d > -accuracy && d < accuracy;
}

bool Maths::IsEqual(double d1, double d2) {
    const double d = d1 - d2;
    return d > -static_cast<double>(accuracy) && d < static_cast<double>(accuracy);
}

bool Maths::GetEquals(float a, float b) {
    return std::fabs(a - b) <= FloatEpsilon;
}

bool Maths::ScaleEqual(const rt::Vector3& scaleVector3, float scale) {
    return IsEqual(scaleVector3.x, scale) && IsEqual(scaleVector3.y, scale) &&
           IsEqual(scaleVector3.z, scale);
}

bool Maths::VectorEqualsZero(const rt::Vector3& v1) {
    return v1.Magnitude() < 0.05f;
}

bool Maths::WithinDistance(const rt::Vector3& p1, const rt::Vector3& p2, float Distance) {
    return (p1 - p2).SqrMagnitude() <= Distance * Distance;
}

bool Maths::WithinDistanceXZ(const rt::Vector3& p1, const rt::Vector3& p2, float Distance) {
    const float dx = p1.x - p2.x;
    const float dz = p1.z - p2.z;
    return dx * dx + dz * dz <= Distance * Distance;
}

bool Maths::WithinDistanceSqr(const rt::Vector3& p1, const rt::Vector3& p2, float DistanceSqr) {
    return (p1 - p2).SqrMagnitude() <= DistanceSqr;
}

bool Maths::IsPointInARectWithXZAxis(const rt::Vector3& vRectCenter, float fRectAngleY,
                                     const rt::Vector3& vCheckPoint, float fW, float fH) {
    const rt::Vector3 d = vCheckPoint - vRectCenter;
    const float length = d.Magnitude();
    float theta = length < 1e-15f ? 0.0f : rt::Vector3::Angle(d, rt::Vector3::forward());
    if (vCheckPoint.x < vRectCenter.x) {
        theta = 360.0f - theta;  // the heading of d, from +Z towards +X
    }
    // phi is the heading relative to the rectangle, so the cosine gives the part along fH and the
    // sine the part along fW. At equal height, a point 3 units towards +X with fRectAngleY 90 has
    // phi 0, hence 3 along and 0 across: inside when fH is 8 and fW is 2.
    const double phi = Radian(static_cast<double>(theta) - fRectAngleY);
    return std::fabs(length * std::cos(phi)) <= fH / 2.0 &&
           std::fabs(length * std::sin(phi)) <= fW / 2.0;
}

bool Maths::IsPointInASectorWithXZAxis(const rt::Vector3& vSectorCenter, float fRadius,
                                       float fSectorAngle, float fSectorAngleY,
                                       const rt::Vector3& vCheckPoint) {
    const rt::Vector3 d{vCheckPoint.x - vSectorCenter.x, 0.0f, vCheckPoint.z - vSectorCenter.z};
    const float sqrLength = d.SqrMagnitude();
    if (sqrLength > fRadius * fRadius) {
        return false;
    }
    // At the centre the offset has no direction to measure, so the point counts as inside for any
    // opening that is not negative.
    if (std::sqrt(sqrLength) < 1e-15f) {
        return fSectorAngle >= 0.0f;
    }
    const double axisAngle = Radian(fSectorAngleY);
    const rt::Vector3 axis{static_cast<float>(std::sin(axisAngle)), 0.0f,
                           static_cast<float>(std::cos(axisAngle))};
    // Half the opening lies on each side of the axis: 90 degrees accepts up to 45 either way.
    return rt::Vector3::Angle(d, axis) <= fSectorAngle / 2.0f;
}

}  // namespace Engine::Framework
