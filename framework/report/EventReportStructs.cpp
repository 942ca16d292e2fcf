/*
 * Takes the device snapshot for the install and start events and converts the list of stored
 * events to and from its JSON text. ListFromJson accepts what ListToJson writes and is all or
 * nothing: one bad entry rejects the whole list.
 */
#include "framework/report/EventReportStructs.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "framework/platform/SystemInfoManager.h"
#include "framework/platform/UtcDateTime.h"
#include "base/JsonParse.h"

namespace Engine::Framework {

EventAppInstallReport EventAppInstallReport::FromSystemInfo() {
    SystemInfoManager& info = SystemInfoManager::Instance();
    EventAppInstallReport report;
    report.DeviceBrand = info.DeviceName();
    report.DeviceModel = info.DeviceModel();
    // fmt writes the shortest text that reads back as the same float, whereas std::to_string would
    // append six decimals.
    report.DeviceScreenH = fmt::format("{}", info.ScreenHeight());
    report.DeviceScreenW = fmt::format("{}", info.ScreenWidth());
    report.DeviceRam = std::to_string(info.SystemMemorySize());
    report.DeviceLang = info.SystemLang();
    report.DeviceCategory = info.GetDeviceCategory();
    return report;
}

std::string EventReportCacheStruct::ListToJson(const std::vector<EventReportCacheStruct>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& entry : list) {
        nlohmann::ordered_json item;
        item["Id"] = entry.Id;
        item["EndTime"] = UtcDateTime::FormatSeconds(entry.EndTime);
        item["Json"] = entry.Json;
        array.push_back(std::move(item));
    }
    // The replace handler turns invalid UTF-8 in an event's text into U+FFFD; the default handler
    // would throw. An empty list gives "[]".
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<EventReportCacheStruct>> EventReportCacheStruct::ListFromJson(
    std::string_view text) {
    std::string error;
    // Text that does not parse becomes a null value, so it fails the array test below; "[]" passes
    // and returns an empty list, not nullopt.
    const nlohmann::json array = rt::ParseJson(text, error).value_or(nlohmann::json());
    if (!array.is_array()) {
        return std::nullopt;
    }
    std::vector<EventReportCacheStruct> list;
    for (const auto& item : array) {
        const auto id = item.find("Id");
        const auto end = item.find("EndTime");
        const auto json = item.find("Json");
        // The tests run left to right, so each iterator is compared with end() before it is
        // dereferenced. An Id of 7 passes; 7.5 or "7" does not.
        if (!item.is_object() || id == item.end() || !id->is_number_integer() ||
            end == item.end() || !end->is_string() || json == item.end() || !json->is_string()) {
            return std::nullopt;
        }
        const auto endTime = UtcDateTime::Parse(end->get<std::string>());
        if (!endTime) {
            return std::nullopt;
        }
        list.push_back({id->get<int>(), *endTime, json->get<std::string>()});
    }
    return list;
}

}  // namespace Engine::Framework
