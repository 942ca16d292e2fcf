// The records of one event uploaded to the game server as an "event_log"
// request: the event itself (LogEventData), the base data refreshed for
// every event (BaseLogEventData) and the common data fixed for the run
// (CommonLogEventData), plus the property map of an event.
//
// JSON text: members in the order declared here, under the names given in
// the comments; the nested records travel as JSON text inside string
// members, never as nested objects; absent optional members are null.
//
// Thread rule: main thread only (the fill operations read the engine).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Framework {

// A map of string to string that keeps its insertion order, as the
// "properties" text lists its keys.
class EventPropertyMap {
public:
    // Replaces the value of an existing key in place; appends a new key.
    void Set(const std::string& key, std::string value);
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return m_entries; }
    // A JSON object with the entries in insertion order.
    std::string ToJson() const;

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

struct BaseLogEventData {
    std::string AppUserId;         // "app_user_id"
    std::string AppId = "qd4012";  // "app_id"
    std::string AppVersion;        // "app_version"
    std::string AppResVersion;     // "app_res_version"
    std::string OsTimezoneOffset;  // "os_timezone_offset"
    std::int64_t OsTimestamp = 0;  // "os_timestamp", Unix milliseconds
    int DeviceNetworkType = 0;     // "device_network_type"

    // Fills every member from its source (system information, version
    // records, the clock, the platform's network status).
    void ResetData();
    std::string ToJson() const;
};

struct CommonLogEventData {
    std::optional<std::string> PackageName;   // "package_name"
    std::optional<std::string> AppChannelId;  // "app_channel_id"
    std::string AppGameVersion;               // "app_install_version"
    std::string AppInstallId;                 // "app_install_id"
    std::string AppActivateId;                // "app_activate_id"
    std::string DeviceId;                     // "device_id"
    std::string AdId;                         // "ad_id"
    std::optional<std::string> AndroidId;     // "androidid"
    std::optional<std::string> Idfv;          // "idfv"
    std::string OsType;                       // "os_type"
    std::string OsVersion;                    // "os_version"
    std::string AppLang;                      // "app_lang"

    // A record filled from its sources, drawing a new activate id (once per
    // run: the report manager makes it on first need and keeps it).
    // Reads and, when empty, writes the preference "AppInstallVersion".
    static CommonLogEventData Make();
    std::string ToJson() const;
};

struct LogEventData {
    std::string BaseData;    // "base_data": JSON text of the base record
    std::string CommonData;  // "common_data": JSON text of the common record, or ""
    int EventId = 0;         // "event_id"
    int SubEventId = 0;      // "sub_event_id"
    std::string Properties;  // "properties": JSON text of the property map

    std::string ToJson() const;
};

}  // namespace Engine::Framework
