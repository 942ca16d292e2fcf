// EventReportManager driven as the game code drives it, against a loopback
// HTTPS game server: the start-of-run events, table-driven retries and
// caching on the manual clock, the replay at the next Init (also across a
// restart of the process), and the event record on the wire.
#include "framework/report/EventReportManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

#include "base/HttpSettings.h"
#include "framework/data/PathTools.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/net/WebRequestManager.h"
#include "framework/platform/GlobalTools.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/SystemInfoManager.h"
#include "framework/report/ServerEnvelopeCodec.h"
#include "framework/report/ServerNetManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/DeviceInfo.h"
#include "runtime/Reachability.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/AnalyticsSink.h"
#include "tests/support/EventReportServices.h"
#include "tests/support/HostFacts.h"
#include "tests/support/Shell.h"
#include "tests/support/StepUntil.h"

namespace {

using namespace std::chrono_literals;
using namespace Engine::Framework;
using Json = nlohmann::ordered_json;
using vesk::test::StepUntil;

constexpr const char* kTable = R"([
  {"Id":1000,"CacheTime":0,"IsRetry":0,"IsReportCommonEvent":1},
  {"Id":1001,"CacheTime":0,"IsRetry":0,"IsReportCommonEvent":1},
  {"Id":1003,"CacheTime":0,"IsRetry":0,"IsReportCommonEvent":0},
  {"Id":1011,"CacheTime":0,"IsRetry":0,"IsReportCommonEvent":0},
  {"Id":1012,"CacheTime":2,"IsRetry":0,"IsReportCommonEvent":0},
  {"Id":1014,"CacheTime":3,"IsRetry":1,"IsReportCommonEvent":0}])";

std::string SuccessAnswer() {
    return ServerEnvelopeCodec::Encode(R"({"code":0,"message":"","bBuff":""})");
}

void WriteTable(const std::string& shippedFolder) {
    const std::filesystem::path dir = std::filesystem::path(shippedFolder) / "data";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "EventReport.json") << kTable;
}

class EventReportManagerThreaded : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GlobalTools::bIsOpenDebugLog = true;
        LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        clock().SetUtcMillis(*UtcDateTime::Parse("2024-03-09T23:30:00"));
        rt::Reachability::Force(rt::NetworkReachability::ReachableViaLocalAreaNetwork);
        WriteTable(m_shipped);
        m_sink = std::make_unique<vesk::test::AnalyticsSink>(m_root.path() / "certs");
        m_sink->SetGameServerAnswer(SuccessAnswer());
        vesk::test::StartEventReportServices(m_sink->GameServerBase());
    }
    void TearDown() override {
        rt::Reachability::Force(std::nullopt);
        EngineFixture::TearDown();
    }
    EventReportManager& Manager() { return EventReportManager::Instance(); }
    // The event records the game server received, in arrival order.
    std::vector<Json> Events() const {
        std::vector<Json> events;
        for (const auto& request : m_sink->Received()) {
            if (request.path != "/api/v1/event_log") {
                continue;
            }
            const auto decoded = ServerEnvelopeCodec::DecodeJson(request.body);
            const Json envelope = Json::parse(decoded.text);
            events.push_back(Json::parse(envelope.at("bBuff").get<std::string>()));
        }
        return events;
    }
    int CountOf(int eventId) const {
        int n = 0;
        for (const Json& event : Events()) {
            n += event.at("event_id") == eventId ? 1 : 0;
        }
        return n;
    }
    // "event_id/sub_event_id" in the order the client sent them (its debug log).
    std::vector<std::string> SentOrder() const {
        std::vector<std::string> order;
        for (const auto& line : m_console.Lines()) {
            if (line.text.rfind("ServerNetManager:SendRequest:", 0) != 0 ||
                line.text.find("/event_log ") == std::string::npos) {
                continue;
            }
            const Json envelope = Json::parse(line.text.substr(line.text.find(" {") + 1));
            const Json event = Json::parse(envelope.at("bBuff").get<std::string>());
            order.push_back(std::to_string(event.at("event_id").get<int>()) + "/" +
                            std::to_string(event.at("sub_event_id").get<int>()));
        }
        return order;
    }
    void SettleAll() {
        ASSERT_TRUE(StepUntil([&] {
            vesk::test::EventReportFrame();
            return Net::ServerNetManager::Instance().QueuedCount() == 0 &&
                   m_sink->Count() == m_expectedRequests;
        }));
    }

    std::unique_ptr<vesk::test::AnalyticsSink> m_sink;
    std::size_t m_expectedRequests = 0;
};

TEST_F(EventReportManagerThreaded, FirstLaunchSendsInstallFunnelStartFunnelInOrder) {
    Manager().Init();
    EXPECT_TRUE(Manager().IsFunnelOpen());
    EXPECT_EQ(PlayerPrefsTool::GetInt(EventReportManager::EVENT_REPORT_APP_INSTALLID_KEY), 1);
    m_expectedRequests = 4;
    SettleAll();
    EXPECT_EQ(SentOrder(),
              (std::vector<std::string>{"1000/0", "1003/1100", "1001/0", "1003/1200"}));
    EXPECT_EQ(PlayerPrefsTool::GetInt("event_report_game_techfunnel_keyAppInstall"), 1100);
    // A step already sent in this run is not sent again.
    Manager().SendAppFunnelReport(EventReportFunnelSubNameType::AppStart);
    EXPECT_FALSE(Manager().IsNeedSendTechFunnelState(EventReportFunnelSubNameType::AppStart));
    EXPECT_TRUE(Manager().IsNeedSendTechFunnelState(EventReportFunnelSubNameType::Guide1Start));
    Manager().SendAppFunnelReport(EventReportFunnelSubNameType::Guide1Start);
    m_expectedRequests = 5;
    SettleAll();
    EXPECT_EQ(SentOrder().back(), "1003/1600");
    EXPECT_EQ(PlayerPrefsTool::GetInt("event_report_game_techfunnel_keyGuide1Start"), 1600);
}

TEST_F(EventReportManagerThreaded, ALaterLaunchSendsOnlyTheStartEvent) {
    PlayerPrefsTool::SetInt(EventReportManager::EVENT_REPORT_APP_INSTALLID_KEY, 1);
    Manager().Init();
    EXPECT_FALSE(Manager().IsFunnelOpen());
    Manager().SendAppFunnelReport(EventReportFunnelSubNameType::Guide1Start);
    m_expectedRequests = 1;
    SettleAll();
    EXPECT_EQ(SentOrder(), std::vector<std::string>{"1001/0"});
}

TEST_F(EventReportManagerThreaded, AnInstallAtRealTimeZeroStillOpensTheFunnel) {
    clock().SetTimeMicros(0);
    Manager().Init();
    EXPECT_TRUE(Manager().IsFunnelOpen());
    m_expectedRequests = 4;
    SettleAll();
    EXPECT_EQ(CountOf(1003), 2);
}

TEST_F(EventReportManagerThreaded, TheEventRecordOnTheWire) {
    PlayerPrefsTool::SetInt(EventReportManager::EVENT_REPORT_APP_INSTALLID_KEY, 1);
    rt::DeviceInfo::Settings().androidId = "a1b2c3d4e5f60718";
    clock().SetZoneOffsetMinutes(480);
    SystemInfoManager::Instance().Init();
    Manager().Init();
    Manager().SendPlayTimeReport(1700000000, 1700000600);
    m_expectedRequests = 2;
    SettleAll();
    // Python reads the body: Base64, zlib, the envelope, then the record text inside it.
    const auto requests = m_sink->Received();
    std::string startBody;
    for (const auto& request : requests) {
        const Json event =
            Json::parse(Json::parse(ServerEnvelopeCodec::DecodeJson(request.body).text)
                            .at("bBuff")
                            .get<std::string>());
        if (event.at("event_id") == 1001) {
            startBody = request.body;
        }
    }
    const auto file = m_root.Write("body.txt", startBody);
    const std::string script =
        "import sys,base64,zlib,json\n"
        "env=json.loads(zlib.decompress(base64.b64decode(open(sys.argv[1]).read(),validate=True)))"
        "\n"
        "print(','.join(env.keys()))\n"
        "rec=json.loads(env['bBuff'])\n"
        "print(','.join(rec.keys()))\n"
        "print(type(rec['base_data']).__name__, type(rec['common_data']).__name__, "
        "type(rec['properties']).__name__)\n"
        "base=json.loads(rec['base_data']); common=json.loads(rec['common_data']); "
        "props=json.loads(rec['properties'])\n"
        "print(','.join(base.keys()))\n"
        "print(','.join(common.keys()))\n"
        "print(','.join(props.keys()))\n"
        "print(base['app_user_id'], base['os_timezone_offset'], common['androidid'], "
        "common['idfv'], common['os_type'])\n";
    const auto scriptFile = m_root.Write("read.py", script);
    EXPECT_EQ(vesk::test::CommandOutput("python3 " + scriptFile.string() + " " + file.string()),
              "uid,token,tTime,bBuff,buff\n"
              "base_data,common_data,event_id,sub_event_id,properties\n"
              "str str str\n"
              "app_user_id,app_id,app_version,app_res_version,os_timezone_offset,os_timestamp,"
              "device_network_type\n"
              "package_name,app_channel_id,app_install_version,app_install_id,app_activate_id,"
              "device_id,ad_id,"
              "androidid,idfv,os_type,os_version,app_lang\n"
              "device_brand,device_model,device_screen_h,device_screen_w,device_ram,device_lang,"
              "device_category\n"
              "a1b2c3d4e5f60718 utc_offset=08:00 a1b2c3d4e5f60718 None android");
    // The device identifiers reach the debug log only as fingerprints.
    EXPECT_FALSE(m_console.Contains("a1b2c3d4e5f60718"));
    // A table row without common data sends the empty string.
    bool sawPlaytime = false;
    for (const Json& event : Events()) {
        if (event.at("event_id") == 1012) {
            sawPlaytime = true;
            EXPECT_EQ(event.at("common_data"), "");
            EXPECT_EQ(event.at("properties"),
                      R"({"start_time":"1700000000","end_time":"1700000600"})");
        }
    }
    EXPECT_TRUE(sawPlaytime);
}

TEST_F(EventReportManagerThreaded, ARetriedEventFailsThreeTimesAndIsCachedForItsDays) {
    PlayerPrefsTool::SetInt(EventReportManager::EVENT_REPORT_APP_INSTALLID_KEY, 1);
    m_sink->SetStatus(500);
    Manager().Init();
    Manager().SendHotUpdateReport("1.0.3", 4);
    Manager().SendLoginReport("brand", "model", "guest");  // no retry, no cache time: gone
    Manager().SendLogEventRequest(1004, 0, "{}");          // no table row: dropped
    m_expectedRequests = 4;
    SettleAll();
    ASSERT_TRUE(StepUntil([&] { return Manager().WaitingRetryCount() == 1; }));
    for (int attempt = 2; attempt <= 3; ++attempt) {
        clock().Advance(4999ms);
        vesk::test::EventReportFrame();
        EXPECT_EQ(Manager().WaitingRetryCount(), 1u) << "retry " << attempt << " is not due yet";
        clock().Advance(1ms);
        m_expectedRequests += 1;
        SettleAll();
        ASSERT_TRUE(StepUntil([&] {
            return attempt == 3 ? !Manager().CachedEvents().empty()
                                : Manager().WaitingRetryCount() == 1;
        }));
    }
    EXPECT_EQ(CountOf(1014), 3);
    EXPECT_EQ(CountOf(1011), 1);
    EXPECT_EQ(Manager().WaitingRetryCount(), 0u);
    ASSERT_EQ(Manager().CachedEvents().size(), 1u);
    const EventReportCacheStruct& cached = Manager().CachedEvents()[0];
    EXPECT_EQ(cached.Id, 0);
    EXPECT_EQ(UtcDateTime::FormatSeconds(cached.EndTime), "2024-03-12T00:00:00");
    const Json stored =
        Json::parse(PlayerPrefsTool::GetString(EventReportManager::EVENT_REPORT_UPLOAD_CACHE_KEY));
    EXPECT_EQ(stored.at(0).at("EndTime"), "2024-03-12T00:00:00");
    EXPECT_EQ(Json::parse(stored.at(0).at("Json").get<std::string>()).at("event_id"), 1014);
    EXPECT_EQ(PlayerPrefsTool::GetInt(EventReportManager::EVENT_REPORT_UPLOAD_CACHE_ID_KEY), 1);
}

TEST_F(EventReportManagerThreaded, CachedEventsReplayOneAfterAnotherAndExpiredOnesAreDropped) {
    PlayerPrefsTool::SetInt(EventReportManager::EVENT_REPORT_APP_INSTALLID_KEY, 1);
    const std::int64_t today = UtcDateTime::MidnightOf(clock().UtcNowMillis());
    const std::vector<EventReportCacheStruct> stored{
        {1, today - UtcDateTime::kMillisPerDay, R"({"event_id":1012,"tag":"expired"})"},
        {2, today + UtcDateTime::kMillisPerDay, R"({"event_id":1012,"tag":"first"})"},
        {3, today + 2 * UtcDateTime::kMillisPerDay, R"({"event_id":1012,"tag":"second"})"},
    };
    PlayerPrefsTool::SetString(EventReportManager::EVENT_REPORT_UPLOAD_CACHE_KEY,
                               EventReportCacheStruct::ListToJson(stored));
    Manager().Init();
    ASSERT_EQ(Manager().CachedEvents().size(), 2u);
    // The start event and only the first cached entry are submitted so far.
    EXPECT_EQ(Net::ServerNetManager::Instance().QueuedCount(), 2u);
    m_expectedRequests = 3;
    SettleAll();
    ASSERT_TRUE(StepUntil([&] { return Manager().CachedEvents().empty(); }));
    std::vector<std::string> tags;
    for (const Json& event : Events()) {
        if (event.contains("tag")) {
            tags.push_back(event.at("tag"));
        }
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(Manager().CachedEvents().empty());
    EXPECT_EQ(PlayerPrefsTool::GetString(EventReportManager::EVENT_REPORT_UPLOAD_CACHE_KEY), "[]");
}

TEST_F(EventReportManagerThreaded, AnUnreadableStoredCacheStartsEmpty) {
    PlayerPrefsTool::SetString(EventReportManager::EVENT_REPORT_UPLOAD_CACHE_KEY, "{not a list");
    Manager().Init();
    EXPECT_TRUE(Manager().CachedEvents().empty());
    EXPECT_TRUE(Manager().IsInit());
}

// --- a restart of the process ---

TEST_F(EventReportManagerThreaded, TheCacheSurvivesARestartAndIsSentOnce) {
    const auto runGameCode = [&](const char* phase) {
        using vesk::test::ShellQuote;
        const std::string command =
            "VESK_EVENT_ROOT=" + ShellQuote(m_root.str()) +
            " VESK_EVENT_SERVER=" + ShellQuote(m_sink->GameServerBase()) +
            " VESK_EVENT_CA=" + ShellQuote(m_sink->certificates().caCert) +
            " VESK_EVENT_PHASE=" + phase +
            " VESK_EVENT_UTC=" + std::to_string(clock().UtcNowMillis()) + " " +
            ShellQuote(vesk::test::BinaryFolder() / "vesk-event-report-game-code") + " > " +
            ShellQuote(m_root.path() / ("child-" + std::string(phase) + ".log")) + " 2>&1";
        return std::system(command.c_str());
    };
    m_sink->SetStatus(500);
    ASSERT_EQ(runGameCode("fail"), 0) << vesk::test::ReadFile(m_root.path() / "child-fail.log");
    EXPECT_EQ(CountOf(1014), 3);  // once and two retries
    Json original;
    for (const Json& event : Events()) {
        if (event.at("event_id") == 1014) {
            original = event;
        }
    }

    m_sink->SetStatus(200);
    ASSERT_EQ(runGameCode("replay"), 0) << vesk::test::ReadFile(m_root.path() / "child-replay.log");
    EXPECT_EQ(CountOf(1014), 4);  // the stored event, re-sent unchanged
    int sameAsOriginal = 0;
    for (const Json& event : Events()) {
        sameAsOriginal += event == original ? 1 : 0;
    }
    EXPECT_EQ(sameAsOriginal, 4);

    ASSERT_EQ(runGameCode("replay"), 0) << vesk::test::ReadFile(m_root.path() / "child-replay.log");
    EXPECT_EQ(CountOf(1014), 4);  // sent once: nothing left to replay
}

}  // namespace
