#include "framework/platform/SystemInfoManager.h"

#include <gtest/gtest.h>

#include "framework/data/PlayerPrefsTool.h"
#include "framework/platform/DeviceIdentity.h"
#include "framework/platform/GlobalTools.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/QualityManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/QualitySettings.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/HostFacts.h"

namespace {

using Engine::Framework::DeviceIdentity;
using Engine::Framework::GlobalTools;
using Engine::Framework::LogUtils;
using Engine::Framework::PlatformManager;
using Engine::Framework::SystemInfoManager;
using vesk::test::CommandOutput;

class SystemInfoManagerTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GlobalTools::bIsOpenDebugLog = true;
        LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    }
    static rt::DeviceSettings& settings() { return rt::DeviceInfo::Settings(); }
    SystemInfoManager& Start(rt::DeviceProfile profile) {
        settings().profile = profile;
        PlatformManager::Instance().Init();
        SystemInfoManager::Instance().Init();
        return SystemInfoManager::Instance();
    }
    // The digest a shell computes for the device id.
    static std::string ShellDeviceId(const std::string& source) {
        return CommandOutput("printf '%s\\n%s' '" + source +
                             "' com.lumenfold.tessel.gp | sha256sum | cut -c1-32");
    }
    bool LogShows(const std::string& secret) const { return m_console.Contains(secret); }
};

TEST_F(SystemInfoManagerTest, DesktopSnapshotMatchesTheMachine) {
    SystemInfoManager& info = Start(rt::DeviceProfile::Desktop);
    EXPECT_EQ(info.SystemMemorySize(), vesk::test::MemInfoKb("MemTotal") / 1024);
    EXPECT_EQ(info.ProcessorCount(), vesk::test::OnlineProcessors());
    EXPECT_NE(info.OperatingSystem().find(CommandOutput("uname -r")), std::string::npos);
    EXPECT_EQ(info.OperatingSystemFamily(), rt::OperatingSystemFamily::Linux);
    EXPECT_EQ(info.DeviceType(), "Desktop");
    EXPECT_EQ(info.DeviceName(), CommandOutput("hostname"));
    EXPECT_EQ(info.LogicWidth(), 1080.0f);
    EXPECT_EQ(info.LogicHeight(), 2340.0f);
    EXPECT_EQ(info.AppVersionName(), engine().application().version);
    EXPECT_EQ(info.PlatformToServer(), "google");
    EXPECT_EQ(info.BundleVersionCode(), 0);
    EXPECT_FALSE(info.IsMobile());
    EXPECT_FALSE(info.IsDevelopmentEditor());
    EXPECT_TRUE(info.IsPlatformByType(Engine::Framework::ERuntimePlatform::LinuxPlayer));
    EXPECT_FALSE(info.IsPlatformByType(Engine::Framework::ERuntimePlatform::PS4));  // no pairing
    EXPECT_EQ(info.GetDeviceCategory(), "PC");  // whatever the screen's shape
    EXPECT_TRUE(info.IsPhone());
    EXPECT_EQ(info.GetAdId(), "DevelopmentEditor");
    EXPECT_EQ(info.GetCurrentPlatform(), rt::RuntimePlatform::LinuxPlayer);
    EXPECT_TRUE(m_console.Contains("Current Platform: LinuxPlayer"));
}

TEST_F(SystemInfoManagerTest, DesktopDeviceIdIsAHashOfMachineAndApplication) {
    SystemInfoManager& info = Start(rt::DeviceProfile::Desktop);
    const std::string machineId = rt::DeviceInfo::MachineId();
    ASSERT_FALSE(machineId.empty()) << "this test needs /etc/machine-id";
    EXPECT_EQ(info.GetDeviceId(), ShellDeviceId(machineId));
    EXPECT_EQ(info.GetAppUserId(), info.GetDeviceId());
    EXPECT_FALSE(LogShows(machineId));
    EXPECT_FALSE(LogShows(info.GetDeviceId()));
    EXPECT_TRUE(m_console.Contains("DeviceUniqueIdentifier: " +
                                   DeviceIdentity::Fingerprint(info.GetDeviceId())));
}

TEST_F(SystemInfoManagerTest, MissingMachineIdFallsBackToAStoredRandomId) {
    std::string stored;
    int saves = 0;
    SystemInfoManager::SetFallbackIdStore({[&] { return stored; },
                                           [&](const std::string& id) {
                                               stored = id;
                                               ++saves;
                                           }});
    settings().machineIdFile = (m_root.path() / "no-machine-id").string();
    SystemInfoManager& info = Start(rt::DeviceProfile::Desktop);
    ASSERT_EQ(saves, 1);
    EXPECT_EQ(stored.size(), 32u);
    const std::string first = info.GetDeviceId();
    EXPECT_EQ(first, ShellDeviceId(stored));
    info.Init();  // a later run finds the stored id
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(info.GetDeviceId(), first);
}

TEST_F(SystemInfoManagerTest, FallbackIdIsKeptInThePreferences) {
    settings().machineIdFile = (m_root.path() / "no-machine-id").string();
    SystemInfoManager& info = Start(rt::DeviceProfile::Desktop);
    const std::string stored =
        Engine::Framework::PlayerPrefsTool::GetString(SystemInfoManager::kFallbackMachineIdKey);
    ASSERT_EQ(stored.size(), 32u);
    EXPECT_EQ(info.GetDeviceId(), ShellDeviceId(stored));
    EXPECT_FALSE(LogShows(stored));
}

TEST_F(SystemInfoManagerTest, AndroidSimulationReportsThePhone) {
    settings().screenWidth = 1080;
    settings().screenHeight = 2400;
    settings().androidId = "a1b2c3d4e5f60718";
    settings().advertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    settings().deviceModel = "Pixel Sim";
    settings().versionCode = 12;
    SystemInfoManager& info = Start(rt::DeviceProfile::AndroidSim);
    EXPECT_TRUE(info.IsAndroid());
    EXPECT_TRUE(info.IsMobile());
    EXPECT_FALSE(info.IsIOS());
    EXPECT_EQ(info.GetDeviceCategory(), "phone");
    EXPECT_EQ(info.DeviceType(), "Handheld");
    EXPECT_EQ(info.DeviceModel(), "Pixel Sim");
    EXPECT_EQ(info.GetDeviceModel(), "Pixel Sim");
    EXPECT_EQ(info.OperatingSystemFamily(), rt::OperatingSystemFamily::Other);
    EXPECT_EQ(info.GetAppUserId(), "a1b2c3d4e5f60718");
    EXPECT_EQ(info.GetDeviceId(), ShellDeviceId("a1b2c3d4e5f60718"));
    EXPECT_EQ(info.GetAdId(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_EQ(info.BundleVersionCode(), 12);
    EXPECT_EQ(info.PlatformToServer(), "google");
    EXPECT_EQ(info.GetCurrentPlatform(), rt::RuntimePlatform::Android);
    // The memory and processors are still the machine's own.
    EXPECT_EQ(info.ProcessorCount(), vesk::test::OnlineProcessors());
    EXPECT_TRUE(m_console.Contains("Current Platform: Android"));
    for (const std::string& secret : {info.GetAppUserId(), info.GetAdId(), info.GetDeviceId()}) {
        EXPECT_FALSE(LogShows(secret)) << secret;
    }
    EXPECT_TRUE(
        m_console.Contains("AndroidId: " + DeviceIdentity::Fingerprint("a1b2c3d4e5f60718")));
}

TEST_F(SystemInfoManagerTest, DeviceCategoryFollowsTheAspectOnPhones) {
    const struct {
        rt::DeviceProfile profile;
        int width, height;
        const char* category;
    } cases[] = {
        {rt::DeviceProfile::AndroidSim, 1080, 2400, "phone"},
        {rt::DeviceProfile::AndroidSim, 1536, 2048, "pad"},
        {rt::DeviceProfile::AndroidSim, 1000, 1500, "pad"},  // exactly 1.5 is not above it
    };
    for (const auto& c : cases) {
        settings().screenWidth = c.width;
        settings().screenHeight = c.height;
        EXPECT_EQ(Start(c.profile).GetDeviceCategory(), c.category) << c.width << "x" << c.height;
    }
}

TEST_F(SystemInfoManagerTest, SafeAreaGivesCornersNotchAndBottom) {
    settings().screenWidth = 1080;
    settings().screenHeight = 2340;
    settings().safeArea = rt::Rect{0.0f, 80.0f, 1080.0f, 2120.0f};
    SystemInfoManager& info = Start(rt::DeviceProfile::AndroidSim);
    EXPECT_EQ(info.ScreenMinY(), 80.0f);
    EXPECT_EQ(info.ScreenMaxX(), 1080.0f);
    EXPECT_EQ(info.ScreenMaxY(), 2200.0f);
    EXPECT_EQ(info.GetNotchHeight(), 220.0f);
    EXPECT_EQ(info.GetBottomSafeAreaHeight(), 80.0f);
    EXPECT_EQ(info.CurrResolutionHeight(), 2340);
    EXPECT_TRUE(m_console.Contains("ScreenMaxY: 2200"));
    EXPECT_TRUE(m_console.Contains("iOSIDFA: "));
}

TEST_F(SystemInfoManagerTest, QualityLevelStartsAtTheMachinesLevel) {
    auto& quality = Engine::Framework::QualityManager::Instance();
    EXPECT_EQ(quality.GetQualityLevel(), 3);
    quality.Init();
    const int memoryMB = static_cast<int>(vesk::test::MemInfoKb("MemTotal") / 1024);
    const int expected =
        rt::QualitySettings::InitialLevelFor(memoryMB, vesk::test::OnlineProcessors());
    EXPECT_EQ(quality.GetQualityLevel(), expected);

    std::vector<int> events;
    quality.EventQualityChanged = [&](int level) { events.push_back(level); };
    quality.SetQualityLevel(expected);
    EXPECT_TRUE(events.empty());
    const int other = expected == 0 ? 1 : 0;
    quality.SetQualityLevel(other);
    EXPECT_EQ(events, std::vector<int>{other});
    EXPECT_EQ(quality.GetEngineQualityLevel(), other);
    quality.SetEngineQualityLevel(2);
    EXPECT_EQ(quality.GetQualityLevel(), other);  // the engine only, no event
    EXPECT_EQ(events.size(), 1u);
}

TEST(DeviceIdentity, MaskReplacesRegisteredIdentifiersWithFingerprints) {
    DeviceIdentity::Register("a1b2c3d4e5f60718");
    DeviceIdentity::Register("abc");  // too short to mask
    const std::string masked = DeviceIdentity::Mask(
        R"({"androidid":"a1b2c3d4e5f60718","x":"abc","y":"a1b2c3d4e5f60718"})");
    const std::string tag = DeviceIdentity::Fingerprint("a1b2c3d4e5f60718");
    EXPECT_EQ(masked, R"({"androidid":")" + tag + R"(","x":"abc","y":")" + tag + R"("})");
    EXPECT_EQ(tag.size(), 9u);
    EXPECT_EQ(DeviceIdentity::Fingerprint(""), "");
}

}  // namespace
