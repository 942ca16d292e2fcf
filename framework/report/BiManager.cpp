#include "framework/report/BiManager.h"

#include <utility>
#include <vector>

#include "framework/core/MessageDispatcher.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/net/WebRequestManager.h"
#include "framework/platform/BuildConfig.h"
#include "framework/platform/EndpointOverrides.h"
#include "framework/platform/GlobalTools.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/RandomIds.h"
#include "framework/platform/SystemInfoManager.h"
#include "framework/platform/UtcDateTime.h"
#include "framework/report/ServerEnvelopeCodec.h"
#include "runtime/Engine.h"
#include "runtime/Reachability.h"

namespace Engine::Framework {
namespace {

std::int64_t NowUnixMillis() {
    return rt::Engine::Get().clock().UtcNowMillis();
}

}  // namespace

const char* const BiManager::BI_TEST_ADDRESS = BuildConfig::kBiTestAddress;
const char* const BiManager::BI_PUBLISH_ADDRESS = BuildConfig::kBiPublishAddress;

std::string BiManager::GetAppInstallVersion() {
    std::string version = PlayerPrefsTool::GetString(BI_APP_INSTALLID_VERSION_KEY);
    if (version.empty()) {
        version = GameVersionManager::Instance().AppVersion.StrVersion();
        PlayerPrefsTool::SetString(BI_APP_INSTALLID_VERSION_KEY, version);
    }
    return version;
}

std::string BiManager::GetUtcOffset() {
    return "utc_offset=" + UtcDateTime::OffsetText(rt::Engine::Get().clock().ZoneOffsetMinutes());
}

std::string BiManager::OsTypeText() {
    SystemInfoManager& info = SystemInfoManager::Instance();
    if (info.IsAndroid()) {
        return "android";
    }
    if (info.IsIOS()) {
        return "iOS";
    }
    return rt::OperatingSystemFamilyName(info.OperatingSystemFamily());
}

void BiManager::SetBiAddress(bool isTest) {
    SetBiAddress(std::string(isTest ? BI_TEST_ADDRESS : BI_PUBLISH_ADDRESS));
}

void BiManager::SetBiAddress(const std::string& address) {
    biAddresss = address;
    BiDebugLog("设置BI上报地址为： " + LogUtils::Printable(address));
}

void BiManager::Init() {
    SetBiAddress(GlobalTools::bIsDebugMode);
    if (!EndpointOverrides::analyticsUrl.empty()) {
        SetBiAddress(EndpointOverrides::analyticsUrl);
    }
    IsFirstInstall = false;
    BuildBaseRecord();
    LoadInstallIdentity();
}

void BiManager::BuildBaseRecord() {
    SystemInfoManager& info = SystemInfoManager::Instance();
    GameVersionManager& versions = GameVersionManager::Instance();
    const bool android = info.IsAndroid();
    const bool ios = info.IsIOS();
    _dataBase = BiCommonDataBase();
    _dataBase.AppId = "qd4012";
    if (android || ios) {
        _dataBase.PackageName = android ? kAndroidPackageName : kIOSPackageName;
        _dataBase.AppChannelId = android ? "gp" : "as";
    }
    _dataBase.AppVersion = GetAppInstallVersion();
    _dataBase.AppGameVersion = versions.AppVersion.StrVersion();
    _dataBase.AppResVersion = versions.HotVersion.StrVersion();
    _dataBase.DeviceId = info.GetDeviceId();
    _dataBase.AdId = info.GetAdId();
    if (android) {
        _dataBase.AndroidId = info.AndroidId();
    }
    if (ios) {
        _dataBase.Idfv = info.iOSIDFV();
    }
    _dataBase.OsType = OsTypeText();
    _dataBase.OsVersion = info.OperatingSystem();
    _dataBase.OsTimezoneOffset = GetUtcOffset();
    _dataBase.OsTimestamp = NowUnixMillis();
    _dataBase.DeviceNetworkType = PlatformManager::Instance().GetNetworkStatus();
    _dataBase.AppLang = info.SystemLang();
    _dataBase.AppUserId = info.GetAppUserId();
}

void BiManager::LoadInstallIdentity() {
    const std::string firstDay =
        PlayerPrefsTool::GetString(BI_APP_FIRST_LOGIN_ON_THE_FIRST_DAY_KEY);
    const std::string secondDay =
        PlayerPrefsTool::GetString(BI_APP_FIRST_LOGIN_ON_THE_SECOND_DAY_KEY);
    std::string installId = PlayerPrefsTool::GetString(BI_APP_INSTALLID_KEY);
    const std::int64_t now = NowUnixMillis();
    if (installId.empty()) {
        IsFirstInstall = true;
        installId = RandomIds::EightDigitId();
        PlayerPrefsTool::SetString(BI_APP_INSTALLID_KEY, installId);
        PlayerPrefsTool::SetString(BI_APP_FIRST_LOGIN_ON_THE_FIRST_DAY_KEY,
                                   UtcDateTime::FormatRoundTrip(now));
    }
    if (secondDay.empty() && !firstDay.empty()) {
        // A first-day time that does not parse counts as absent: start-up goes on.
        if (const auto first = UtcDateTime::Parse(firstDay); first && *first != now) {
            const std::int64_t days = UtcDateTime::DayNumber(now) - UtcDateTime::DayNumber(*first);
            if (days >= 1 && days < 2) {
                PlayerPrefsTool::SetString(BI_APP_FIRST_LOGIN_ON_THE_SECOND_DAY_KEY,
                                           UtcDateTime::FormatRoundTrip(now));
            }
        }
    }
    PlayerPrefsTool::Save();
    _dataBase.AppInstallId = installId;
    _dataBase.AppActivateId = RandomIds::EightDigitId();
}

template <typename T>
std::unique_ptr<BiCommonData<T>> BiManager::NewEvent(const char* eventName) {
    std::unique_ptr<BiCommonData<T>> record = BiCommonData<T>::GetPooled();
    record->CopyFrom(_dataBase, NowUnixMillis());
    record->SetEventName(eventName);
    return record;
}

void BiManager::SendAppInstallMsg() {
    if (!IsFirstInstall) {
        return;
    }
    auto record = NewEvent<BiDeviceProperties>("m_app_install");
    record->NeedReconnect();
    AddBiWebRequest(std::move(record));
}

void BiManager::SendAppStartMsg() {
    auto record = NewEvent<BiDeviceProperties>("m_app_start");
    record->NeedReconnect();
    AddBiWebRequest(std::move(record));
    _appStartTimestamp = NowUnixMillis();
}

bool BiManager::IsNeedSendTechFunnelState(const std::string& eventId) const {
    return !PlayerPrefsTool::GetBool(BI_APP_TECHFUNNEL_KEY + eventId, false);
}

void BiManager::SetSendTechFunnelState(const std::string& eventId) {
    PlayerPrefsTool::SetBool(BI_APP_TECHFUNNEL_KEY + eventId, true);
}

void BiManager::SendAppTechFunnelMsg(const std::string& eventId, const std::string& eventName) {
    if (eventId.empty() || !IsNeedSendTechFunnelState(eventId)) {
        return;
    }
    auto record = NewEvent<BiTechFunnelProperties>("m_tech_funnel");
    record->Properties->SetParam(
        {eventId, eventName, std::to_string(NowUnixMillis() - _appStartTimestamp)});
    AddBiWebRequest(std::move(record));
    SetSendTechFunnelState(eventId);
}

void BiManager::SendHotUpdateMsg(const std::string& hotResVersion, int hotType) {
    auto record = NewEvent<BiHotUpdateProperties>("m_hot_update");
    record->Properties->SetParam({hotResVersion, std::to_string(hotType)});
    AddBiWebRequest(std::move(record));
}

void BiManager::AddBiWebRequest(std::unique_ptr<BiCommonDataBase> biCommonData) {
    if (!biCommonData) {
        return;
    }
    if (rt::Reachability::Current() == rt::NetworkReachability::NotReachable) {
        BiCommonDataBase::Recycle(std::move(biCommonData));
        return;
    }
    biCommonDataQueue.push_back(std::move(biCommonData));
}

void BiManager::Update() {
    for (int sent = 0; sent < messagesPerSendNum && !biCommonDataQueue.empty(); ++sent) {
        std::unique_ptr<BiCommonDataBase> record = std::move(biCommonDataQueue.front());
        biCommonDataQueue.pop_front();
        RealSendWebRequest(std::move(record));
    }
    if (!_delayReconnectList.empty() &&
        NowUnixMillis() >= _delayReconnectList.front()->ReconnectTickCount) {
        std::unique_ptr<BiCommonDataBase> record = std::move(_delayReconnectList.front());
        _delayReconnectList.pop_front();
        AddBiWebRequest(std::move(record));
    }
}

void BiManager::RealSendWebRequest(std::unique_ptr<BiCommonDataBase> record) {
    const std::string json =
        nlohmann::ordered_json::array({record->ToJson()})
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (!record->IsReconnect || record->ReconnectCount <= 0) {
        // No further attempt will follow: the answer needs nothing of the record.
        BiCommonDataBase::Recycle(std::move(record));
    }
    if (!SystemInfoManager::Instance().IsMobile()) {
        BiCommonDataBase::Recycle(std::move(record));
        return;
    }
    const std::string body = ServerEnvelopeCodec::Encode(json);
    // The callback owns the record until the answer comes (std::function needs a copyable capture).
    auto held = std::make_shared<std::unique_ptr<BiCommonDataBase>>(std::move(record));
    Net::WebRequestManager::Instance().Post(biAddresss,
                                            std::vector<std::uint8_t>(body.begin(), body.end()),
                                            [this, held](rt::WebRequest& request) {
                                                if (!*held) {
                                                    return;
                                                }
                                                if (request.error().empty()) {
                                                    BiCommonDataBase::Recycle(std::move(*held));
                                                } else {
                                                    OnUploadFailed(std::move(*held));
                                                }
                                            });
}

void BiManager::OnUploadFailed(std::unique_ptr<BiCommonDataBase> record) {
    if (!record->IsSilence) {
        MessageDispatcher::Instance().DispatchMessage(
            static_cast<int>(EDispatcherEngineMsg::DMsg_Engine_Bi_Network_Error),
            kNetworkErrorText);
    }
    --record->ReconnectCount;
    record->ReconnectTickCount = NowUnixMillis() + BI_RECONNECT_TIMESTEMP_TICKCOUNT;
    _delayReconnectList.push_back(std::move(record));
}

}  // namespace Engine::Framework
