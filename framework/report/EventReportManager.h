// EventReportManager: sends analytics events to the game server as
// "event_log" requests of the game server client. The EventReportData
// table decides per event code whether an event carries the common data,
// whether a failed upload is retried (twice, 5 s apart) and how many days a
// finally failed upload stays stored for a later run; stored events are
// replayed, one after the other, at the next Init. It also sends the
// install event once per installation, the start event at every Init and
// the steps of the first-run funnel once each, in the run that sent the
// install event.
//
// Started (Init) and pumped (Update) by the game code, not by the
// application controller; single events may be sent before Init, but their
// failures are neither retried nor stored until then.
//
// Thread rule: main thread only; answers arrive through the game server
// client's main-thread callbacks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/platform/UtcDateTime.h"
#include "framework/report/EventReportStructs.h"
#include "framework/report/EventReportType.h"
#include "framework/report/LogEventData.h"

namespace TesselGame::Data {
class EventReportData;
}

namespace Engine::Framework {

class EventReportManager : public Singleton<EventReportManager> {
public:
    static constexpr const char* SERVER_REQUEST_ADDRESS_LOGEVENT = "event_log";
    static constexpr const char* EVENT_REPORT_APP_INSTALLID_KEY = "event_report_app_installid_key";
    static constexpr const char* EVENT_REPORT_GAME_TECHFUNNEL_KEY =
        "event_report_game_techfunnel_key";
    static constexpr const char* EVENT_REPORT_UPLOAD_CACHE_KEY = "event_report_upload_cache_key";
    static constexpr const char* EVENT_REPORT_UPLOAD_CACHE_ID_KEY =
        "event_report_upload_cache_id_key";
    static constexpr std::int64_t BI_RECONNECT_TIMESTEMP_TICKCOUNT =
        5000;  // ms between a failure and its retry
    static constexpr int EVENT_REPORT_UPLOAD_RETRY_COUNT = 2;

    void Init();
    // Per frame, after Init: starts at most one due retry.
    void Update();

    // properties: the JSON text of the event's property map.
    void SendLogEventRequest(int eventReportType, int subEventName, const std::string& properties);
    void SendAppInstallReport(const EventAppInstallReport& eventAppInstallReport);
    void SendAppStartReport(const EventAppStartReport& eventAppStartReport);
    void SendAppFunnelReport(EventReportFunnelSubNameType eventReportFunnelSubNameType);
    bool IsNeedSendTechFunnelState(EventReportFunnelSubNameType eventReportFunnelSubNameType) const;
    void SendLoginReport(const std::string& deviceBrand, const std::string& deviceModel,
                         const std::string& accountBindType);
    void SendPlayTimeReport(std::int64_t startTimestamp, std::int64_t endTimestamp);
    void SendHotUpdateReport(const std::string& hotUpdate, int hotType);

    EventPropertyMap& GetReportDic(bool clear);
    static std::string GetUtcOffset();
    // Seconds / milliseconds from 1970-01-01 00:00 UTC, cut toward zero; a
    // local date-time is converted with the local zone's offset first.
    static std::int64_t GetTimestampByDateTimeSecond(const DateTime& dateTime);
    static std::int64_t GetTimestampByDateTimeMillisecond(const DateTime& dateTime);

    void EventReportDebugLog(const std::string& /*strLog*/) {}
    void WriteLogToTxt(const std::string& /*logInfo*/) {}

    // For the game code's diagnostics and tests.
    bool IsInit() const { return isInit; }
    bool IsFunnelOpen() const { return startFunnelTime.has_value(); }
    const std::vector<EventReportCacheStruct>& CachedEvents() const { return reportCacheList; }
    std::size_t WaitingRetryCount() const { return _delayReconnectList.size(); }

private:
    using Row = std::shared_ptr<TesselGame::Data::EventReportData>;

    void InitValue();
    void CheckReportInstallReport();
    void ReportFunnelAppStart();
    void CheckReportCache();
    void ReportCache();
    void SaveReportCache();
    void AddCache(const TesselGame::Data::EventReportData& data, const std::string& json);
    void SendLogEventRequestCache(const std::string& json, std::function<void(bool)> callback);
    void SendLogEventRequestRetry(EventReportRetryStruct retryStruct);
    void OnRetryFailed(EventReportRetryStruct retryStruct);
    void SendDeviceReport(EventReportType type, const EventAppInstallReport& report);
    void SendDic(EventReportType type);
    std::string GetBaseDataStr();
    std::string GetCommonDataStr(int eventId);
    void CleanReportDic() { eventReportDic.Clear(); }
    std::string ReportDicToJson() const { return eventReportDic.ToJson(); }
    // The event's table row; none when the table has none (or cannot be read).
    static Row FindRow(int eventId);

    EventPropertyMap eventReportDic;
    std::vector<EventReportCacheStruct> reportCacheList;
    bool reportCacheLoaded = false;
    std::deque<EventReportCacheStruct> cacheReportQueue;
    std::deque<EventReportRetryStruct> _delayReconnectList;
    LogEventData _logEventData;
    BaseLogEventData _baseLogEventData;
    std::optional<CommonLogEventData> _commonEventData;  // made on first need, kept for the run
    bool isInit = false;
    // Seconds of real time since start-up when this run sent the install
    // event; none otherwise. Any time, 0 included, opens the funnel.
    std::optional<double> startFunnelTime;
    int cacheDataId = 0;
};

}  // namespace Engine::Framework
