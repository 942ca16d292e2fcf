// GameServerEndpoints: the HTTPS handlers that stand in for the analytics
// endpoint and the game server's "event_log" and "heart_beat" requests, as
// `vesk events tail` and `vesk patch server` serve them. Each event becomes
// one JSON line on stdout; game server requests are answered with an
// encoded success response. The login token of a request is never printed.
// A body that does not decode is reported on stderr and answered 400; one
// longer than the envelope limit is answered 413 unread (Register sets the
// server's payload limit). Warnings print control characters as \xNN, so a
// request path cannot drive the terminal.
//
// Both request kinds carry the Base64 text of zlib-compressed UTF-8 JSON:
// an analytics upload is an array holding one event object; a game server
// request is the envelope {"uid","token","tTime","bBuff","buff"} whose
// "bBuff" is the event record's JSON text, itself holding the base data,
// common data and properties as JSON texts.
//
// Thread rule: the handlers run on the server's worker threads; output lines
// are written whole under one lock. The object must outlive the server's
// listening.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <string_view>

namespace vesk::tool {

class GameServerEndpoints {
public:
    using Json = nlohmann::ordered_json;

    // command names the tool in warnings ("vesk events tail").
    explicit GameServerEndpoints(std::string command) : m_command(std::move(command)) {}

    // Answers every POST: analytics, event_log and heart_beat; 404 for the
    // rest. Routes registered on the server before this one take precedence.
    // Sets the server's payload limit to the envelope codec's kMaxBodyBytes.
    void Register(httplib::Server& server);

    // The encoded body of a success reply carrying `payload` as "bBuff".
    static std::string EncodedReply(std::string_view payload);
    // The JSON object inside an envelope body, or the reason it has none.
    struct DecodedBody {
        Json json;
        std::string error;
    };
    static DecodedBody DecodeObject(std::string_view body);

    // One line on stdout.
    void Print(const Json& line);
    // "<command>: <path>: <what>" on stderr.
    void Warn(const std::string& path, const std::string& what);
    // Warns about an undecodable body and answers 400.
    void Reject(const httplib::Request& req, httplib::Response& res, const std::string& why);

private:
    void Handle(const httplib::Request& req, httplib::Response& res);
    void HandleAnalytics(const httplib::Request& req, httplib::Response& res);
    void HandleEventLog(const httplib::Request& req, httplib::Response& res);

    std::string m_command;
    std::mutex m_outputMutex;
};

}  // namespace vesk::tool
