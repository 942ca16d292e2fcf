#include "tools/vesk/GameServerEndpoints.h"

#include <cstdio>

#include "framework/report/ServerEnvelopeCodec.h"
#include "framework/report/ServerNetData.h"
#include "framework/util/LogUtils.h"
#include "base/JsonParse.h"

namespace vesk::tool {
namespace {

using Json = GameServerEndpoints::Json;
using Engine::Framework::LogUtils;
using Engine::Framework::ServerEnvelopeCodec;

constexpr const char* kAnalyticsPath = "/dt/api/event/log";
constexpr const char* kEventLogSuffix = "/api/v1/event_log";
constexpr const char* kHeartBeatSuffix = "/api/v1/heart_beat";

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Json DecodeAny(std::string_view body, std::string& error) {
    const ServerEnvelopeCodec::Decoded decoded = ServerEnvelopeCodec::DecodeJson(body);
    if (!decoded.ok()) {
        error = decoded.reason;
        return {};
    }
    std::optional<Json> json = rt::ParseOrderedJson(decoded.text, error);
    if (!json) {
        error = "the body is not JSON: " + error;
        return {};
    }
    return std::move(*json);
}

// A member holding JSON text, parsed; kept as text when it is empty or not JSON.
Json NestedJson(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) {
        return nullptr;
    }
    if (!it->is_string() || it->get<std::string>().empty()) {
        return *it;
    }
    std::string error;
    std::optional<Json> nested = rt::ParseOrderedJson(it->get<std::string>(), error);
    return nested ? std::move(*nested) : *it;
}

}  // namespace

std::string GameServerEndpoints::EncodedReply(std::string_view payload) {
    Engine::Framework::Net::CommonResponse reply;
    reply.Code = Engine::Framework::Net::CommonResponse::CODE_SUCCESS;
    reply.BBuff = std::string(payload);
    return ServerEnvelopeCodec::Encode(reply.ToJson().dump());
}

GameServerEndpoints::DecodedBody GameServerEndpoints::DecodeObject(std::string_view body) {
    DecodedBody decoded;
    decoded.json = DecodeAny(body, decoded.error);
    if (decoded.error.empty() && !decoded.json.is_object()) {
        decoded.error = "not a request envelope";
    }
    return decoded;
}

void GameServerEndpoints::Register(httplib::Server& server) {
    // Every body these endpoints take is an envelope: longer ones are answered 413 unread.
    server.set_payload_max_length(ServerEnvelopeCodec::kMaxBodyBytes);
    server.Post(R"(/.*)",
                [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
}

void GameServerEndpoints::Handle(const httplib::Request& req, httplib::Response& res) {
    if (req.path == kAnalyticsPath) {
        HandleAnalytics(req, res);
    } else if (EndsWith(req.path, kEventLogSuffix)) {
        HandleEventLog(req, res);
    } else if (EndsWith(req.path, kHeartBeatSuffix)) {
        res.set_content(EncodedReply(""), "text/plain");
    } else {
        Warn(req.path, "no such endpoint");
        res.status = 404;
    }
}

void GameServerEndpoints::HandleAnalytics(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    const Json events = DecodeAny(req.body, error);
    if (error.empty() && (!events.is_array() || events.empty())) {
        error = "not a JSON array of events";
    }
    if (!error.empty()) {
        return Reject(req, res, error);
    }
    for (const Json& event : events) {
        Print(Json{{"source", "analytics"}, {"event", event}});
    }
    res.set_content("{}", "application/json");
}

void GameServerEndpoints::HandleEventLog(const httplib::Request& req, httplib::Response& res) {
    const DecodedBody decoded = DecodeObject(req.body);
    if (!decoded.error.empty()) {
        return Reject(req, res, decoded.error);
    }
    const Json& envelope = decoded.json;
    const Json record = NestedJson(envelope, "bBuff");
    if (!record.is_object()) {
        return Reject(req, res, "\"bBuff\" holds no event record");
    }
    Json event = Json::object();
    for (const auto& [name, value] : record.items()) {
        const bool nested = name == "base_data" || name == "common_data" || name == "properties";
        event[name] = nested ? NestedJson(record, name.c_str()) : value;
    }
    // The login token stays out of the line: it would let a reader act as the player.
    Json line{{"source", "game_server"}, {"request", "event_log"}};
    line["uid"] = envelope.value("uid", Json(nullptr));
    line["tTime"] = envelope.value("tTime", Json(nullptr));
    line["event"] = std::move(event);
    Print(line);
    res.set_content(EncodedReply(""), "text/plain");
}

void GameServerEndpoints::Reject(const httplib::Request& req, httplib::Response& res,
                                 const std::string& why) {
    Warn(req.path, "undecodable body (" + std::to_string(req.body.size()) + " bytes): " + why);
    res.status = 400;
}

void GameServerEndpoints::Print(const Json& line) {
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::lock_guard lock(m_outputMutex);
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

void GameServerEndpoints::Warn(const std::string& path, const std::string& what) {
    std::lock_guard lock(m_outputMutex);
    std::fprintf(stderr, "%s: %s: %s\n", m_command.c_str(), LogUtils::Printable(path).c_str(),
                 LogUtils::Printable(what).c_str());
    std::fflush(stderr);
}

}  // namespace vesk::tool
