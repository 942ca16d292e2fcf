// The four frame-stepped interpolators, stepped with fixed deltas against
// values from data/expected_values.py (float arithmetic emulated step by step).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/util/TickQuaternionSlerp.h"
#include "framework/util/TickVector3AccelerateLerp.h"
#include "framework/util/TickVector3Bezier.h"
#include "framework/util/TickVector3Lerp.h"

namespace Engine::Framework {
namespace {

// What one Lerp call should give: the vector it writes and whether it reports the run as over.
struct Step {
    rt::Vector3 out;
    bool done;
};

// Makes one Lerp call per row. The interpolator comes by reference and keeps its elapsed time, so
// each row continues from the one before and a second call would go on from there.
template <typename Tick>
void ExpectSteps(Tick& tick, float dt, const std::vector<Step>& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        rt::Vector3 out;
        // The flag is compared on every row, so finishing a frame early fails just as finishing
        // late does.
        EXPECT_EQ(tick.Lerp(out, dt), expected[i].done);
        EXPECT_FLOAT_EQ(out.x, expected[i].out.x);
        EXPECT_FLOAT_EQ(out.y, expected[i].out.y);
        EXPECT_FLOAT_EQ(out.z, expected[i].out.z);
    }
}

bool IsNaN(const rt::Vector3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

TEST(TickInterpolatorsTest, LerpStepsAlongTheLine) {
    TickVector3Lerp tick;
    tick.Set({1, 2, 3}, {4, -2, 9}, 0.7f, true, false);
    EXPECT_TRUE(tick.ChangeY);
    // The first step covers 0.1 / 0.7 = 1/7 of the way: x = 1 + 3/7, y = 2 - 4/7, z = 3 + 6/7. The
    // seventh row arrives, and the eighth shows that a further call stays at the target and still
    // reports done.
    ExpectSteps(tick, 0.1f,
                {{{1.4285714626312256f, 1.4285714626312256f, 3.857142925262451f}, false},
                 {{1.8571429252624512f, 0.8571428060531616f, 4.714285850524902f}, false},
                 {{2.2857143878936768f, 0.28571414947509766f, 5.5714287757873535f}, false},
                 {{2.7142858505249023f, -0.28571438789367676f, 6.428571701049805f}, false},
                 {{3.142857074737549f, -0.8571429252624512f, 7.285714149475098f}, false},
                 {{3.5714287757873535f, -1.4285717010498047f, 8.142857551574707f}, false},
                 {{4, -2, 9}, true},
                 {{4, -2, 9}, true}});
}

TEST(TickInterpolatorsTest, LerpWithRevertReachesDstThenReturns) {
    TickVector3Lerp tick;
    tick.Set({0, 0, 0}, {8, 4, 0}, 1.0f, false, true);
    // The total of 1 second counts for each direction. At 0.5 s the value is halfway, at 1.0 s it
    // is at dst but not yet done, at 1.5 s it is halfway back, and at 2.0 s it ends at src.
    ExpectSteps(tick, 0.5f,
                {{{4, 2, 0}, false}, {{8, 4, 0}, false}, {{4, 2, 0}, false}, {{0, 0, 0}, true}});
}

TEST(TickInterpolatorsTest, BezierUsesTheFrameworksBlend) {
    TickVector3Bezier tick;
    tick.Set({0, 0, 0}, {2, 4, 0}, {4, 0, 2}, 0.5f);
    // The weights are (1-u)^2 for src, u(1-u) for mid and u for dst, which add up to 1 but differ
    // from the usual quadratic Bezier. At u = 0.1 / 0.5 = 0.2, x = 0.16 * 2 + 0.2 * 4 = 1.12 and y
    // = 0.16 * 4 = 0.64.
    ExpectSteps(tick, 0.1f,
                {{{1.1200000047683716f, 0.6399999856948853f, 0.4000000059604645f}, false},
                 {{2.080000162124634f, 0.9599999785423279f, 0.800000011920929f}, false},
                 {{2.880000114440918f, 0.9600000381469727f, 1.2000000476837158f}, false},
                 {{3.5199999809265137f, 0.6399998664855957f, 1.600000023841858f}, false},
                 {{4, 0, 2}, true}});
    // At u = 0.5: 0.25 src + 0.25 mid + 0.5 dst.
    tick.Set({4, 0, 0}, {0, 8, 0}, {0, 0, 4}, 1.0f);
    // Only the first half is stepped, so the run is not done yet.
    ExpectSteps(tick, 0.5f, {{{1, 2, 2}, false}});
}

TEST(TickInterpolatorsTest, ZeroTotalTimeFinishesAtOnceAtTheTarget) {
    TickVector3Lerp lerp;
    lerp.Set({1, 1, 1}, {2, 2, 2}, 0.0f, false, false);
    ExpectSteps(lerp, 0.016f, {{{2, 2, 2}, true}});
    lerp.Set({1, 1, 1}, {2, 2, 2}, 0.0f, false, true);
    // Even a step of zero has to finish the run here, and with revert the end point is src instead
    // of dst.
    ExpectSteps(lerp, 0.0f, {{{1, 1, 1}, true}});  // there and back in no time
    TickVector3Bezier bezier;
    bezier.Set({0, 0, 0}, {1, 1, 1}, {3, 0, 0}, 0.0f);
    ExpectSteps(bezier, 0.016f, {{{3, 0, 0}, true}});
    TickQuaternionSlerp slerp;
    const rt::Quaternion dst = rt::Quaternion::Euler(0, 90, 0);
    slerp.Set(rt::Quaternion::identity(), dst, 0.0f);
    rt::Quaternion q;
    EXPECT_TRUE(slerp.Lerp(q, 0.016f));
    // Dividing by the zero total would show up here as NaN.
    EXPECT_FALSE(std::isnan(q.w));
    EXPECT_LT(rt::Quaternion::Angle(q, dst), 1e-3f);
}

TEST(TickInterpolatorsTest, SlerpTurnsAtAnEvenRate) {
    TickQuaternionSlerp tick;
    tick.Set(rt::Quaternion::identity(), rt::Quaternion::Euler(0, 90, 0), 1.0f);
    rt::Quaternion q;
    for (int frame = 1; frame <= 4; ++frame) {
        EXPECT_EQ(tick.Lerp(q, 0.25f), frame == 4);
        // A quarter second of a 90 degree turn is 22.5 degrees. A normalised linear blend would
        // give about 21.6 on the first frame, far outside the tolerance, so this tells the two
        // apart.
        EXPECT_NEAR(q.eulerAngles().y, 22.5f * frame, 1e-3f);
    }
}

TEST(TickInterpolatorsTest, AccelerateLerpSpeedsUpThenCruisesAndEndsExactlyAtDst) {
    TickVector3AccelerateLerp tick;
    tick.Set({1, 2, 3}, {4, 6, 3}, 2.0f, 4.0f, false);
    // The way is 5 units long (3 in x, 4 in y). Speed 2 is reached after 2 / 4 = 0.5 s. The first
    // step covers 0.5 * 4 * 0.25^2 = 0.125 units, so x = 1 + 0.6 * 0.125 = 1.075; from 0.5 s on
    // each step covers 0.5 units. Row 11 arrives and row 12 stays there.
    ExpectSteps(tick, 0.25f,
                {{{1.0750000476837158f, 2.0999999046325684f, 3}, false},
                 {{1.2999999523162842f, 2.4000000953674316f, 3}, false},
                 {{1.5999999046325684f, 2.8000001907348633f, 3}, false},
                 {{1.899999976158142f, 3.200000047683716f, 3}, false},
                 {{2.200000047683716f, 3.6000001430511475f, 3}, false},
                 {{2.5f, 4.0f, 3}, false},
                 {{2.8000001907348633f, 4.400000095367432f, 3}, false},
                 {{3.0999999046325684f, 4.800000190734863f, 3}, false},
                 {{3.4000000953674316f, 5.199999809265137f, 3}, false},
                 {{3.700000047683716f, 5.600000381469727f, 3}, false},
                 {{4, 6, 3}, true},
                 {{4, 6, 3}, true}});
}

// Each case steps until done (or a frame limit) and checks every output:
// never NaN, never past dst along the direction of travel, and the final
// output exactly dst.
struct AccelCase {
    const char* name;
    float speed;
    float accelerate;
    float dt;
    // Number of calls within which the run must finish. A limit of 1 demands an end on the first
    // call; 0 marks a case that must not finish and is stepped 50 times instead.
    int maxFrames;
};

TEST(TickInterpolatorsTest, AccelerateLerpNeverProducesNaNOrOvershoots) {
    const AccelCase cases[] = {
        {"normal", 3.0f, 2.0f, 0.1f, 200},
        {"arrives while accelerating", 100.0f, 2.0f, 0.3f, 200},
        {"zero acceleration", 3.0f, 0.0f, 0.1f, 200},
        {"negative acceleration", 3.0f, -5.0f, 0.1f, 200},
        {"zero speed", 0.0f, 2.0f, 0.1f, 200},
        {"zero speed and acceleration", 0.0f, 0.0f, 0.1f, 1},
        {"huge step", 1.0f, 1.0f, 1e6f, 2},
        {"infinite acceleration", 1.0f, INFINITY, 0.1f, 1},
        {"NaN speed", NAN, 1.0f, 0.1f, 200},
        {"zero time step", 3.0f, 2.0f, 0.0f, 0},
    };
    const rt::Vector3 src{1, 0, -2};
    const rt::Vector3 dst{4, 0, 2};  // 5 units away
    // Unit vector (0.6, 0, 0.8), so a dot product with it gives the distance travelled towards dst
    // in units.
    const rt::Vector3 dir = (dst - src).normalized();
    for (const AccelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TickVector3AccelerateLerp tick;
        tick.Set(src, dst, c.speed, c.accelerate, false);
        rt::Vector3 out;
        bool done = false;
        int frames = 0;
        while (!done && frames < (c.maxFrames == 0 ? 50 : c.maxFrames)) {
            done = tick.Lerp(out, c.dt);
            ++frames;
            ASSERT_FALSE(IsNaN(out));
            // Leaves the test at the first bad frame instead of repeating the failure for up to
            // 200 frames. The small margin allows for float rounding.
            ASSERT_LE(rt::Vector3::Dot(out - src, dir), 5.0f + 1e-5f);
        }
        // Without any time passing, the output has to stay at src however often Lerp is called.
        if (c.maxFrames == 0) {
            EXPECT_FALSE(done);
            EXPECT_EQ(out, src);
            continue;
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(out, dst);
    }
}

TEST(TickInterpolatorsTest, AccelerateLerpWithoutDistanceFinishesAtOnce) {
    TickVector3AccelerateLerp tick;
    // With src equal to dst there is no direction to normalise and no way to cover, so the first
    // call has to report done and still write the target.
    tick.Set({2, 2, 2}, {2, 2, 2}, 1.0f, 1.0f, true);
    rt::Vector3 out;
    EXPECT_TRUE(tick.Lerp(out, 0.016f));
    EXPECT_EQ(out, (rt::Vector3{2, 2, 2}));
}

}  // namespace
}  // namespace Engine::Framework
