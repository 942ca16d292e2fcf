#include "framework/platform/PlatformManager.h"

#include <gtest/gtest.h>

#include "framework/platform/AppServicesSdk.h"
#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/AndroidBridge.h"
#include "runtime/DeviceInfo.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::GlobalTools;
using Engine::Framework::LogUtils;
using Engine::Framework::PlatformManager;

class PlatformManagerTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GlobalTools::bIsOpenDebugLog = true;
        LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    }
    void TearDown() override {
        rt::Reachability::Force(std::nullopt);
        EngineFixture::TearDown();
    }
    static rt::DeviceSettings& settings() { return rt::DeviceInfo::Settings(); }
    PlatformManager& StartAndroid() {
        settings().profile = rt::DeviceProfile::AndroidSim;
        PlatformManager::Instance().Init();
        return PlatformManager::Instance();
    }
    const std::vector<std::string>& opened() { return engine().application().openedUrls(); }
};

TEST_F(PlatformManagerTest, DesktopTakesEveryFallbackWithoutABridge) {
    PlatformManager& platform = PlatformManager::Instance();
    platform.Init();
    EXPECT_FALSE(platform.HasAndroidBridge());
    EXPECT_EQ(Engine::Framework::AndroidFunctionLinker::Instance(), nullptr);
    EXPECT_EQ(platform.GetAvailableMemory(), 301);
    platform.Vibrate();
    EXPECT_TRUE(rt::android::AndroidBridge::Vibrations().empty());
    platform.GoToMarketReview();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(platform.GetAndroidId(), "");
    EXPECT_EQ(platform.GetAndroidAdvertiserId(), "");
    EXPECT_EQ(platform.GetAndroidVersionCode(), 0);
    EXPECT_EQ(platform.GetIDFA(), "");
    EXPECT_EQ(platform.GetIDFV(), "");
}

TEST_F(PlatformManagerTest, DesktopNetworkStatusMapsReachabilityOntoTheCodes) {
    PlatformManager& platform = PlatformManager::Instance();
    platform.Init();
    const struct {
        rt::NetworkReachability reachability;
        int status;
        const char* text;
    } cases[] = {
        {rt::NetworkReachability::ReachableViaLocalAreaNetwork, 1, "Wifi"},
        {rt::NetworkReachability::ReachableViaCarrierDataNetwork, 0, "Unknown"},
        {rt::NetworkReachability::NotReachable, 0, "Unknown"},
    };
    for (const auto& c : cases) {
        rt::Reachability::Force(c.reachability);
        EXPECT_EQ(platform.GetNetworkStatus(), c.status);
        EXPECT_EQ(platform.GetNetworkStatusInfo(), c.text);
    }
    EXPECT_EQ(PlatformManager::NetworkStatusText(6), "Unknown");
    EXPECT_EQ(PlatformManager::NetworkStatusText(-1), "Unknown");
}

TEST_F(PlatformManagerTest, AndroidBridgeIsAPersistentSceneObject) {
    PlatformManager& platform = StartAndroid();
    ASSERT_TRUE(platform.HasAndroidBridge());
    auto* linker = Engine::Framework::AndroidFunctionLinker::Instance();
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(linker->gameObject().name(), "AndroidFunctionLinker");
    EXPECT_TRUE(linker->gameObject().IsPersistent());
    platform.Init();  // a second Init keeps the one bridge
    EXPECT_EQ(Engine::Framework::AndroidFunctionLinker::Instance(), linker);
}

TEST_F(PlatformManagerTest, AndroidNetworkStatusClassifiesCapabilities) {
    PlatformManager& platform = StartAndroid();
    const struct {
        rt::SimNetworkTransport transport;
        bool internet;
        std::vector<int> cellular;
        int status;
        const char* text;
    } cases[] = {
        {rt::SimNetworkTransport::Wifi, true, {}, 1, "Wifi"},
        {rt::SimNetworkTransport::Wifi, false, {}, 0, "Unknown"},
        {rt::SimNetworkTransport::Cellular, false, {5}, 0, "Unknown"},
        {rt::SimNetworkTransport::Cellular, true, {}, 0, "Unknown"},
        {rt::SimNetworkTransport::Cellular, true, {4}, 2, "2G"},
        {rt::SimNetworkTransport::Cellular, true, {3}, 3, "3G"},
        {rt::SimNetworkTransport::Cellular, true, {4, 3}, 3, "3G"},
        {rt::SimNetworkTransport::Cellular, true, {3, 5}, 4, "4G"},
        {rt::SimNetworkTransport::Cellular, true, {5, 20}, 5, "5G"},
        {rt::SimNetworkTransport::None, true, {}, 0, "Unknown"},
    };
    for (const auto& c : cases) {
        settings().networkTransport = c.transport;
        settings().networkHasInternet = c.internet;
        settings().cellularCapabilities = c.cellular;
        EXPECT_EQ(platform.GetNetworkStatus(), c.status) << c.text;
        EXPECT_EQ(platform.GetNetworkStatusInfo(), c.text);
    }
    // By default the sim network follows the engine's reachability.
    settings().networkTransport = rt::SimNetworkTransport::FromReachability;
    settings().networkHasInternet = true;
    settings().cellularCapabilities = {5};
    rt::Reachability::Force(rt::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(platform.GetNetworkStatusInfo(), "Wifi");
    rt::Reachability::Force(rt::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(platform.GetNetworkStatusInfo(), "4G");
    rt::Reachability::Force(rt::NetworkReachability::NotReachable);
    EXPECT_EQ(platform.GetNetworkStatus(), 0);
}

TEST_F(PlatformManagerTest, AndroidAnswersFromTheDeviceSettings) {
    settings().availableMemoryBytes =
        (std::int64_t{3} << 30) + (std::int64_t{1} << 19);  // 3 GiB + 0.5 MiB
    settings().androidId = "a1b2c3d4e5f60718";
    settings().advertisingId = "ad-id-1234";
    settings().versionCode = 57;
    PlatformManager& platform = StartAndroid();
    EXPECT_EQ(platform.GetAvailableMemory(), 3072);
    EXPECT_EQ(platform.GetAndroidId(), "a1b2c3d4e5f60718");
    EXPECT_EQ(platform.GetAndroidAdvertiserId(), "ad-id-1234");
    EXPECT_EQ(platform.GetAndroidVersionCode(), 57);
    platform.Vibrate();
    platform.Vibrate();
    EXPECT_EQ(rt::android::AndroidBridge::Vibrations(), (std::vector<std::int64_t>{5, 5}));
    EXPECT_EQ(platform.GetIDFA(), "");
    EXPECT_EQ(platform.GetPtWidth(), 0);

    settings().advertisingIdFails = true;
    EXPECT_EQ(platform.GetAndroidAdvertiserId(), "");
}

TEST_F(PlatformManagerTest, AndroidMemoryFollowsTheMachineUnlessSet) {
    PlatformManager& platform = StartAndroid();
    const std::int64_t expected = rt::DeviceInfo::AvailableMemoryBytes() >> 20;
    EXPECT_NEAR(static_cast<double>(platform.GetAvailableMemory()), static_cast<double>(expected),
                64.0);
}

TEST_F(PlatformManagerTest, StorePageFallsBackToTheWebPage) {
    PlatformManager& platform = StartAndroid();
    platform.GoToMarketReview();
    settings().marketAppInstalled = false;
    platform.GoToMarketReview();
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_EQ(opened()[0], "market://details?id=com.lumenfold.tessel.gp");
    EXPECT_EQ(opened()[1], "https://play.google.com/store/apps/details?id=com.lumenfold.tessel.gp");
}

TEST_F(PlatformManagerTest, WithoutAnActivityIdentifiersAreEmptyAndMemoryLogged) {
    settings().hasActivity = false;
    PlatformManager& platform = StartAndroid();
    EXPECT_TRUE(m_console.Contains("mainActivity init error"));
    EXPECT_EQ(platform.GetAndroidId(), "");
    EXPECT_EQ(platform.GetAndroidAdvertiserId(), "");
    EXPECT_EQ(platform.GetAndroidVersionCode(), 0);
    EXPECT_EQ(platform.GetNetworkStatus(), 0);
    EXPECT_EQ(platform.GetAvailableMemory(), 0);
    EXPECT_TRUE(m_console.Contains("Error accessing memory info: "));
    platform.Vibrate();
    EXPECT_TRUE(rt::android::AndroidBridge::Vibrations().empty());
    platform.GoToMarketReview();
    EXPECT_TRUE(opened().empty());
}

TEST_F(PlatformManagerTest, AppServicesCheckCompletesInALaterFrame) {
    using Engine::Framework::AppServicesSdk;
    PlatformManager::Instance().Init();
    EXPECT_FALSE(AppServicesSdk::ReportUncaughtExceptionsAsFatal());
    Step();
    EXPECT_TRUE(AppServicesSdk::ReportUncaughtExceptionsAsFatal());
    EXPECT_TRUE(m_console.Contains("app services dependencies are available"));
}

TEST_F(PlatformManagerTest, AppServicesFailureIsOnlyLogged) {
    using Engine::Framework::AppServicesSdk;
    using Engine::Framework::DependencyStatus;
    AppServicesSdk::HostStatus = DependencyStatus::UnavailableMissing;
    PlatformManager::Instance().Init();
    Step(std::chrono::microseconds(16'667), 2);
    EXPECT_FALSE(AppServicesSdk::ReportUncaughtExceptionsAsFatal());
    EXPECT_TRUE(m_console.Contains("UnavailableMissing"));
}

}  // namespace
