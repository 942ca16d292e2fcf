/*
 * Turns submitted envelopes into posts and their replies into callbacks. A submission gets its URL
 * and callback, passes the reachability check and waits in requestDataQueue until Update, idle
 * before Init, sends it. RealSendRequest encodes the envelope and hands it to the completion of
 * the post; HandleResponse decodes the reply, answers the caller and then recycles the envelope
 * or, when the login has lapsed, keeps it in _offlineRequestDataList. ReLoginSuccess or
 * ReLoginFailed has to follow, because isLogining suppresses further logged-out messages until one
 * of them clears it.
 */
#include "framework/report/ServerNetManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "framework/core/MessageDispatcher.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/net/WebRequestManager.h"
#include "framework/platform/BuildConfig.h"
#include "framework/platform/DeviceIdentity.h"
#include "framework/platform/GlobalTools.h"
#include "framework/report/ServerEnvelopeCodec.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "base/JsonParse.h"
#include "runtime/Reachability.h"

namespace Engine::Framework::Net {
namespace {

constexpr int kVersionServerPort = 6601;
constexpr int kGameServerPort = 6002;

// The trailing slash matters: request names are appended without a separator, so "login" ends up
// as /api/v1/login.
std::string BaseAddress(const char* host, int port) {
    return "https://" + std::string(host) + ":" + std::to_string(port) + "/api/v1/";
}

// Accepts only text that is a decimal integer from end to end: "42" gives 42, while "42x", " 42",
// "+42" and a value beyond 64 bits give 0. from_chars reports errors by value and ignores the
// locale, so bad stored text cannot throw here.
std::int64_t ParseStoredNumber(const std::string& text) {
    std::int64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty() ? value : 0;
}

// Matches a part of the name in any letter case, so "Token" and "accessToken" are caught, and so
// is a harmless "tokenCount".
bool NamesAToken(const std::string& key) {
    std::string lower(key);
    // The unsigned char parameter is needed: tolower is undefined for negative values, which
    // non-ASCII bytes are where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("token") != std::string::npos;
}

// Drops every member naming a token, at any depth, also inside strings that
// hold JSON objects (the payload texts "bBuff"), so a debug log never shows one.
template <typename Json>
void RemoveTokens(Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (NamesAToken(it.key())) {
                // erase returns the position after the removed member, so only the other branch
                // advances the iterator.
                it = value.erase(it);
            } else {
                RemoveTokens(it.value());
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value) {
            RemoveTokens(element);
        }
    } else if (value.is_string()) {
        const std::string& text = value.template get_ref<const std::string&>();
        // The first character decides whether parsing is worth trying, which spares plain strings
        // such as messages.
        if (text.empty() || (text.front() != '{' && text.front() != '[')) {
            return;
        }
        std::string error;
        if (std::optional<nlohmann::ordered_json> inner = rt::ParseOrderedJson(text, error)) {
            RemoveTokens(*inner);
            // The string is replaced by its filtered JSON, written compactly whatever its spacing
            // was. The reference `text` points into value and must not be used after this
            // assignment.
            value = inner->dump();
        }
    }
}

// Works on a copy because RemoveTokens edits in place, and HandleResponse still reads the full
// reply after logging it.
template <typename Json>
std::string ForTheLog(Json value) {
    RemoveTokens(value);
    return DeviceIdentity::Mask(value.dump());  // device identifiers only as fingerprints
}

}  // namespace

std::string ServerNetManager::SERVER_REQUEST_VERSION_ADDRESS_PUBLISH() {
    return BaseAddress(BuildConfig::kVersionServerHostPublish, kVersionServerPort);
}
std::string ServerNetManager::SERVER_REQUEST_VERSION_ADDRESS_DEVELOP() {
    return BaseAddress(BuildConfig::kVersionServerHostDevelop, kVersionServerPort);
}
std::string ServerNetManager::SERVER_REQUEST_VERSION_ADDRESS_LOCAL() {
    return BaseAddress(BuildConfig::kVersionServerHostLocal, kVersionServerPort);
}
std::string ServerNetManager::SERVER_REQUEST_GAME_ADDRESS_PUBLISH() {
    return BaseAddress(BuildConfig::kGameServerHostPublish, kGameServerPort);
}
std::string ServerNetManager::SERVER_REQUEST_GAME_ADDRESS_DEVELOP() {
    return BaseAddress(BuildConfig::kGameServerHostDevelop, kGameServerPort);
}
std::string ServerNetManager::SERVER_REQUEST_GAME_ADDRESS_LOCAL() {
    return BaseAddress(BuildConfig::kGameServerHostLocal, kGameServerPort);
}

// Reads the preferences anew on every call, so ReLoginSuccess picks up whatever the latest login
// has stored.
ServerNetManager::CommonRequestData ServerNetManager::GetCommonRequestData() {
    return {ParseStoredNumber(PlayerPrefsTool::GetString(SERVER_REQUEST_UID_KEY)),
            PlayerPrefsTool::GetString(SERVER_REQUEST_TOKEN_KEY), GetTtime()};
}

std::int64_t ServerNetManager::GetTtime() {
    return ParseStoredNumber(PlayerPrefsTool::GetString(SERVER_REQUEST_TTIME_KEY));
}

std::string ServerNetManager::GetToBase64String(const std::string& postStr) {
    return ServerEnvelopeCodec::Encode(postStr);
}

// Puts both server addresses back to the compiled-in ones, so the SetRemoteServer address setters
// take lasting effect only when called after this.
void ServerNetManager::Init() {
    heartBeatTimer = 0.0f;
    isInit = true;
    SetVersionServerAddress();
    SetGameServerAddress();
}

// Stops Update until the next Init. Queued and held envelopes stay, so sending resumes with them.
void ServerNetManager::InitValue() {
    heartBeatTimer = 0.0f;
    isInit = false;
}

void ServerNetManager::SetVersionServerAddress() {
    // The local switch counts only while the develop switch is on; with the develop switch off the
    // publish server is chosen whatever the local one says.
    if (!GlobalTools::bIsUseDevelopServer) {
        strServerRequestVersionAddress = SERVER_REQUEST_VERSION_ADDRESS_PUBLISH();
    } else if (!GlobalTools::bIsUseLocalServer) {
        strServerRequestVersionAddress = SERVER_REQUEST_VERSION_ADDRESS_DEVELOP();
    } else {
        strServerRequestVersionAddress = SERVER_REQUEST_VERSION_ADDRESS_LOCAL();
    }
}

void ServerNetManager::SetGameServerAddress() {
    if (!GlobalTools::bIsUseDevelopServer) {
        strServerRequestAddress = SERVER_REQUEST_GAME_ADDRESS_PUBLISH();
    } else if (!GlobalTools::bIsUseLocalServer) {
        strServerRequestAddress = SERVER_REQUEST_GAME_ADDRESS_DEVELOP();
    } else {
        strServerRequestAddress = SERVER_REQUEST_GAME_ADDRESS_LOCAL();
    }
}

// The address is used exactly as given, so it needs the scheme, the port and the closing slash
// that the compiled-in ones have.
void ServerNetManager::SetRemoteServerGameAddress(const std::string& serverGameAddress) {
    strServerRequestAddress = serverGameAddress;
    LogUtils::Log("SetRemoteServerGameAddress strServerRequestAddress=" +
                  LogUtils::Printable(strServerRequestAddress));
}

void ServerNetManager::SetRemoteServerVersionAddress(const std::string& serverVersionAddress) {
    strServerRequestVersionAddress = serverVersionAddress;
    LogUtils::Log("SetRemoteServerVersionAddress strServerRequestVersionAddress=" +
                  LogUtils::Printable(strServerRequestVersionAddress));
}

void ServerNetManager::SetRemoteServerName(const std::string& serverName) {
    strServerName = serverName;
    LogUtils::Log("SetRemoteServerName strServerName=" + LogUtils::Printable(strServerName));
}

void ServerNetManager::SendRequestVersion(const std::string& path,
                                          std::unique_ptr<SRequestDataBase> requestData,
                                          ServerRequestCallback callback) {
    // A null envelope is dropped without calling the callback, so no answer follows.
    if (!requestData) {
        return;
    }
    // The URL is final from here on: a later address change affects neither queued envelopes nor
    // those held for a new login.
    requestData->url = strServerRequestVersionAddress + path;
    requestData->callback = std::move(callback);
    DoSendRequest(std::move(requestData));
}

void ServerNetManager::SendRequest(const std::string& path,
                                   std::unique_ptr<SRequestDataBase> requestData,
                                   ServerRequestCallback callback) {
    if (!requestData) {
        return;
    }
    requestData->url = strServerRequestAddress + path;
    requestData->callback = std::move(callback);
    DoSendRequest(std::move(requestData));
}

void ServerNetManager::SendRequest(const std::string& path, const std::string& requestDataJson,
                                   ServerRequestCallback callback) {
    auto envelope = SRequestDataWarp<SRequestBuffReportData>::GetPooled();
    envelope->SetBuff(requestDataJson);
    SendRequest(path, std::move(envelope), std::move(callback));
}

// No callback is passed, so Answer has nothing to call, but a -451 reply to a heartbeat still
// opens a login round like that of any other request.
void ServerNetManager::SendHeartBeatRequest() {
    auto envelope = SRequestDataWarp<SRequestBuffHeartBeatData>::GetPooled();
    envelope->SetBuff();
    SendRequest(SERVER_REQUEST_ADDRESS_HERTBEAT, std::move(envelope), nullptr);
}

// Without a network the callback runs before this method returns, so callers must be ready to be
// answered from inside SendRequest. Otherwise the envelope only joins the queue and leaves with a
// later drain.
void ServerNetManager::DoSendRequest(std::unique_ptr<SRequestDataBase> requestData) {
    if (rt::Reachability::Current() == rt::NetworkReachability::NotReachable) {
        // Answered rather than dropped: a caller waiting for the outcome would wait for ever.
        LogUtils::LogWarning("ServerNetManager: no network, request dropped: " +
                             LogUtils::Printable(requestData->url));
        Answer(*requestData, false, nullptr);
        SRequestDataBase::Release(std::move(requestData));
        return;
    }
    requestDataQueue.push_back(std::move(requestData));
}

void ServerNetManager::Update() {
    if (!isInit) {
        return;
    }
    heartBeatTimer += rt::Time::deltaTime();
    if (heartBeatTimer >= heartBeatTime) {
        // Set to zero rather than reduced by the interval: if a slow frame takes the timer from
        // 29.9 to 31.0, one heartbeat goes out and the extra second is forgotten.
        heartBeatTimer = 0.0f;
        SendHeartBeatRequest();
    }
    // Runs after the heartbeat was queued, so the heartbeat leaves in the same frame when fewer
    // than requestPerSendNum requests are ahead of it.
    PerFrameSendRequest();
}

void ServerNetManager::PerFrameSendRequest() {
    // The count is fixed before the loop, which caps the work of a frame: 12 waiting requests
    // leave as 5, 5 and 2 over three frames.
    const std::size_t n =
        std::min(requestDataQueue.size(), static_cast<std::size_t>(requestPerSendNum));
    for (std::size_t i = 0; i < n && !requestDataQueue.empty(); ++i) {
        std::unique_ptr<SRequestDataBase> requestData = std::move(requestDataQueue.front());
        requestDataQueue.pop_front();
        RealSendRequest(std::move(requestData));
    }
}

void ServerNetManager::RealSendRequest(std::unique_ptr<SRequestDataBase> requestData) {
    // Serialised at the time of sending, not of submission, so fields changed in between, such as
    // the Token and TTime set by ReLoginSuccess, are read as they are now.
    const nlohmann::ordered_json envelope = requestData->ToJson();
    const std::string json = envelope.dump();
    const std::string body = GetToBase64String(json);
    if (GlobalTools::bIsDebugMode) {
        LogUtils::Log("ServerNetManager:SendRequest:" + LogUtils::Printable(requestData->url) +
                      " " + ForTheLog(envelope));
    }
    // Copied before the envelope moves into the holder; after that requestData is null and its url
    // can no longer be read through it.
    const std::string url = requestData->url;
    // std::function needs a copyable callable: the envelope travels in a shared holder.
    auto holder = std::make_shared<std::unique_ptr<SRequestDataBase>>(std::move(requestData));
    // The completion moves the envelope out of the holder, so a second call would pass null, which
    // HandleResponse ignores. It also captures `this` as a plain pointer, so the manager must
    // outlive each pending post.
    WebRequestManager::Instance().Post(
        url, std::vector<std::uint8_t>(body.begin(), body.end()),
        [this, holder](rt::WebRequest& request) { HandleResponse(std::move(*holder), request); });
}

// The response pointer is null when no readable reply exists. Otherwise it refers to a local of
// HandleResponse, so a callback must copy what it wants to keep.
void ServerNetManager::Answer(const SRequestDataBase& requestData, bool success,
                              const CommonResponse* response) {
    if (!requestData.callback) {
        return;
    }
    try {
        requestData.callback(success, response);
    } catch (...) {
        // One caller's fault must not strand the envelope or the re-login state.
        LogUtils::LogException(std::current_exception());
    }
}

// Takes ownership of the envelope. Each path answers first and only then releases or holds it,
// because the callback is stored in the envelope itself.
void ServerNetManager::HandleResponse(std::unique_ptr<SRequestDataBase> requestData,
                                      rt::WebRequest& request) {
    if (!requestData) {
        return;
    }
    const std::string text = request.text();
    if (!request.error().empty() || !request.hasResponseBuffer() || text.empty()) {
        Answer(*requestData, false, nullptr);
        SRequestDataBase::Release(std::move(requestData));
        if (GlobalTools::bIsDebugMode) {
            LogUtils::LogError("ServerNetManager:Request Error - " +
                               LogUtils::Printable(request.error()));
        }
        return;
    }
    const ServerEnvelopeCodec::Decoded decoded = ServerEnvelopeCodec::Decode(text);
    std::string jsonError;
    const std::optional<nlohmann::ordered_json> parsed =
        decoded.ok() ? rt::ParseOrderedJson(decoded.text, jsonError) : std::nullopt;
    if (!parsed) {
        // Names the stage that failed: jsonError has a meaning only once the decoding before it
        // has succeeded.
        const std::string reason =
            decoded.ok() ? "the body is not JSON: " + jsonError : decoded.reason;
        LogUtils::LogError("ServerNetManager: unreadable response from " +
                           LogUtils::Printable(requestData->url) + ": " +
                           LogUtils::Printable(reason));
        Answer(*requestData, false, nullptr);
        SRequestDataBase::Release(std::move(requestData));
        return;
    }
    const nlohmann::ordered_json& document = *parsed;
    if (GlobalTools::bIsDebugMode) {
        LogUtils::Log("ServerNetManager:Response:Path: " + LogUtils::Printable(requestData->url) +
                      "  Response: " + ForTheLog(document));
    }
    const CommonResponse response = CommonResponse::FromJson(document);
    if (response.Code == CommonResponse::CODE_SUCCESS) {
        Answer(*requestData, true, &response);
        SRequestDataBase::Release(std::move(requestData));
        return;
    }
    LogUtils::LogError("commonResponse Error : " + LogUtils::Printable(response.Message));
    Answer(*requestData, false, &response);
    if (response.Code != CommonResponse::CODE_OFFLINE) {
        SRequestDataBase::Release(std::move(requestData));
        return;
    }
    // Held before the message goes out, so a listener that logs in and calls ReLoginSuccess during
    // the dispatch finds this envelope in the list.
    _offlineRequestDataList.push_back(std::move(requestData));
    if (!isLogining) {
        // Set before the dispatch: a listener may end the login round at once, and setting the
        // flag afterwards would leave it stuck at true. If three requests come back with -451
        // together, three envelopes are held but one message is sent.
        isLogining = true;
        MessageDispatcher::Instance().DispatchMessage(
            static_cast<int>(EDispatcherEngineMsg::DMsg_Engine_OffLine_Responsen), ObjectRef());
    }
}

void ServerNetManager::ReLoginSuccess() {
    // Taken out first: a re-sent envelope answered -451 at once must not join the list being
    // walked.
    std::vector<std::unique_ptr<SRequestDataBase>> held;
    held.swap(_offlineRequestDataList);
    // The new identity must already be in the preferences when this is called, or the held
    // envelopes go out with the old token.
    const CommonRequestData identity = GetCommonRequestData();
    for (auto& requestData : held) {
        // Just the token and the time are replaced; URL, payload and callback stay as first
        // submitted.
        requestData->Token = identity.token;
        requestData->TTime = identity.ttime;
        // Goes through the normal submission, so held envelopes line up behind requests already
        // queued and are answered with a failure if the network has gone.
        DoSendRequest(std::move(requestData));
    }
    isLogining = false;
}

// Held envelopes stay in the list. The next -451 reply dispatches the logged-out message again,
// and a later successful login re-sends them all.
void ServerNetManager::ReLoginFailed() {
    isLogining = false;
}

}  // namespace Engine::Framework::Net
