#include "framework/report/LogEventData.h"

#include <gtest/gtest.h>

#include "framework/platform/UtcDateTime.h"
#include "framework/report/EventReportStructs.h"
#include "framework/report/EventReportType.h"

namespace {

using namespace Engine::Framework;

TEST(LogEventData, RecordsWriteTheirMembersInOrderWithNulls) {
    BaseLogEventData base;
    base.AppUserId = "u1";
    base.AppVersion = "1.0.0";
    base.AppResVersion = "1.0.3";
    base.OsTimezoneOffset = "utc_offset=08:00";
    base.OsTimestamp = 1700000000123;
    base.DeviceNetworkType = 1;
    EXPECT_EQ(
        base.ToJson(),
        R"({"app_user_id":"u1","app_id":"qd4012","app_version":"1.0.0","app_res_version":"1.0.3",)"
        R"("os_timezone_offset":"utc_offset=08:00","os_timestamp":1700000000123,"device_network_type":1})");

    CommonLogEventData common;
    common.PackageName = "com.lumenfold.tessel.gp";
    common.AppChannelId = "gp";
    common.AppGameVersion = "1.0.0";
    common.AppInstallId = "12345678";
    common.AppActivateId = "87654321";
    common.DeviceId = "dev";
    common.AdId = "ad";
    common.AndroidId = "aid";
    common.OsType = "android";
    common.OsVersion = "Android OS 13";
    common.AppLang = "en-US";
    EXPECT_EQ(
        common.ToJson(),
        R"({"package_name":"com.lumenfold.tessel.gp","app_channel_id":"gp","app_install_version":"1.0.0",)"
        R"("app_install_id":"12345678","app_activate_id":"87654321","device_id":"dev","ad_id":"ad",)"
        R"("androidid":"aid","idfv":null,"os_type":"android","os_version":"Android OS 13","app_lang":"en-US"})");

    LogEventData event;
    event.BaseData = R"({"a":1})";
    event.CommonData = "";
    event.EventId = static_cast<int>(EventReportType::Funnel);
    event.SubEventId = static_cast<int>(EventReportFunnelSubNameType::GameSetHome);
    EventPropertyMap properties;
    properties.Set("device brand", "2500");
    event.Properties = properties.ToJson();
    EXPECT_EQ(event.ToJson(),
              R"({"base_data":"{\"a\":1}","common_data":"","event_id":1003,"sub_event_id":2750,)"
              R"("properties":"{\"device brand\":\"2500\"}"})");
}

TEST(LogEventData, PropertyMapKeepsInsertionOrderAndReplacesInPlace) {
    EventPropertyMap map;
    EXPECT_EQ(map.ToJson(), "{}");
    map.Set("zeta", "1");
    map.Set("alpha", "2");
    map.Set("zeta", "3");
    map.Set("bad", std::string("\xff", 1));  // invalid UTF-8 is replaced, not raised
    EXPECT_EQ(map.ToJson(), "{\"zeta\":\"3\",\"alpha\":\"2\",\"bad\":\"\xEF\xBF\xBD\"}");
}

TEST(LogEventData, FunnelStepNamesMakeThePreferenceKeys) {
    EXPECT_EQ(FunnelStepName(EventReportFunnelSubNameType::Guide1Start), "Guide1Start");
    EXPECT_EQ(FunnelStepName(EventReportFunnelSubNameType::GameSetHome), "GameSetHome");
    EXPECT_EQ(FunnelStepName(static_cast<EventReportFunnelSubNameType>(1234)), "1234");
}

TEST(EventReportCacheStruct, ListRoundTripsInTheStoredForm) {
    const std::int64_t midnight = *UtcDateTime::Parse("2024-03-11T00:00:00");
    const std::vector<EventReportCacheStruct> list{{3, midnight, R"({"event_id":1000})"},
                                                   {4, midnight, "x"}};
    const std::string text = EventReportCacheStruct::ListToJson(list);
    EXPECT_EQ(text, R"([{"Id":3,"EndTime":"2024-03-11T00:00:00","Json":"{\"event_id\":1000}"},)"
                    R"({"Id":4,"EndTime":"2024-03-11T00:00:00","Json":"x"}])");
    EXPECT_EQ(EventReportCacheStruct::ListFromJson(text), list);
    EXPECT_EQ(EventReportCacheStruct::ListFromJson("[]"), std::vector<EventReportCacheStruct>{});
    for (const char* bad :
         {"", "{}", "[1]", R"([{"Id":"3","EndTime":"2024-03-11T00:00:00","Json":""}])",
          R"([{"Id":3,"EndTime":"tomorrow","Json":""}])", "[{\"Id\":3"}) {
        EXPECT_EQ(EventReportCacheStruct::ListFromJson(bad), std::nullopt) << bad;
    }
}

}  // namespace
