// ServerNetManager: the client of the version server and the game server.
//
// Every request is an envelope (SRequestData.h) with the player's stored
// identity and a payload, posted as ServerEnvelopeCodec text through the
// WebRequestManager to a base address ("<scheme>://host:port/api/v1/") plus
// a request name. Requests wait in a queue; Update (called by the application
// controller every frame, after Init) sends a heartbeat every heartBeatTime
// seconds of frame time and at most requestPerSendNum requests per frame.
//
// Outcomes reach the caller's callback on the main thread:
// - no reachability at submission, transport failure, time-out, an empty or
//   undecodable reply: (false, nullptr), logged, not retried;
// - code 0: (true, response); any other code: (false, response) after the
//   error line "commonResponse Error : <message>";
// - code -451 (login not valid): the envelope is also held, the logged-out
//   message DMsg_Engine_OffLine_Responsen is dispatched once per login
//   round, and ReLoginSuccess re-sends every held envelope in order with the
//   new token (calling its callback a second time).
// The debug log of requests and replies never shows a login token.
//
// Ownership: submitted envelopes belong to the client until they have been
// answered and recycled. Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/report/SRequestData.h"

namespace rt {
class WebRequest;
}

namespace Engine::Framework::Net {

class ServerNetManager : public Singleton<ServerNetManager> {
public:
    // Request names appended to a base address.
    static constexpr const char* SERVER_REQUEST_ADDRESS_CHECK_VERSION = "check_version";
    static constexpr const char* SERVER_REQUEST_ADDRESS_CHECK_VERSION_GRAY = "check_version_gray";
    static constexpr const char* SERVER_REQUEST_ADDRESS_LOGIN = "login";
    static constexpr const char* SERVER_REQUEST_ADDRESS_HERTBEAT = "heart_beat";
    // Preference keys of the stored identity (written by the game code after its login).
    static constexpr const char* SERVER_REQUEST_UID_KEY = "server_request_uid_key";
    static constexpr const char* SERVER_REQUEST_TOKEN_KEY = "server_request_token_key";
    static constexpr const char* SERVER_REQUEST_TTIME_KEY = "server_request_ttime_key";

    // The compiled-in base addresses (hosts from BuildConfig; ports and path fixed).
    static std::string SERVER_REQUEST_VERSION_ADDRESS_PUBLISH();
    static std::string SERVER_REQUEST_VERSION_ADDRESS_DEVELOP();
    static std::string SERVER_REQUEST_VERSION_ADDRESS_LOCAL();
    static std::string SERVER_REQUEST_GAME_ADDRESS_PUBLISH();
    static std::string SERVER_REQUEST_GAME_ADDRESS_DEVELOP();
    static std::string SERVER_REQUEST_GAME_ADDRESS_LOCAL();

    static constexpr int requestPerSendNum = 5;
    static constexpr float heartBeatTime = 30.0f;  // seconds between heartbeats

    struct CommonRequestData {
        std::int64_t uid = 0;
        std::string token;
        std::int64_t ttime = 0;
    };
    // The stored identity; a missing or unparsable number reads as 0.
    static CommonRequestData GetCommonRequestData();
    static std::int64_t GetTtime();
    // The Base64 text of the zlib-compressed UTF-8 bytes of postStr.
    static std::string GetToBase64String(const std::string& postStr);

    void Init();
    void InitValue();
    void SetVersionServerAddress();
    void SetGameServerAddress();
    void SetRemoteServerGameAddress(const std::string& serverGameAddress);
    // Points the version requests elsewhere (a test server, a studio's own).
    void SetRemoteServerVersionAddress(const std::string& serverVersionAddress);
    void SetRemoteServerName(const std::string& serverName);
    const std::string& ServerName() const { return strServerName; }
    const std::string& VersionServerAddress() const { return strServerRequestVersionAddress; }
    const std::string& GameServerAddress() const { return strServerRequestAddress; }

    void SendRequestVersion(const std::string& path, std::unique_ptr<SRequestDataBase> requestData,
                            ServerRequestCallback callback);
    void SendRequest(const std::string& path, std::unique_ptr<SRequestDataBase> requestData,
                     ServerRequestCallback callback);
    void SendRequest(const std::string& path, const std::string& requestDataJson,
                     ServerRequestCallback callback);
    void SendHeartBeatRequest();
    void DoSendRequest(std::unique_ptr<SRequestDataBase> requestData);

    void Update();
    void PerFrameSendRequest();
    void RealSendRequest(std::unique_ptr<SRequestDataBase> requestData);

    void ReLoginSuccess();
    void ReLoginFailed();

    bool IsInit() const { return isInit; }
    bool IsLogining() const { return isLogining; }
    std::size_t QueuedCount() const { return requestDataQueue.size(); }
    std::size_t HeldCount() const { return _offlineRequestDataList.size(); }

private:
    void HandleResponse(std::unique_ptr<SRequestDataBase> requestData, rt::WebRequest& request);
    static void Answer(const SRequestDataBase& requestData, bool success,
                       const CommonResponse* response);

    std::deque<std::unique_ptr<SRequestDataBase>> requestDataQueue;
    std::string strServerRequestVersionAddress;
    std::string strServerRequestAddress;
    std::string strServerName;
    bool isInit = false;
    bool isLogining = false;
    std::vector<std::unique_ptr<SRequestDataBase>> _offlineRequestDataList;
    float heartBeatTimer = 0.0f;
};

}  // namespace Engine::Framework::Net
