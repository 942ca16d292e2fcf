// The request envelopes of the game and version servers and their payloads.
//
// An envelope (SRequestDataBase) carries the player's stored identity and a
// payload: JSON members "uid", "token", "tTime", "bBuff" (the payload as JSON
// text) and, for SRequestDataWarp<T>, "buff" (the payload as a nested
// object). Envelopes and payloads come from per-type pools (capacity 8,
// automatic clearing) and go back through Release.
//
// Calling order for a caller: GetPooled, set payload fields (SetField or
// directly), SetBuff, then submit through ServerNetManager. From submission
// on the envelope belongs to the client.
//
// Thread rule: main thread only (the pools are not synchronised).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "framework/core/ObjectRef.h"
#include "framework/report/ServerNetData.h"
#include "framework/util/ObjectPool.h"

namespace Engine::Framework::Net {

// (success, the response or nullptr for none). The response lives for the call only.
using ServerRequestCallback = std::function<void(bool success, const CommonResponse* response)>;

inline constexpr int kServerPoolCapacity = 8;

// --- payloads ---

class SRequestBuffDataBase {
public:
    virtual ~SRequestBuffDataBase() = default;
    // Resets the payload before it goes back to its pool.
    virtual void Dispose() {}
    // Called when the payload is taken from its pool.
    virtual void LoadData() {}
    // Sets a field by name; the base ignores every name.
    virtual void SetField(const std::string& /*fieldName*/, const ObjectRef& /*value*/) {}
    // The payload's JSON object (its fields by JSON name).
    virtual nlohmann::ordered_json ToJson() const { return nlohmann::ordered_json::object(); }
};

template <typename T>
class SRequestBuffDataWarp : public SRequestBuffDataBase {
public:
    static ObjectPool<T>& Pool() {
        static ObjectPool<T>& pool =
            ObjectPool<T>::CreatePool(typeid(T).name(), kServerPoolCapacity, true);
        return pool;
    }
    static std::unique_ptr<T> GetPooled() {
        std::unique_ptr<T> payload = Pool().New();
        payload->LoadData();
        return payload;
    }
    static void Store(std::unique_ptr<T> payload) {
        if (payload) {
            payload->Dispose();
            Pool().Store(std::move(payload));
        }
    }
};

class SRequestBuffCheckVersionData : public SRequestBuffDataWarp<SRequestBuffCheckVersionData> {
public:
    std::string AppId;        // "app_id"
    std::string CurrVersion;  // "cur_version"

    void Dispose() override {
        AppId.clear();
        CurrVersion.clear();
    }
    // "AppId" and "CurrVersion" with a text value; anything else is ignored.
    void SetField(const std::string& fieldName, const ObjectRef& value) override;
    nlohmann::ordered_json ToJson() const override;
};

class SRequestBuffHeartBeatData : public SRequestBuffDataWarp<SRequestBuffHeartBeatData> {};

// For requests whose payload arrives as ready JSON text (event batches).
class SRequestBuffReportData : public SRequestBuffDataWarp<SRequestBuffReportData> {};

// --- envelopes ---

class SRequestDataBase {
public:
    virtual ~SRequestDataBase() = default;

    std::string url;                 // full request URL; not serialised
    ServerRequestCallback callback;  // may be empty; not serialised
    std::int64_t Uid = 0;            // "uid"
    std::string Token;               // "token"
    std::int64_t TTime = 0;          // "tTime"
    std::string BBuff;               // "bBuff"

    // Empties url and callback.
    virtual void Clear() {
        url.clear();
        callback = nullptr;
    }
    // "uid", "token", "tTime", "bBuff" (and "buff" in SRequestDataWarp).
    virtual nlohmann::ordered_json ToJson() const;

    // Clears the envelope and returns it (and its payload) to their pools.
    static void Release(std::unique_ptr<SRequestDataBase> envelope);

protected:
    // Uid, Token and TTime from the stored identity.
    void FillIdentity();
    // Hands the envelope to its pool; the base has none and drops it.
    virtual void StoreSelf(std::unique_ptr<SRequestDataBase> /*self*/) {}
};

template <typename TBuff>
class SRequestDataWarp : public SRequestDataBase {
public:
    std::unique_ptr<TBuff> buff;  // the payload; "buff"

    static ObjectPool<SRequestDataWarp>& Pool() {
        static ObjectPool<SRequestDataWarp>& pool = ObjectPool<SRequestDataWarp>::CreatePool(
            typeid(SRequestDataWarp).name(), kServerPoolCapacity, true);
        return pool;
    }
    // An envelope from the pool with a payload from the payload pool.
    static std::unique_ptr<SRequestDataWarp> GetPooled() {
        std::unique_ptr<SRequestDataWarp> envelope = Pool().New();
        envelope->LoadBuffData();
        return envelope;
    }
    void LoadBuffData() {
        if (!buff) {
            buff = TBuff::GetPooled();
        }
    }
    // Fills the identity and sets BBuff to the payload's JSON text.
    void SetBuff() {
        FillIdentity();
        BBuff = (buff ? buff->ToJson() : nlohmann::ordered_json::object()).dump();
    }
    // Fills the identity and sets BBuff to `buffStr`.
    void SetBuff(std::string buffStr) {
        FillIdentity();
        BBuff = std::move(buffStr);
    }
    void Clear() override {
        SRequestDataBase::Clear();
        TBuff::Store(std::move(buff));
    }
    nlohmann::ordered_json ToJson() const override {
        nlohmann::ordered_json object = SRequestDataBase::ToJson();
        object["buff"] = buff ? buff->ToJson() : nlohmann::ordered_json::object();
        return object;
    }

protected:
    void StoreSelf(std::unique_ptr<SRequestDataBase> self) override {
        Pool().Store(
            std::unique_ptr<SRequestDataWarp>(static_cast<SRequestDataWarp*>(self.release())));
    }
};

}  // namespace Engine::Framework::Net
