#include "framework/report/EventReportManager.h"

#include <cmath>
#include <exception>

#include "framework/data/DataManager.h"
#include "framework/data/FrameworkTables.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/report/BiManager.h"
#include "framework/report/ServerNetManager.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/Reachability.h"

namespace Engine::Framework {
namespace {

using TesselGame::Data::EventReportData;

std::int64_t NowUnixMillis() {
    return rt::Engine::Get().clock().UtcNowMillis();
}

std::string FunnelKey(EventReportFunnelSubNameType step) {
    return std::string(EventReportManager::EVENT_REPORT_GAME_TECHFUNNEL_KEY) + FunnelStepName(step);
}

}  // namespace

EventReportManager::Row EventReportManager::FindRow(int eventId) {
    try {
        return Data::DataManager::Instance().Get<EventReportData>(eventId);
    } catch (const std::exception& e) {
        // An unreadable table must not stop the answer handling: the event is treated as having no
        // row.
        LogUtils::LogError(std::string("EventReportManager: EventReport table unreadable: ") +
                           e.what());
        return nullptr;
    }
}

void EventReportManager::Init() {
    InitValue();
    CheckReportInstallReport();
    ReportFunnelAppStart();
    CheckReportCache();
    isInit = true;
}

void EventReportManager::InitValue() {
    const std::string text = PlayerPrefsTool::GetString(EVENT_REPORT_UPLOAD_CACHE_KEY);
    auto list = text.empty() ? std::nullopt : EventReportCacheStruct::ListFromJson(text);
    reportCacheList = list ? std::move(*list) : std::vector<EventReportCacheStruct>();
    reportCacheLoaded = true;
    cacheDataId = PlayerPrefsTool::GetInt(EVENT_REPORT_UPLOAD_CACHE_ID_KEY, 0);
}

void EventReportManager::CheckReportInstallReport() {
    if (PlayerPrefsTool::GetInt(EVENT_REPORT_APP_INSTALLID_KEY) != 0) {
        return;
    }
    SendAppInstallReport(EventAppInstallReport::FromSystemInfo());
    startFunnelTime = rt::Engine::Get().clock().RealtimeSinceStartup();
    SendAppFunnelReport(EventReportFunnelSubNameType::AppInstall);
    PlayerPrefsTool::SetInt(EVENT_REPORT_APP_INSTALLID_KEY, 1);
    PlayerPrefsTool::Save();
}

void EventReportManager::ReportFunnelAppStart() {
    SendAppStartReport(EventAppInstallReport::FromSystemInfo());
    SendAppFunnelReport(EventReportFunnelSubNameType::AppStart);
}

void EventReportManager::Update() {
    if (!isInit || _delayReconnectList.empty() ||
        NowUnixMillis() < _delayReconnectList.front().RetryTime) {
        return;
    }
    EventReportRetryStruct retry = std::move(_delayReconnectList.front());
    _delayReconnectList.pop_front();
    SendLogEventRequestRetry(std::move(retry));
}

std::string EventReportManager::GetBaseDataStr() {
    _baseLogEventData.ResetData();
    return _baseLogEventData.ToJson();
}

std::string EventReportManager::GetCommonDataStr(int eventId) {
    const Row row = FindRow(eventId);
    if (!row || row->IsReportCommonEvent <= 0) {
        return {};
    }
    if (!_commonEventData) {
        _commonEventData = CommonLogEventData::Make();
    }
    return _commonEventData->ToJson();
}

void EventReportManager::SendLogEventRequest(int eventReportType, int subEventName,
                                             const std::string& properties) {
    _logEventData.Properties = properties;
    _logEventData.EventId = eventReportType;
    _logEventData.SubEventId = subEventName;
    _logEventData.CommonData = GetCommonDataStr(eventReportType);
    _logEventData.BaseData = GetBaseDataStr();
    const std::string json = _logEventData.ToJson();
    Net::ServerNetManager::Instance().SendRequest(
        SERVER_REQUEST_ADDRESS_LOGEVENT, json,
        [this, eventReportType, json](bool success, const Net::CommonResponse*) {
            if (success) {
                return;
            }
            const Row row = FindRow(eventReportType);
            if (!row) {
                return;  // no row: the event is dropped
            }
            if (row->IsRetry <= 0) {
                AddCache(*row, json);
            } else {
                _delayReconnectList.push_back({eventReportType, EVENT_REPORT_UPLOAD_RETRY_COUNT,
                                               NowUnixMillis() + BI_RECONNECT_TIMESTEMP_TICKCOUNT,
                                               json});
            }
        });
}

void EventReportManager::SendLogEventRequestRetry(EventReportRetryStruct retryStruct) {
    if (retryStruct.Count <= 0) {
        return;
    }
    const std::string json = retryStruct.Json;
    Net::ServerNetManager::Instance().SendRequest(
        SERVER_REQUEST_ADDRESS_LOGEVENT, json,
        [this, retry = std::move(retryStruct)](bool success, const Net::CommonResponse*) mutable {
            if (!success) {
                OnRetryFailed(std::move(retry));
            }
        });
}

void EventReportManager::OnRetryFailed(EventReportRetryStruct retryStruct) {
    --retryStruct.Count;
    if (retryStruct.Count <= 0) {
        if (const Row row = FindRow(retryStruct.eventId)) {
            AddCache(*row, retryStruct.Json);
        }
        return;
    }
    retryStruct.RetryTime = NowUnixMillis() + BI_RECONNECT_TIMESTEMP_TICKCOUNT;
    _delayReconnectList.push_back(std::move(retryStruct));
}

void EventReportManager::AddCache(const EventReportData& data, const std::string& json) {
    if (data.CacheTime <= 0 || !reportCacheLoaded) {
        return;
    }
    const std::int64_t endTime =
        UtcDateTime::MidnightOf(NowUnixMillis()) + data.CacheTime * UtcDateTime::kMillisPerDay;
    reportCacheList.push_back({cacheDataId, endTime, json});
    ++cacheDataId;
    PlayerPrefsTool::SetInt(EVENT_REPORT_UPLOAD_CACHE_ID_KEY, cacheDataId);
    SaveReportCache();
}

void EventReportManager::SaveReportCache() {
    PlayerPrefsTool::SetString(EVENT_REPORT_UPLOAD_CACHE_KEY,
                               EventReportCacheStruct::ListToJson(reportCacheList));
    PlayerPrefsTool::Save();
}

void EventReportManager::CheckReportCache() {
    if (rt::Reachability::Current() == rt::NetworkReachability::NotReachable) {
        return;  // the cache waits for the next initialisation
    }
    const std::int64_t now = NowUnixMillis();
    std::vector<EventReportCacheStruct> kept;
    for (auto& entry : reportCacheList) {
        if (entry.EndTime >= now) {
            cacheReportQueue.push_back(entry);
            kept.push_back(std::move(entry));
        }
    }
    reportCacheList = std::move(kept);
    SaveReportCache();
    ReportCache();
}

void EventReportManager::ReportCache() {
    if (cacheReportQueue.empty()) {
        return;
    }
    EventReportCacheStruct entry = std::move(cacheReportQueue.front());
    cacheReportQueue.pop_front();
    const std::string json = entry.Json;
    SendLogEventRequestCache(json, [this, entry = std::move(entry)](bool success) {
        if (success) {
            for (auto it = reportCacheList.begin(); it != reportCacheList.end(); ++it) {
                if (*it == entry) {
                    reportCacheList.erase(it);
                    break;
                }
            }
            SaveReportCache();
        }
        ReportCache();
    });
}

void EventReportManager::SendLogEventRequestCache(const std::string& json,
                                                  std::function<void(bool)> callback) {
    Net::ServerNetManager::Instance().SendRequest(
        SERVER_REQUEST_ADDRESS_LOGEVENT, json,
        [callback = std::move(callback)](bool success, const Net::CommonResponse*) {
            callback(success);
        });
}

bool EventReportManager::IsNeedSendTechFunnelState(EventReportFunnelSubNameType step) const {
    return PlayerPrefsTool::GetInt(FunnelKey(step), 0) == 0;
}

void EventReportManager::SendAppFunnelReport(EventReportFunnelSubNameType step) {
    if (!startFunnelTime || !IsNeedSendTechFunnelState(step)) {
        return;
    }
    const double elapsed = rt::Engine::Get().clock().RealtimeSinceStartup() - *startFunnelTime;
    CleanReportDic();
    eventReportDic.Set("device brand", std::to_string(static_cast<std::int64_t>(elapsed * 1000.0)));
    SendLogEventRequest(static_cast<int>(EventReportType::Funnel), static_cast<int>(step),
                        ReportDicToJson());
    CleanReportDic();
    PlayerPrefsTool::SetInt(FunnelKey(step), static_cast<int>(step));
}

void EventReportManager::SendDic(EventReportType type) {
    SendLogEventRequest(static_cast<int>(type), 0, ReportDicToJson());
    CleanReportDic();
}

void EventReportManager::SendDeviceReport(EventReportType type,
                                          const EventAppInstallReport& report) {
    CleanReportDic();
    eventReportDic.Set("device_brand", report.DeviceBrand);
    eventReportDic.Set("device_model", report.DeviceModel);
    eventReportDic.Set("device_screen_h", report.DeviceScreenH);
    eventReportDic.Set("device_screen_w", report.DeviceScreenW);
    eventReportDic.Set("device_ram", report.DeviceRam);
    eventReportDic.Set("device_lang", report.DeviceLang);
    eventReportDic.Set("device_category", report.DeviceCategory);
    SendDic(type);
}

void EventReportManager::SendAppInstallReport(const EventAppInstallReport& report) {
    SendDeviceReport(EventReportType::AppInstall, report);
}

void EventReportManager::SendAppStartReport(const EventAppStartReport& report) {
    SendDeviceReport(EventReportType::AppStart, report);
}

void EventReportManager::SendLoginReport(const std::string& deviceBrand,
                                         const std::string& deviceModel,
                                         const std::string& accountBindType) {
    SendAppFunnelReport(EventReportFunnelSubNameType::GameLogin);
    CleanReportDic();
    eventReportDic.Set("device_brand", deviceBrand);
    eventReportDic.Set("device_model", deviceModel);
    eventReportDic.Set("app_account_bindtype", accountBindType);
    SendDic(EventReportType::Login);
}

void EventReportManager::SendPlayTimeReport(std::int64_t startTimestamp,
                                            std::int64_t endTimestamp) {
    CleanReportDic();
    eventReportDic.Set("start_time", std::to_string(startTimestamp));
    eventReportDic.Set("end_time", std::to_string(endTimestamp));
    SendDic(EventReportType::Playtime);
}

void EventReportManager::SendHotUpdateReport(const std::string& hotUpdate, int hotType) {
    CleanReportDic();
    eventReportDic.Set("m_hot_update", hotUpdate);
    eventReportDic.Set("hot_type", std::to_string(hotType));
    SendDic(EventReportType::HotUpdate);
}

EventPropertyMap& EventReportManager::GetReportDic(bool clear) {
    if (clear) {
        CleanReportDic();
    }
    return eventReportDic;
}

std::string EventReportManager::GetUtcOffset() {
    return BiManager::GetUtcOffset();
}

std::int64_t EventReportManager::GetTimestampByDateTimeMillisecond(const DateTime& dateTime) {
    return UtcDateTime::ToUnixMillis(dateTime, rt::Engine::Get().clock().ZoneOffsetMinutes());
}

std::int64_t EventReportManager::GetTimestampByDateTimeSecond(const DateTime& dateTime) {
    return GetTimestampByDateTimeMillisecond(dateTime) / 1000;  // C++ division cuts toward zero
}

}  // namespace Engine::Framework
