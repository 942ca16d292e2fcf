// BiManager against a loopback HTTPS analytics endpoint: five uploads per
// frame, one retry 5 s after a failed answer on the manual clock, the
// network-error message, nothing uploaded off mobile devices, the upload
// body as an independent decoder reads it, and the installation identity
// across a UTC midnight.
#include "framework/report/BiManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "framework/core/MessageDispatcher.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/net/WebRequestManager.h"
#include "framework/platform/EndpointOverrides.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/SystemInfoManager.h"
#include "framework/platform/UtcDateTime.h"
#include "runtime/DeviceInfo.h"
#include "runtime/Reachability.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/AnalyticsSink.h"
#include "tests/support/HostFacts.h"
#include "tests/support/StepUntil.h"

namespace {

using namespace std::chrono_literals;
using namespace Engine::Framework;
using vesk::test::StepUntil;

constexpr std::int64_t kDay = UtcDateTime::kMillisPerDay;

class BiManagerThreaded : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        clock().SetUtcMillis(*UtcDateTime::Parse("2024-03-09T10:00:00"));
        rt::Reachability::Force(rt::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    void TearDown() override {
        // Lets answers still on their way arrive before the process ends.
        EXPECT_TRUE(StepUntil(NothingInFlight));
        if (m_errorListener) {
            MessageDispatcher::Instance().UnRegisterMsgCallback(kNetworkErrorMsg, m_errorListener);
        }
        rt::Reachability::Force(std::nullopt);
        EngineFixture::TearDown();
    }
    // The services BiManager reads, as the application controller starts them.
    BiManager& Start(rt::DeviceProfile profile = rt::DeviceProfile::AndroidSim) {
        rt::DeviceInfo::Settings().profile = profile;
        GameVersionManager::Instance().Init();
        PlatformManager::Instance().Init();
        SystemInfoManager::Instance().Init();
        if (!m_sink) {
            m_sink = std::make_unique<vesk::test::AnalyticsSink>(m_root.path() / "certs");
        }
        EndpointOverrides::analyticsUrl = m_sink->AnalyticsUrl();
        BiManager::Instance().Init();
        return BiManager::Instance();
    }
    // Every upload has been answered and its callback has run.
    static bool NothingInFlight() {
        const auto& requests = Net::WebRequestManager::Instance();
        return requests.QueuedCount() == 0 && requests.InFlightCount() == 0;
    }
    // One frame as the application controller runs it.
    void Frame(std::chrono::microseconds dt = 0us) {
        BiManager::Instance().Update();
        Step(dt);
    }
    // The dispatcher is process-wide and outlives the fixture: TearDown takes
    // the callback (which captures the fixture) away again.
    void ListenForNetworkErrors() {
        m_errorListener = DelegateReceiveMsg([this](int, const ObjectRef&, const ObjectRef& text) {
            const std::string* value = text.As<const std::string>();
            m_errors.push_back(value ? *value : "(none)");
        });
        MessageDispatcher::Instance().RegisterMsgCallback(kNetworkErrorMsg, m_errorListener);
    }
    static constexpr int kNetworkErrorMsg =
        static_cast<int>(EDispatcherEngineMsg::DMsg_Engine_Bi_Network_Error);
    DelegateReceiveMsg m_errorListener;
    // Decodes a body with Python's own Base64, zlib and JSON modules.
    std::string PythonDecode(const std::string& body, const std::string& expression) {
        const auto file = m_root.Write("body.txt", body);
        return vesk::test::CommandOutput(
            "python3 -c 'import sys,base64,zlib,json; "
            "d=json.loads(zlib.decompress(base64.b64decode(open(sys.argv[1]).read(),"
            "validate=True)).decode(\"utf-8\")); print(" +
            expression + ")' " + file.string());
    }

    std::unique_ptr<vesk::test::AnalyticsSink> m_sink;
    std::vector<std::string> m_errors;
};

TEST_F(BiManagerThreaded, FirstLaunchCreatesTheIdentityAndSendsTheInstallEventOnce) {
    BiManager& bi = Start();
    EXPECT_TRUE(bi.IsFirstInstall);
    const std::string installId = PlayerPrefsTool::GetString(BiManager::BI_APP_INSTALLID_KEY);
    ASSERT_EQ(installId.size(), 8u);
    EXPECT_GE(std::stoi(installId), 10000000);
    EXPECT_LE(std::stoi(installId), 99999998);
    EXPECT_EQ(PlayerPrefsTool::GetString(BiManager::BI_APP_FIRST_LOGIN_ON_THE_FIRST_DAY_KEY),
              "2024-03-09T10:00:00.0000000Z");
    EXPECT_EQ(bi.DataBase().AppInstallId, installId);
    const std::string activateId = bi.DataBase().AppActivateId;
    bi.SendAppInstallMsg();
    EXPECT_EQ(bi.QueuedCount(), 1u);

    bi.Init();  // the next launch
    EXPECT_FALSE(bi.IsFirstInstall);
    EXPECT_EQ(bi.DataBase().AppInstallId, installId);
    EXPECT_NE(bi.DataBase().AppActivateId, activateId);
    bi.SendAppInstallMsg();
    EXPECT_EQ(bi.QueuedCount(), 1u);
}

TEST_F(BiManagerThreaded, SecondDayKeyIsWrittenOnlyOnTheNextUtcCalendarDay) {
    const std::int64_t lateEvening = *UtcDateTime::Parse("2024-03-09T23:59:59.900");
    const struct {
        const char* name;
        std::int64_t nextLaunch;
        bool written;
    } cases[] = {
        {"same day", lateEvening + 50, false},
        {"just after midnight", lateEvening + 200, true},
        {"end of next day", *UtcDateTime::Parse("2024-03-10T23:59:59.999"), true},
        {"two days later", *UtcDateTime::Parse("2024-03-11T00:00:00"), false},
    };
    for (const auto& c : cases) {
        PlayerPrefsTool::DeleteAll();
        clock().SetUtcMillis(lateEvening);
        BiManager& bi = Start();
        ASSERT_TRUE(bi.IsFirstInstall);
        clock().SetUtcMillis(c.nextLaunch);
        bi.Init();
        const std::string second =
            PlayerPrefsTool::GetString(BiManager::BI_APP_FIRST_LOGIN_ON_THE_SECOND_DAY_KEY);
        EXPECT_EQ(second, c.written ? UtcDateTime::FormatRoundTrip(c.nextLaunch) : "") << c.name;
        if (c.written) {
            clock().SetUtcMillis(c.nextLaunch + 3'600'000);
            bi.Init();  // a later launch never rewrites it
            EXPECT_EQ(
                PlayerPrefsTool::GetString(BiManager::BI_APP_FIRST_LOGIN_ON_THE_SECOND_DAY_KEY),
                second);
        }
    }
}

TEST_F(BiManagerThreaded, AnUnreadableFirstDayTimeCountsAsAbsent) {
    PlayerPrefsTool::SetString(BiManager::BI_APP_INSTALLID_KEY, "12345678");
    PlayerPrefsTool::SetString(BiManager::BI_APP_FIRST_LOGIN_ON_THE_FIRST_DAY_KEY, "yesterday-ish");
    BiManager& bi = Start();
    EXPECT_FALSE(bi.IsFirstInstall);
    EXPECT_EQ(PlayerPrefsTool::GetString(BiManager::BI_APP_FIRST_LOGIN_ON_THE_SECOND_DAY_KEY), "");
    EXPECT_EQ(bi.DataBase().AppInstallId, "12345678");
}

TEST_F(BiManagerThreaded, UploadBodyIsAnArrayWithOneRecordAsPythonReadsIt) {
    rt::DeviceInfo::Settings().androidId = "a1b2c3d4e5f60718";
    BiManager& bi = Start();
    bi.SendAppStartMsg();
    Frame();
    ASSERT_TRUE(StepUntil([&] { return m_sink->Count() == 1; }));
    const vesk::test::ReceivedRequest upload = m_sink->Received().at(0);
    EXPECT_EQ(upload.path, "/dt/api/event/log");
    EXPECT_EQ(upload.contentType, "application/gzip");
    EXPECT_EQ(PythonDecode(upload.body, "type(d).__name__, len(d)"), "list 1");
    EXPECT_EQ(
        PythonDecode(upload.body, "\",\".join(d[0].keys())"),
        "_app_id,_package_name,_app_channel_id,_app_version,_app_game_version,_app_res_version,"
        "_app_install_id,_app_activate_id,_device_id,_ad_id,_androidid,_idfv,_os_type,_os_version,"
        "_os_timezone_offset,_os_timestamp,_device_network_type,_app_lang,_event_name,_sub_event_"
        "name,"
        "_app_user_id,properties");
    EXPECT_EQ(
        PythonDecode(upload.body, "\",\".join(d[0][\"properties\"].keys())"),
        "_device_brand,_device_model,_device_screen_h,_device_screen_w,_device_ram,_device_lang,"
        "_device_category");
    EXPECT_EQ(
        PythonDecode(upload.body,
                     "d[0][\"_event_name\"], d[0][\"_idfv\"], d[0][\"_sub_event_name\"], "
                     "d[0][\"_androidid\"], "
                     "d[0][\"_package_name\"], d[0][\"_app_channel_id\"], d[0][\"_os_type\"]"),
        "m_app_start None None a1b2c3d4e5f60718 com.lumenfold.tessel.gp gp android");
    EXPECT_EQ(PythonDecode(upload.body, "d[0][\"_os_timestamp\"], d[0][\"_app_version\"]"),
              std::to_string(*UtcDateTime::Parse("2024-03-09T10:00:00")) + " " +
                  engine().application().version);
    EXPECT_EQ(
        PythonDecode(
            upload.body,
            "d[0][\"properties\"][\"_device_ram\"], d[0][\"properties\"][\"_device_category\"]"),
        std::to_string(vesk::test::MemInfoKb("MemTotal") / 1024) + " phone");
}

TEST_F(BiManagerThreaded, TwelveEventsGoOutFiveFiveAndTwo) {
    BiManager& bi = Start();
    for (int i = 0; i < 12; ++i) {
        bi.SendHotUpdateMsg("1.0." + std::to_string(i),
                            static_cast<int>(EBiHotUpdateType::HotUpdate));
    }
    EXPECT_EQ(bi.QueuedCount(), 12u);
    Frame();
    EXPECT_EQ(bi.QueuedCount(), 7u);
    Frame();
    EXPECT_EQ(bi.QueuedCount(), 2u);
    Frame();
    EXPECT_EQ(bi.QueuedCount(), 0u);
    ASSERT_TRUE(StepUntil([&] { return m_sink->Count() == 12; }));
    // Uploads started in one frame run at once, so they may arrive in any order.
    std::set<std::string> properties;
    for (const auto& upload : m_sink->Received()) {
        properties.insert(PythonDecode(upload.body, "d[0][\"properties\"]"));
    }
    EXPECT_EQ(properties.size(), 12u);
    EXPECT_EQ(properties.count("{'_hot_res_version': '1.0.11', '_hot_type': '3'}"), 1u);
}

TEST_F(BiManagerThreaded, AFailedStartEventIsRetriedOnceAfterFiveSeconds) {
    ListenForNetworkErrors();
    BiManager& bi = Start();
    m_sink->SetStatus(500);
    bi.SendAppStartMsg();
    Frame();
    ASSERT_TRUE(StepUntil([&] { return bi.WaitingRetryCount() == 1; }));
    EXPECT_EQ(m_errors, std::vector<std::string>{"network error."});
    clock().Advance(4999ms);
    Frame();
    EXPECT_EQ(bi.QueuedCount(), 0u);
    EXPECT_EQ(bi.WaitingRetryCount(), 1u);
    clock().Advance(1ms);
    Frame();  // 5 s after the failed answer: queued again
    EXPECT_EQ(bi.WaitingRetryCount(), 0u);
    EXPECT_EQ(bi.QueuedCount(), 1u);
    Frame();
    ASSERT_TRUE(StepUntil([&] { return m_sink->Count() == 2; }));
    for (int i = 0; i < 5; ++i) {
        Frame(10s);
    }
    ASSERT_TRUE(StepUntil(NothingInFlight));  // any late answer has arrived by now
    EXPECT_EQ(m_sink->Count(), 2u);           // no third attempt
    EXPECT_EQ(m_errors.size(), 1u);           // the second failure shows nothing
    EXPECT_EQ(bi.WaitingRetryCount(), 0u);
}

TEST_F(BiManagerThreaded, SilentAndPlainEventsShowNoNetworkError) {
    ListenForNetworkErrors();
    BiManager& bi = Start();
    m_sink->SetStatus(503);
    auto silent = BiCommonData<BiHotUpdateProperties>::GetPooled();
    silent->CopyFrom(bi.DataBase(), 0);
    silent->SetEventName("m_hot_update");
    silent->NeedSilenceReconnect();
    bi.AddBiWebRequest(std::move(silent));
    bi.SendAppTechFunnelMsg("1", "loading");  // not set to reconnect
    Frame();
    ASSERT_TRUE(StepUntil([&] { return m_sink->Count() == 2 && bi.WaitingRetryCount() == 1; }));
    ASSERT_TRUE(StepUntil(NothingInFlight));
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(bi.WaitingRetryCount(), 1u);  // the silent one still gets its retry
}

TEST_F(BiManagerThreaded, NothingIsUploadedOnTheDesktopProfile) {
    BiManager& bi = Start(rt::DeviceProfile::Desktop);
    EXPECT_EQ(bi.DataBase().OsType, "Linux");
    EXPECT_FALSE(bi.DataBase().PackageName.has_value());
    bi.SendAppInstallMsg();
    bi.SendAppStartMsg();
    Frame();
    EXPECT_EQ(bi.QueuedCount(), 0u);
    ASSERT_TRUE(StepUntil(NothingInFlight));
    EXPECT_EQ(m_sink->Count(), 0u);
}

TEST_F(BiManagerThreaded, WithoutReachabilityEventsAreDropped) {
    BiManager& bi = Start();
    rt::Reachability::Force(rt::NetworkReachability::NotReachable);
    bi.SendAppStartMsg();
    EXPECT_EQ(bi.QueuedCount(), 0u);
}

TEST_F(BiManagerThreaded, FunnelStepsAreSentOnceWithTheirDuration) {
    BiManager& bi = Start();
    bi.SendAppStartMsg();
    clock().Advance(2500ms);
    bi.SendAppTechFunnelMsg("1400", "AppLoading");
    bi.SendAppTechFunnelMsg("1400", "AppLoading");
    bi.SendAppTechFunnelMsg("", "nothing");
    EXPECT_EQ(bi.QueuedCount(), 2u);
    EXPECT_FALSE(bi.IsNeedSendTechFunnelState("1400"));
    EXPECT_TRUE(PlayerPrefsTool::GetBool("AppTechFunnel1400"));
    Frame();
    ASSERT_TRUE(StepUntil([&] { return m_sink->Count() == 2; }));
    std::string funnel;
    for (const auto& upload : m_sink->Received()) {
        const std::string name = PythonDecode(upload.body, "d[0][\"_event_name\"]");
        if (name == "m_tech_funnel") {
            funnel = PythonDecode(upload.body, "d[0][\"properties\"]");
        }
    }
    EXPECT_EQ(funnel,
              "{'_event_id': '1400', '_event_name': 'AppLoading', '_event_duration': '2500'}");
}

}  // namespace
