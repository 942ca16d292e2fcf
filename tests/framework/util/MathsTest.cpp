/*
 * Pins the numeric edges of the static Maths helpers: clamping, tolerant comparison, distance
 * limits, and sector and rectangle tests on the x-z plane. Most expectations come in pairs just
 * inside and just outside a limit, so a changed tolerance or a lost half-width shows up. The last
 * test covers the serialisable vector and quaternion copies, where the order of components
 * matters.
 */
#include "framework/util/Maths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/util/Vector3Ser.h"

namespace Engine::Framework {
namespace {

TEST(MathsTest, ClampLerpAndDegreeConversions) {
    EXPECT_EQ(Maths::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(Maths::Clamp(-1.0, 0.0, 3.0), 0.0);
    EXPECT_EQ(Maths::Clamp(2.0f, 0.0f, 3.0f), 2.0f);
    EXPECT_EQ(Maths::Lerp(2.0f, 4.0f, 1.5f), 5.0f);  // u is not clamped
    EXPECT_EQ(Maths::Lerp(2.0, 4.0, -0.5), 1.0);
    EXPECT_DOUBLE_EQ(Maths::Radian(180.0), 3.1415926535897900);
    EXPECT_DOUBLE_EQ(Maths::Degree(Maths::HalfPI), 90.0);
    EXPECT_EQ(Maths::PI, 3.14159265358979);
}

TEST(MathsTest, TolerantEqualityBounds) {
    struct Case {
        float a, b;
        bool isEqual, getEquals;
    };
    // Each row gives two values and the answers of both comparisons. IsEqual accepts a gap of
    // 1.5e-6 and rejects 2.5e-6. GetEquals is wider: it accepts 1e-5 and rejects 1.2e-5.
    const Case cases[] = {
        {1.0f, 1.0f, true, true},        {1.0f, 1.0000015f, true, true},
        {1.0f, 1.0000025f, false, true}, {0.0f, 1e-5f, false, true},
        {0.0f, 1.2e-5f, false, false},   {-3.0f, -3.0000005f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        EXPECT_EQ(Maths::IsEqual(c.a, c.b), c.isEqual);
        // The arguments are swapped on purpose: the answer must not depend on their order.
        EXPECT_EQ(Maths::FloatEqual(c.b, c.a), c.isEqual);
        EXPECT_EQ(Maths::IsEqual(static_cast<double>(c.a), static_cast<double>(c.b)), c.isEqual);
        EXPECT_EQ(Maths::GetEquals(c.a, c.b), c.getEquals);
    }
    EXPECT_TRUE(Maths::ScaleEqual({1, 1, 1.000001f}, 1.0f));
    EXPECT_FALSE(Maths::ScaleEqual({1, 1.00001f, 1}, 1.0f));
    // These two vectors are about 0.042 and 0.057 long, so the zero test is far looser than the
    // scale test above.
    EXPECT_TRUE(Maths::VectorEqualsZero({0.03f, 0.03f, 0.0f}));
    EXPECT_FALSE(Maths::VectorEqualsZero({0.04f, 0.04f, 0.0f}));
}

TEST(MathsTest, DistanceTests) {
    const rt::Vector3 a{0, 0, 0};
    const rt::Vector3 b{3, 4, 12};  // 13 away; sqrt(153) in the x-z plane
    // The limit is inclusive: a distance of exactly 13 passes, and it also passes
    // TwoPointLessDistance below.
    EXPECT_TRUE(Maths::WithinDistance(a, b, 13.0f));
    EXPECT_FALSE(Maths::WithinDistance(a, b, 12.9f));
    EXPECT_TRUE(Maths::TwoPointLessDistance(a, b, 13.0f));
    // The limit is given already squared here: 13 * 13 = 169.
    EXPECT_TRUE(Maths::WithinDistanceSqr(a, b, 169.0f));
    EXPECT_FALSE(Maths::WithinDistanceSqr(a, b, 168.0f));
    // Height is ignored: 3 * 3 + 12 * 12 = 153, whose root is about 12.37, so 12.3 is too short.
    EXPECT_TRUE(Maths::WithinDistanceXZ(a, b, std::sqrt(153.0f)));
    EXPECT_FALSE(Maths::WithinDistanceXZ(a, b, 12.3f));
}

TEST(MathsTest, PointInSector) {
    const rt::Vector3 centre{1, 0, 1};
    // Headings run from +z towards +x, hence sine for x and cosine for z. The 0.6 lifts the point
    // off the plane: at distance 9 it is about 10.5 away in space, yet must count as inside a
    // radius of 10.
    auto at = [&](float headingDeg, float distance) {
        const double r = headingDeg * Maths::Degree2Radian;
        return centre +
               rt::Vector3{static_cast<float>(std::sin(r)), 0.6f, static_cast<float>(std::cos(r))} *
                   distance;
    };
    // An opening of 90 degrees reaches 45 to either side of the heading, so 44 and -44 are inside
    // and 46 is outside.
    EXPECT_TRUE(Maths::IsPointInASectorWithXZAxis(centre, 10.0f, 90.0f, 0.0f, at(44.0f, 5.0f)));
    EXPECT_TRUE(Maths::IsPointInASectorWithXZAxis(centre, 10.0f, 90.0f, 0.0f, at(-44.0f, 5.0f)));
    EXPECT_FALSE(Maths::IsPointInASectorWithXZAxis(centre, 10.0f, 90.0f, 0.0f, at(46.0f, 5.0f)));
    EXPECT_FALSE(Maths::IsPointInASectorWithXZAxis(centre, 10.0f, 90.0f, 0.0f, at(0.0f, 10.5f)));
    // With the heading at 90 the sector spans 45 to 135 degrees, which takes in 120 but not 30.
    EXPECT_TRUE(Maths::IsPointInASectorWithXZAxis(centre, 10.0f, 90.0f, 90.0f, at(120.0f, 9.0f)));
    EXPECT_FALSE(Maths::IsPointInASectorWithXZAxis(centre, 10.0f, 90.0f, 90.0f, at(30.0f, 9.0f)));
    // The centre itself: inside for any non-negative opening.
    EXPECT_TRUE(Maths::IsPointInASectorWithXZAxis(centre, 1.0f, 0.0f, 0.0f, centre));
    EXPECT_FALSE(Maths::IsPointInASectorWithXZAxis(centre, 1.0f, -1.0f, 0.0f, centre));
}

TEST(MathsTest, PointInTurnedRectangle) {
    const rt::Vector3 c{0, 0, 0};
    // Width 2 across, height 4 along the rectangle's heading.
    EXPECT_TRUE(Maths::IsPointInARectWithXZAxis(c, 0.0f, {0.9f, 0, 1.9f}, 2.0f, 4.0f));
    EXPECT_TRUE(Maths::IsPointInARectWithXZAxis(c, 0.0f, {-0.9f, 0, -1.9f}, 2.0f, 4.0f));
    EXPECT_FALSE(Maths::IsPointInARectWithXZAxis(c, 0.0f, {1.1f, 0, 0}, 2.0f, 4.0f));
    EXPECT_FALSE(Maths::IsPointInARectWithXZAxis(c, 0.0f, {0, 0, 2.1f}, 2.0f, 4.0f));
    // Turned by 90 degrees, the height of 4 lies along x: 1.9 is within its half of 2, and z = 0.9
    // is within the half width of 1.
    EXPECT_TRUE(Maths::IsPointInARectWithXZAxis(c, 90.0f, {1.9f, 0, 0.9f}, 2.0f, 4.0f));
    EXPECT_TRUE(Maths::IsPointInARectWithXZAxis(c, 90.0f, {-1.9f, 0, 0.9f}, 2.0f, 4.0f));
    EXPECT_FALSE(Maths::IsPointInARectWithXZAxis(c, 90.0f, {0.9f, 0, 1.9f}, 2.0f, 4.0f));
    // A rectangle of no size still contains its own centre at any turn, since the edges count as
    // inside.
    EXPECT_TRUE(Maths::IsPointInARectWithXZAxis(c, 33.0f, c, 0.0f, 0.0f));
}

TEST(MathsTest, SerialisableCopiesPrintAndConvert) {
    EXPECT_EQ(Vector3Ser(1, 2, 3).ToString(), "(1,2,3)");
    EXPECT_EQ(Vector3Ser(rt::Vector3{0.5f, -1.25f, 1e-5f}).ToString(), "(0.5,-1.25,1e-05)");
    // rt::Quaternion lists w last, while the serialisable copy takes and prints it first, so {0,
    // 0.5, 0, 1} prints as (1,0,0.5,0).
    EXPECT_EQ(QuaternionSer(rt::Quaternion{0, 0.5f, 0, 1}).ToString(), "(1,0,0.5,0)");
    const rt::Quaternion q = QuaternionSer(0.25f, 1, 2, 3).ToQuaternion();
    EXPECT_EQ(q, (rt::Quaternion{1, 2, 3, 0.25f}));
    EXPECT_EQ(static_cast<rt::Vector3>(Vector3Ser(4, 5, 6)), (rt::Vector3{4, 5, 6}));
}

}  // namespace
}  // namespace Engine::Framework
