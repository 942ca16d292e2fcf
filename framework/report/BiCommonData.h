// The records of the analytics uploads: BiCommonDataBase (the base record of
// application and device data, and the part of every event record copied
// from it), BiCommonData<T> (an event record with a properties object of
// type T) and the properties types.
//
// Records and properties objects cycle through per-type pools (capacity 8,
// automatic clearing on): GetPooled takes one, Recycle hands a record and its
// properties back.
//
// JSON: the members in the order declared below under the names in the
// comments, absent optional members as null, "properties" as a nested
// object. The reconnect fields are not written.
//
// Thread rule: main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/util/ObjectPool.h"

namespace Engine::Framework {

class BiPropertiesBase {
public:
    virtual ~BiPropertiesBase() = default;
    virtual void Dispose() {}
    // Called when taken from the pool.
    virtual void LoadData() {}
    virtual void SetParam(const std::vector<std::string>& /*paramArray*/) {}
    // The members as a JSON object.
    virtual nlohmann::ordered_json ToJson() const { return nlohmann::ordered_json::object(); }
};

template <typename T>
class BiPropertiesHelper {
public:
    static ObjectPool<T>& Pool() {
        static ObjectPool<T>& pool =
            ObjectPool<T>::CreatePool("BiPropertiesHelper_" + T::kPoolName, 8, true);
        return pool;
    }
    static std::unique_ptr<T> GetPooled() {
        std::unique_ptr<T> properties = Pool().New();
        properties->LoadData();
        return properties;
    }
    static void Store(std::unique_ptr<T> properties) {
        if (properties) {
            properties->Dispose();
            Pool().Store(std::move(properties));
        }
    }
};

// The seven device texts, read from the system information by LoadData.
class BiDeviceProperties : public BiPropertiesBase {
public:
    static inline const std::string kPoolName = "BiDeviceProperties";
    std::string DeviceBrand;     // "_device_brand": the device name
    std::string DeviceModel;     // "_device_model"
    std::string DeviceScreenH;   // "_device_screen_h"
    std::string DeviceScreenW;   // "_device_screen_w"
    std::string DeviceRam;       // "_device_ram"
    std::string DeviceLang;      // "_device_lang"
    std::string DeviceCategory;  // "_device_category"

    void LoadData() override;
    nlohmann::ordered_json ToJson() const override;
};

class BiTechFunnelProperties : public BiPropertiesBase {
public:
    static inline const std::string kPoolName = "BiTechFunnelProperties";
    std::string EventId;        // "_event_id"
    std::string EventName;      // "_event_name"
    std::string EventDuration;  // "_event_duration": milliseconds since the start event

    // [id, name, duration]
    void SetParam(const std::vector<std::string>& paramArray) override;
    void Dispose() override { *this = BiTechFunnelProperties(); }
    nlohmann::ordered_json ToJson() const override;
};

class BiHotUpdateProperties : public BiPropertiesBase {
public:
    static inline const std::string kPoolName = "BiHotUpdateProperties";
    std::string EventId;    // "_hot_res_version"
    std::string EventName;  // "_hot_type"

    // [hot version, hot type]
    void SetParam(const std::vector<std::string>& paramArray) override;
    void Dispose() override { *this = BiHotUpdateProperties(); }
    nlohmann::ordered_json ToJson() const override;
};

class BiCommonDataBase {
public:
    virtual ~BiCommonDataBase() = default;

    std::string AppId;                        // "_app_id"
    std::optional<std::string> PackageName;   // "_package_name"
    std::optional<std::string> AppChannelId;  // "_app_channel_id"
    std::string AppVersion;                   // "_app_version": version at first install
    std::string AppGameVersion;               // "_app_game_version"
    std::string AppResVersion;                // "_app_res_version"
    std::string AppInstallId;                 // "_app_install_id"
    std::string AppActivateId;                // "_app_activate_id"
    std::string DeviceId;                     // "_device_id"
    std::string AdId;                         // "_ad_id"
    std::optional<std::string> AndroidId;     // "_androidid"
    std::optional<std::string> Idfv;          // "_idfv"
    std::string OsType;                       // "_os_type"
    std::string OsVersion;                    // "_os_version"
    std::string OsTimezoneOffset;             // "_os_timezone_offset"
    std::int64_t OsTimestamp = 0;             // "_os_timestamp", Unix milliseconds
    int DeviceNetworkType = 0;                // "_device_network_type"
    std::string AppLang;                      // "_app_lang"
    std::optional<std::string> EventName;     // "_event_name"
    std::optional<std::string> SubEventName;  // "_sub_event_name": never set
    std::string AppUserId;                    // "_app_user_id"

    // Not written.
    bool IsReconnect = false;
    int ReconnectCount = 0;
    std::int64_t ReconnectTickCount = 0;  // Unix milliseconds of the next attempt
    bool IsSilence = false;               // no user-visible message on failure

    void NeedReconnect() {
        IsSilence = false;
        IsReconnect = true;
        ReconnectCount = 1;
    }
    void NeedSilenceReconnect() {
        IsReconnect = true;
        IsSilence = true;
        ReconnectCount = 1;
    }
    virtual void Clear() {}

    nlohmann::ordered_json ToJson() const;

    // Clears the record and hands it (and its properties) back to its pool.
    static void Recycle(std::unique_ptr<BiCommonDataBase> record);

protected:
    virtual void WriteProperties(nlohmann::ordered_json& /*out*/) const {}
    // The base record has no pool: it is simply deleted.
    virtual void StoreInPool(std::unique_ptr<BiCommonDataBase> self) { self.reset(); }
};

template <typename T>
class BiCommonData : public BiCommonDataBase {
public:
    std::unique_ptr<T> Properties;  // "properties"

    static ObjectPool<BiCommonData>& Pool() {
        static ObjectPool<BiCommonData>& pool =
            ObjectPool<BiCommonData>::CreatePool("BiCommonData_" + T::kPoolName, 8, true);
        return pool;
    }
    static std::unique_ptr<BiCommonData> GetPooled() {
        std::unique_ptr<BiCommonData> record = Pool().New();
        record->LoadPropertiesData();
        return record;
    }
    void LoadPropertiesData() { Properties = BiPropertiesHelper<T>::GetPooled(); }

    // Every member but the event names and the time stamp, and the reconnect
    // fields but the due time; the time stamp becomes now.
    void CopyFrom(const BiCommonDataBase& dataBase, std::int64_t nowUnixMillis) {
        std::unique_ptr<T> keep = std::move(Properties);
        const std::optional<std::string> eventName = EventName;
        const std::optional<std::string> subEventName = SubEventName;
        const std::int64_t reconnectTick = ReconnectTickCount;
        static_cast<BiCommonDataBase&>(*this) = dataBase;
        EventName = eventName;
        SubEventName = subEventName;
        ReconnectTickCount = reconnectTick;
        OsTimestamp = nowUnixMillis;
        Properties = std::move(keep);
    }
    void SetEventName(const std::string& eventName) { EventName = eventName; }

    void Clear() override {
        BiPropertiesHelper<T>::Store(std::move(Properties));
        static_cast<BiCommonDataBase&>(*this) = BiCommonDataBase();
    }

protected:
    void WriteProperties(nlohmann::ordered_json& out) const override {
        out["properties"] = Properties ? Properties->ToJson() : nlohmann::ordered_json(nullptr);
    }
    void StoreInPool(std::unique_ptr<BiCommonDataBase> self) override {
        Pool().Store(std::unique_ptr<BiCommonData>(static_cast<BiCommonData*>(self.release())));
    }
};

}  // namespace Engine::Framework
