/*
 * Serialises the request envelopes, stamps them with the stored identity and returns them to their
 * pools.
 */
#include "framework/report/SRequestData.h"

#include "framework/report/ServerNetManager.h"

namespace Engine::Framework::Net {

void SRequestBuffCheckVersionData::SetField(const std::string& fieldName, const ObjectRef& value) {
    // A value that is not text yields null and leaves the fields untouched.
    const std::string* text = value.As<const std::string>();
    if (text == nullptr) {
        return;
    }
    if (fieldName == "AppId") {
        AppId = *text;
    } else if (fieldName == "CurrVersion") {
        CurrVersion = *text;
    }
}

nlohmann::ordered_json SRequestBuffCheckVersionData::ToJson() const {
    nlohmann::ordered_json object;
    object["app_id"] = AppId;
    object["cur_version"] = CurrVersion;
    return object;
}

nlohmann::ordered_json SRequestDataBase::ToJson() const {
    nlohmann::ordered_json object;
    object["uid"] = Uid;
    object["token"] = Token;
    object["tTime"] = TTime;
    object["bBuff"] = BBuff;
    return object;
}

void SRequestDataBase::Release(std::unique_ptr<SRequestDataBase> envelope) {
    if (!envelope) {
        return;
    }
    // The raw pointer names the object while its ownership moves into StoreSelf's argument. Clear
    // comes first because the typed envelope hands its payload back to the payload pool there.
    // After StoreSelf the object may be gone, so nothing may touch it.
    SRequestDataBase* const raw = envelope.get();
    raw->Clear();
    raw->StoreSelf(std::move(envelope));
}

void SRequestDataBase::FillIdentity() {
    const ServerNetManager::CommonRequestData identity = ServerNetManager::GetCommonRequestData();
    Uid = identity.uid;
    Token = identity.token;
    TTime = identity.ttime;
}

}  // namespace Engine::Framework::Net
