// The device record of the install and start events, and the two records
// with which the event report manager keeps failed events: in memory for
// retries (EventReportRetryStruct) and in the preference store for later
// runs (EventReportCacheStruct).
//
// The cached list is stored as a JSON array of {"Id": number, "EndTime":
// "yyyy-MM-ddTHH:mm:ss" (UTC midnight, no zone suffix), "Json": text}.
//
// Thread rule: any thread (plain values).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

// Seven device texts, filled from the system information.
struct EventAppInstallReport {
    std::string DeviceBrand;
    std::string DeviceModel;
    std::string DeviceScreenH;
    std::string DeviceScreenW;
    std::string DeviceRam;
    std::string DeviceLang;
    std::string DeviceCategory;

    // From SystemInfoManager: device name as brand, model, screen height and
    // width (decimal text of the float), memory in MB, language, category.
    static EventAppInstallReport FromSystemInfo();
};
using EventAppStartReport = EventAppInstallReport;

struct EventReportRetryStruct {
    int eventId = 0;
    int Count = 0;               // attempts left
    std::int64_t RetryTime = 0;  // Unix milliseconds (UTC) of the earliest next attempt
    std::string Json;            // the event's JSON text, sent again unchanged
};

struct EventReportCacheStruct {
    int Id = 0;
    std::int64_t EndTime = 0;  // Unix milliseconds of a UTC midnight; discarded after it
    std::string Json;

    bool operator==(const EventReportCacheStruct&) const = default;

    static std::string ListToJson(const std::vector<EventReportCacheStruct>& list);
    // nullopt when the text is not such a list (an unreadable stored list).
    static std::optional<std::vector<EventReportCacheStruct>> ListFromJson(std::string_view text);
};

}  // namespace Engine::Framework
