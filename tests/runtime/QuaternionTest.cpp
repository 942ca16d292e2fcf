// Rotation math against values from tests/framework/util/data/expected_values.py
// (double precision, the Z-then-X-then-Y Euler order written out there).
#include "runtime/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rt {
namespace {

// Compares component by component, so q and -q count as different here although they turn a vector
// the same way. An expected value therefore fixes the overall sign as well as the rotation.
void ExpectNear(const Quaternion& q, const Quaternion& expected, float tolerance = 2e-6f) {
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

// The same check for vectors, with a looser default. Pass a tolerance when the numbers are larger:
// the Euler angle test works in degrees up to 360, where floats are about 3e-5 apart, and uses
// 2e-3.
void ExpectNear(const Vector3& v, const Vector3& expected, float tolerance = 2e-5f) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// The stored quaternions fix the component order, the signs and the order of the three turns. The
// direction checks then tie those numbers to the axes, which a consistently mirrored
// implementation would get wrong.
TEST(QuaternionTest, EulerMatchesStoredValuesAndTheFrameConventions) {
    ExpectNear(Quaternion::Euler(30, 45, 60), {0.39190383732911993f, 0.20056212114657512f,
                                               0.3604234056503559f, 0.8223631719059993f});
    // Half the heading is 100 degrees, whose cosine is negative, so w is a small difference: about
    // -0.1099 + 0.1310 = 0.0211. Its sign has to come out unflipped, because the comparison would
    // reject -q.
    ExpectNear(Quaternion::Euler(-20, 200, -100), {-0.7235629586902232f, 0.6465042579838085f,
                                                   0.24092447031116954f, 0.021078159918215378f});
    // Roll turns about forward itself and leaves it in place, so only pitch and heading count: x =
    // cos30 * sin45 = 0.612, y = -sin30 = -0.5, z = cos30 * cos45 = 0.612.
    ExpectNear(Quaternion::Euler(30, 45, 60) * Vector3::forward(),
               {0.6123724356957947f, -0.5f, 0.6123724356957942f});
    // Left-handed, y up: a heading of 90 turns forward to right, pitch 90 turns it down,
    // roll 90 turns right to up.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

// Builds a rotation from angles and reads the angles back. The result may differ from the input,
// but it must be the expected triple, lie in [0, 360) and give the same rotation.
TEST(QuaternionTest, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 in;
        Vector3 expected;
    };
    // Negative angles come back with 360 added (-20 becomes 340) and full turns drop out (370
    // becomes 10). At a pitch of 90, heading and roll turn about the same line, so only their
    // difference survives: 30 - 20 gives y = 10 with z = 0.
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}}, {{-20, 200, -100}, {340, 200, 260}},
        {{0, -90, 0}, {0, 270, 0}},   {{0, 360, 0}, {0, 0, 0}},
        {{10, 0, 370}, {10, 0, 10}},  {{90, 30, 0}, {90, 30, 0}},  // pole: the whole turn goes to y
        {{90, 30, 20}, {90, 10, 0}},  // looking down, y - z is what remains
        {{270, 50, 0}, {270, 50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectNear(e, c.expected, 2e-3f);
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.0f);
            // The upper bound is exclusive. In float, adding 360 to a tiny negative angle such as
            // -1e-6 rounds to exactly 360, which would fail here.
            EXPECT_LT(a, 360.0f);
        }
        // Whatever the angles, they describe the same rotation.
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(e), Quaternion::Euler(c.in)), 1e-2f);
    }
}

TEST(QuaternionTest, AngleAxisRoundTrip) {
    // The axis has length 2 on purpose: it must be normalized first, or the quaternion would not
    // have unit length and would not match the plain heading of 120.
    const Quaternion q = Quaternion::AngleAxis(120.0f, {0, 2, 0});
    ExpectNear(q, Quaternion::Euler(0, 120, 0));
    float angle = 0;
    Vector3 axis;
    q.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120.0f, 1e-4f);
    ExpectNear(axis, Vector3::up());
    Quaternion::AngleAxis(-90.0f, Vector3::up()).ToAngleAxis(angle, axis);
    // The same turn can be read back as -90 about up or as 90 about down. The product of angle and
    // axis.y is -90 in both cases, so the test accepts either.
    EXPECT_NEAR(angle * axis.y, -90.0f, 1e-4f);
    // No turn means no axis can be derived, so the result is a fixed one: angle 0 about right,
    // compared exactly.
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::right());
    // An axis without a direction gives the identity, whatever the angle, instead of a division by
    // zero length.
    EXPECT_EQ(Quaternion::AngleAxis(30.0f, Vector3::zero()), Quaternion::identity());
}

TEST(QuaternionTest, LookRotationIncludingDegenerateInputs) {
    ExpectNear(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity());
    ExpectNear(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
    // Half a turn is the case where w is about 0 and both signs are equally natural; the
    // comparison asks for the sign that Euler gives.
    ExpectNear(Quaternion::LookRotation(Vector3::back()), Quaternion::Euler(0, 180, 0));
    const Vector3 dir = Vector3{1, -1, 2}.normalized();
    const Quaternion look = Quaternion::LookRotation(dir, Vector3::up());
    ExpectNear(look * Vector3::forward(), dir);
    EXPECT_GT((look * Vector3::up()).y, 0.0f);              // up stays up-ish
    EXPECT_NEAR((look * Vector3::right()).y, 0.0f, 1e-6f);  // no roll
    // A zero vector names no direction to look in, so the result is the identity.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    // Up parallel to forward: still turns forward onto the direction.
    ExpectNear(Quaternion::LookRotation(Vector3::up(), Vector3::up()) * Vector3::forward(),
               Vector3::up());
    // Opposite vectors have a zero cross product, so the turning axis has to be picked some other
    // way. Many axes are right, which is why the check looks at where forward ends up and not at
    // the quaternion.
    ExpectNear(Quaternion::FromToRotation(Vector3::forward(), Vector3::back()) * Vector3::forward(),
               Vector3::back());
}

TEST(QuaternionTest, SlerpShortArcNearEqualAndOpposite) {
    // 0.3 of 170 degrees is 51, and a quaternion holds half the angle: sin 25.5 = 0.4305 in y, cos
    // 25.5 = 0.9026 in w.
    ExpectNear(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 170, 0), 0.3f),
               {0.0f, 0.4305110968082952f, 0.0f, 0.9025852843498606f});
    ExpectNear(
        Quaternion::Slerp(Quaternion::Euler(10, 20, 30), Quaternion::Euler(80, -60, 5), 0.6f),
        {0.4017257203330895f, -0.19778206893219474f, 0.32895456444876103f, 0.8314370651829801f});
    // The same rotation written with opposite signs: no turn at all.
    const Quaternion q = Quaternion::Euler(0, 40, 0);
    // The dot product of q and this is -1. Without flipping one of them the halfway blend would
    // cancel to zero; with the flip both ends are the same quaternion.
    const Quaternion negated{-q.x, -q.y, -q.z, -q.w};
    EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(q, negated, 0.5f), q), 1e-3f);
    // Nearly equal inputs: no NaN, stays between them.
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    // The inputs differ by 0.001 degrees, so their dot product rounds to 1 in float. The plain
    // slerp formula would then divide by the sine of a zero angle.
    const Quaternion b = Quaternion::Euler(0, 10.001f, 0);
    const Quaternion mid = Quaternion::Slerp(a, b, 0.5f);
    EXPECT_FALSE(std::isnan(mid.w));
    EXPECT_NEAR(mid.eulerAngles().y, 10.0005f, 1e-3f);
    // Half a turn apart: t clamped, ends at the target.
    ExpectNear(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 180, 0), 2.0f),
               Quaternion::Euler(0, 180, 0));
    // The two quaternions are at right angles (dot product about 0), so both ways round are
    // equally long. The test fixes the one through 90, not 270.
    EXPECT_NEAR(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 180, 0), 0.5f)
                    .eulerAngles()
                    .y,
                90.0f, 1e-3f);
}

TEST(QuaternionTest, CompositionInverseAndAngle) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    ExpectNear(Multiply(a, Inverse(a)), Quaternion::identity());
    ExpectNear(Quaternion::Euler(0, 30, 0) * Quaternion::Euler(0, 60, 0),
               Quaternion::Euler(0, 90, 0));
    // Angle returns the full turn in degrees, 75, not the half angle of 37.5 that the quaternion
    // stores.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 0, 75)), 75.0f,
                1e-3f);
    // A zero quaternion has no inverse and no direction to normalize. Both calls fall back to the
    // identity, where dividing by its length would give NaN.
    EXPECT_EQ(Inverse({0, 0, 0, 0}), Quaternion::identity());
    EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity());
}

TEST(Vector3Test, BasicsOfTheLeftHandedFrame) {
    // The order of the operands decides the sign: up x forward is right, and swapping them would
    // give left.
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_EQ((Vector3{3, 0, 4}).normalized(), (Vector3{0.6f, 0, 0.8f}));
    // A length of 1e-6 already counts as zero, so the result is the zero vector and not (1, 0, 0).
    EXPECT_EQ((Vector3{1e-6f, 0, 0}).normalized(), Vector3::zero());
    EXPECT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    // Lerp clamps t = 1.5 to 1 and stops at the end point; extrapolating would give (3, 6, 9).
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 1.5f), (Vector3{2, 4, 6}));
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, 0.5f), (Vector3{1, 2, 3}));
    // The lengths are 1 and sqrt(2), so the dot product has to be divided by both before the arc
    // cosine: 1 / 1.414 gives 45 degrees.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 0, 1}), 45.0f, 1e-4f);
    // A zero vector makes no angle with anything; 0 is returned rather than NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    // The cosine is -1 here, the edge of what acos accepts; a rounding step beyond it would give
    // NaN.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180.0f, 1e-4f);
}

}  // namespace
}  // namespace rt
