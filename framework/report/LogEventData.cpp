/*
 * Fills the records of an uploaded event and writes them as JSON. The base and common records are
 * serialised first, and their text then goes into string members of LogEventData, whose own ToJson
 * escapes it once more. ResetData has to run before the base record is serialised, or it carries
 * defaults or the values of the previous fill. Objects are built with ordered_json, so the order
 * of the assignments is the order of the members in the text.
 */
#include "framework/report/LogEventData.h"

#include <nlohmann/json.hpp>

#include "framework/data/GameVersionManager.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/platform/PlatformManager.h"
#include "framework/platform/RandomIds.h"
#include "framework/platform/SystemInfoManager.h"
#include "framework/platform/UtcDateTime.h"
#include "framework/report/BiManager.h"
#include "runtime/Engine.h"

namespace Engine::Framework {
namespace {

using Json = nlohmann::ordered_json;

// Invalid UTF-8 from a caller's text becomes U+FFFD instead of an exception.
std::string Dump(const Json& object) {
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Keeps an absent value apart from an empty one: nullopt becomes null, while an empty string stays
// "".
Json OrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// A linear search keeps the insertion order without a second index. Setting a=1, b=2, a=3 leaves
// a=3 in first place, followed by b=2.
void EventPropertyMap::Set(const std::string& key, std::string value) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

std::string EventPropertyMap::ToJson() const {
    // Starting from an explicit object makes an empty map serialise as "{}"; a default-constructed
    // Json would give "null". Values are strings, so a number stored as 5 is sent as "5".
    Json object = Json::object();
    for (const auto& [key, value] : m_entries) {
        object[key] = value;
    }
    return Dump(object);
}

void BaseLogEventData::ResetData() {
    const rt::Clock& clock = rt::Engine::Get().clock();
    GameVersionManager& versions = GameVersionManager::Instance();
    AppUserId = SystemInfoManager::Instance().GetAppUserId();
    AppId = "qd4012";
    AppVersion = versions.AppVersion.StrVersion();
    AppResVersion = versions.HotVersion.StrVersion();
    OsTimezoneOffset = "utc_offset=" + UtcDateTime::OffsetText(clock.ZoneOffsetMinutes());
    OsTimestamp = clock.UtcNowMillis();
    DeviceNetworkType = PlatformManager::Instance().GetNetworkStatus();
}

std::string BaseLogEventData::ToJson() const {
    Json object;
    object["app_user_id"] = AppUserId;
    object["app_id"] = AppId;
    object["app_version"] = AppVersion;
    object["app_res_version"] = AppResVersion;
    object["os_timezone_offset"] = OsTimezoneOffset;
    object["os_timestamp"] = OsTimestamp;
    object["device_network_type"] = DeviceNetworkType;
    return Dump(object);
}

CommonLogEventData CommonLogEventData::Make() {
    SystemInfoManager& info = SystemInfoManager::Instance();
    const bool android = info.IsAndroid();
    const bool ios = info.IsIOS();
    CommonLogEventData data;
    // On a platform that is neither Android nor iOS both members stay unset, and ToJson writes
    // them as null.
    if (android || ios) {
        data.PackageName = android ? BiManager::kAndroidPackageName : BiManager::kIOSPackageName;
        data.AppChannelId = android ? "gp" : "as";
    }
    data.AppGameVersion = BiManager::GetAppInstallVersion();
    // The install id is only read here, so it must already be stored when the record is made.
    data.AppInstallId = PlayerPrefsTool::GetString(BiManager::BI_APP_INSTALLID_KEY);
    data.AppActivateId = RandomIds::EightDigitId();
    data.DeviceId = info.GetDeviceId();
    data.AdId = info.GetAdId();
    if (android) {
        data.AndroidId = info.AndroidId();
    }
    if (ios) {
        data.Idfv = info.iOSIDFV();
    }
    data.OsType = BiManager::OsTypeText();
    data.OsVersion = info.OperatingSystem();
    data.AppLang = info.SystemLang();
    return data;
}

std::string CommonLogEventData::ToJson() const {
    Json object;
    object["package_name"] = OrNull(PackageName);
    object["app_channel_id"] = OrNull(AppChannelId);
    object["app_install_version"] = AppGameVersion;
    object["app_install_id"] = AppInstallId;
    object["app_activate_id"] = AppActivateId;
    object["device_id"] = DeviceId;
    object["ad_id"] = AdId;
    object["androidid"] = OrNull(AndroidId);
    object["idfv"] = OrNull(Idfv);
    object["os_type"] = OsType;
    object["os_version"] = OsVersion;
    object["app_lang"] = AppLang;
    return Dump(object);
}

// BaseData, CommonData and Properties are inserted as strings, not parsed: a BaseData of {"a":1}
// appears as "{\"a\":1}". An event without common data therefore sends "", not null.
std::string LogEventData::ToJson() const {
    Json object;
    object["base_data"] = BaseData;
    object["common_data"] = CommonData;
    object["event_id"] = EventId;
    object["sub_event_id"] = SubEventId;
    object["properties"] = Properties;
    return Dump(object);
}

}  // namespace Engine::Framework
