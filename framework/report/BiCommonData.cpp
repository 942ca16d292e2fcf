#include "framework/report/BiCommonData.h"

#include "framework/report/EventReportStructs.h"

namespace Engine::Framework {
namespace {

using Json = nlohmann::ordered_json;

Json OrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

const std::string& Param(const std::vector<std::string>& params, std::size_t index) {
    static const std::string kEmpty;
    return index < params.size() ? params[index] : kEmpty;
}

}  // namespace

void BiDeviceProperties::LoadData() {
    // The same seven texts as the game server's device record.
    const EventAppInstallReport device = EventAppInstallReport::FromSystemInfo();
    DeviceBrand = device.DeviceBrand;
    DeviceModel = device.DeviceModel;
    DeviceScreenH = device.DeviceScreenH;
    DeviceScreenW = device.DeviceScreenW;
    DeviceRam = device.DeviceRam;
    DeviceLang = device.DeviceLang;
    DeviceCategory = device.DeviceCategory;
}

Json BiDeviceProperties::ToJson() const {
    Json out;
    out["_device_brand"] = DeviceBrand;
    out["_device_model"] = DeviceModel;
    out["_device_screen_h"] = DeviceScreenH;
    out["_device_screen_w"] = DeviceScreenW;
    out["_device_ram"] = DeviceRam;
    out["_device_lang"] = DeviceLang;
    out["_device_category"] = DeviceCategory;
    return out;
}

void BiTechFunnelProperties::SetParam(const std::vector<std::string>& paramArray) {
    EventId = Param(paramArray, 0);
    EventName = Param(paramArray, 1);
    EventDuration = Param(paramArray, 2);
}

Json BiTechFunnelProperties::ToJson() const {
    Json out;
    out["_event_id"] = EventId;
    out["_event_name"] = EventName;
    out["_event_duration"] = EventDuration;
    return out;
}

void BiHotUpdateProperties::SetParam(const std::vector<std::string>& paramArray) {
    EventId = Param(paramArray, 0);
    EventName = Param(paramArray, 1);
}

Json BiHotUpdateProperties::ToJson() const {
    Json out;
    out["_hot_res_version"] = EventId;
    out["_hot_type"] = EventName;
    return out;
}

Json BiCommonDataBase::ToJson() const {
    Json out;
    out["_app_id"] = AppId;
    out["_package_name"] = OrNull(PackageName);
    out["_app_channel_id"] = OrNull(AppChannelId);
    out["_app_version"] = AppVersion;
    out["_app_game_version"] = AppGameVersion;
    out["_app_res_version"] = AppResVersion;
    out["_app_install_id"] = AppInstallId;
    out["_app_activate_id"] = AppActivateId;
    out["_device_id"] = DeviceId;
    out["_ad_id"] = AdId;
    out["_androidid"] = OrNull(AndroidId);
    out["_idfv"] = OrNull(Idfv);
    out["_os_type"] = OsType;
    out["_os_version"] = OsVersion;
    out["_os_timezone_offset"] = OsTimezoneOffset;
    out["_os_timestamp"] = OsTimestamp;
    out["_device_network_type"] = DeviceNetworkType;
    out["_app_lang"] = AppLang;
    out["_event_name"] = OrNull(EventName);
    out["_sub_event_name"] = OrNull(SubEventName);
    out["_app_user_id"] = AppUserId;
    WriteProperties(out);
    return out;
}

void BiCommonDataBase::Recycle(std::unique_ptr<BiCommonDataBase> record) {
    if (!record) {
        return;
    }
    record->Clear();
    BiCommonDataBase& self = *record;
    self.StoreInPool(std::move(record));
}

}  // namespace Engine::Framework
