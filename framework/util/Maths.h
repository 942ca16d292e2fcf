// Maths: numeric constants and tolerant comparisons for game code.
//
// The constants keep the values the game data was tuned with (PI is
// 3.14159265358979 as written, not full precision). Equality tests use a
// tolerance of 2e-6 (`accuracy`), GetEquals 1e-5. Angles are degrees unless
// named otherwise; the x-z plane is the ground (y up), headings run from +Z
// towards +X (docs/math-conventions.md).
//
// Thread rule: pure functions, any thread.
#pragma once

#include "runtime/Vector3.h"

namespace Engine::Framework {

class Maths {
public:
    static constexpr double E = 2.71828182845905;
    static constexpr double PI = 3.14159265358979;
    static constexpr double QuarterPI = 0.7853981633974475;
    static constexpr double HalfPI = 1.570796326794895;
    static constexpr double DoublePI = 6.28318530717958;
    static constexpr double InvertedPI = 0.318309886183791;
    static constexpr double Degree2Radian = 0.017453292519943278;
    static constexpr double Radian2Degree = 57.29577951308238;
    static constexpr float FloatEpsilon = 1e-5f;
    static constexpr double DoubleEpsilon = 1e-9;

    static float Clamp(float v, float minV, float maxV);
    static double Clamp(double v, double minV, double maxV);
    // (v1 - v0) * u + v0; u is not clamped.
    static float Lerp(float v0, float v1, float u);
    static double Lerp(double v0, double v1, double u);
    static double Radian(double degree) { return degree * Degree2Radian; }
    static double Degree(double radian) { return radian * Radian2Degree; }

    // -2e-6 < f1 - f2 < 2e-6.
    static bool IsEqual(float f1, float f2);
    static bool FloatEqual(float f1, float f2) { return IsEqual(f1, f2); }
    static bool IsEqual(double d1, double d2);
    // |a - b| <= 1e-5.
    static bool GetEquals(float a, float b);
    // Every component within the equality tolerance of `scale`.
    static bool ScaleEqual(const rt::Vector3& scaleVector3, float scale);
    // Shorter than 0.05.
    static bool VectorEqualsZero(const rt::Vector3& v1);

    // Squared 3-D distance <= Distance^2.
    static bool WithinDistance(const rt::Vector3& p1, const rt::Vector3& p2, float Distance);
    static bool TwoPointLessDistance(const rt::Vector3& p1, const rt::Vector3& p2, float Distance) {
        return WithinDistance(p1, p2, Distance);
    }
    // Squared x-z distance <= Distance^2.
    static bool WithinDistanceXZ(const rt::Vector3& p1, const rt::Vector3& p2, float Distance);
    static bool WithinDistanceSqr(const rt::Vector3& p1, const rt::Vector3& p2, float DistanceSqr);

    // Whether vCheckPoint lies in the fW x fH rectangle centred at vRectCenter
    // and turned by fRectAngleY degrees (fH along the turned forward axis).
    static bool IsPointInARectWithXZAxis(const rt::Vector3& vRectCenter, float fRectAngleY,
                                         const rt::Vector3& vCheckPoint, float fW, float fH);
    // Whether vCheckPoint lies in the sector of radius fRadius and opening
    // fSectorAngle degrees around the heading fSectorAngleY, in the x-z plane.
    static bool IsPointInASectorWithXZAxis(const rt::Vector3& vSectorCenter, float fRadius,
                                           float fSectorAngle, float fSectorAngleY,
                                           const rt::Vector3& vCheckPoint);

private:
    static constexpr float accuracy = 2e-6f;
};

}  // namespace Engine::Framework
