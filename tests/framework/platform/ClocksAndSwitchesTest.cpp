#include <gtest/gtest.h>

#include "framework/platform/EngineUtil.h"
#include "framework/platform/GlobalTools.h"
#include "framework/platform/TimeTools.h"
#include "runtime/Reachability.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using namespace Engine::Framework;
using namespace std::chrono_literals;

class Clocks : public vesk::test::EngineFixture {};

TEST_F(Clocks, TickCountIsTheRuntimeClockAndNeverNegative) {
    EXPECT_GT(TimeTools::TickCount(), 0);
    clock().SetTimeMicros(0);
    EXPECT_EQ(TimeTools::TickCount(), 0);
    clock().SetTimeMicros(std::int64_t{3'000'000'000} * 1000);  // past the 32-bit wrap
    EXPECT_EQ(TimeTools::TickCount(), 3'000'000'000);
}

TEST_F(Clocks, ServerTimeRunsFromTheLastSet) {
    EXPECT_EQ(TimeTools::ServerTime(), TimeTools::TickCount())
        << "before any set it is the tick count";
    TimeTools::SetServerTime(5);
    EXPECT_EQ(TimeTools::ServerTime(), 5000);
    clock().Advance(1234ms);
    EXPECT_EQ(TimeTools::ServerTime(), 6234);
}

TEST_F(Clocks, WifiStateFollowsReachability) {
    rt::Reachability::Force(rt::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(TimeTools::IsNetworkWifiState());
    rt::Reachability::Force(rt::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_FALSE(TimeTools::IsNetworkWifiState());
    rt::Reachability::Force(std::nullopt);
}

TEST_F(Clocks, RealtimeIsCachedPerFrameUnlessDisabled) {
    Step();
    const float first = EngineUtil::realtimeSinceStartup();
    clock().Advance(100ms);
    EXPECT_EQ(EngineUtil::realtimeSinceStartup(), first);
    EngineUtil::EnableRealtimeSinceStartup = false;
    EXPECT_GT(EngineUtil::realtimeSinceStartup(), first);
    EngineUtil::EnableRealtimeSinceStartup = true;
    Step(0ms);
    EXPECT_GT(EngineUtil::realtimeSinceStartup(), first);
}

TEST(Switches, MatrixEqualIsExact) {
    rt::Matrix4x4 a, b;
    EXPECT_TRUE(EngineUtil::MatrixEqual(a, b));
    b[15] = 1.0000001f;
    EXPECT_FALSE(EngineUtil::MatrixEqual(a, b));
}

TEST(Switches, TestBuildCanFlipThemAndStoreOpensThePackagePage) {
    static_assert(BuildConfig::kSwitchesMutable, "tests build with the test configuration");
    GlobalTools::bIsDebugMode = false;
    EXPECT_FALSE(GlobalTools::bIsDebugMode);
    GlobalTools::OpenAppStore();
    ASSERT_EQ(rt::Engine::Get().application().openedUrls().size(), 1u);
    EXPECT_EQ(rt::Engine::Get().application().openedUrls()[0],
              "market://details?id=com.lumenfold.tessel.gp");
}

}  // namespace
