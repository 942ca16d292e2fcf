// vesk events tail: a local HTTPS endpoint on 127.0.0.1 that stands in for
// both the analytics endpoint and the game server's "event_log" request, so
// a studio can watch what its game sends. Each event becomes one JSON line
// on stdout; "event_log" and "heart_beat" requests are answered with an
// encoded success response. The login token of a game server request is
// never printed. A body that does not decode is reported on stderr and
// answered 400; the endpoint keeps running until SIGINT or SIGTERM.
//
// Outside input stays harmless: bodies are bounded by the envelope codec's
// limits (longer ones are answered 413 before they are decoded), control
// characters of request paths are escaped before they reach the terminal,
// and every connection gets short time-outs and one request, on a pool with
// room for many clients, so a few slow or silent clients on loopback cannot
// hold every worker.
//
// Both request kinds carry the Base64 text of zlib-compressed UTF-8 JSON:
// an analytics upload is an array holding one event object; a game server
// request is the envelope {"uid","token","tTime","bBuff","buff"} whose
// "bBuff" is the event record's JSON text, itself holding the base data,
// common data and properties as JSON texts.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <pthread.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "framework/report/ServerEnvelopeCodec.h"
#include "runtime/JsonParse.h"
#include "tools/vesk/Commands.h"

namespace vesk::tool {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kAnalyticsPath = "/dt/api/event/log";
constexpr const char* kEventLogSuffix = "/api/v1/event_log";
constexpr const char* kHeartBeatSuffix = "/api/v1/heart_beat";
constexpr const char* kSuccessResponse = R"({"code":0,"message":"","bBuff":""})";
// Loopback answers within milliseconds; a client silent for this long is gone or hostile.
constexpr std::chrono::milliseconds kConnectionTimeout{1000};
constexpr std::size_t kWorkerThreads = 64;

// The text with every control character written as \xNN, so a request path
// cannot move the cursor, clear the screen or retitle the terminal.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The JSON a body carries, or the reason it does not decode.
struct DecodedBody {
    Json json;
    std::string error;
};

DecodedBody DecodeBody(std::string_view body) {
    const Engine::Framework::ServerEnvelopeCodec::Decoded decoded =
        Engine::Framework::ServerEnvelopeCodec::DecodeJson(body);
    if (!decoded.ok()) {
        return {{}, decoded.reason};
    }
    std::string error;
    std::optional<Json> json = rt::ParseOrderedJson(decoded.text, error);
    if (!json) {
        return {{}, "the body is not JSON: " + error};
    }
    return {std::move(*json), {}};
}

std::string SuccessResponse() {
    return Engine::Framework::ServerEnvelopeCodec::Encode(kSuccessResponse);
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

class Tail {
public:
    void Register(httplib::Server& server) {
        server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res);
        });
    }

private:
    void Handle(const httplib::Request& req, httplib::Response& res) {
        if (req.path == kAnalyticsPath) {
            HandleAnalytics(req, res);
        } else if (EndsWith(req.path, kEventLogSuffix)) {
            HandleEventLog(req, res);
        } else if (EndsWith(req.path, kHeartBeatSuffix)) {
            res.set_content(SuccessResponse(), "text/plain");
        } else {
            Warn(req.path, "no such endpoint");
            res.status = 404;
        }
    }

    void HandleAnalytics(const httplib::Request& req, httplib::Response& res) {
        DecodedBody decoded = DecodeBody(req.body);
        if (decoded.error.empty() && (!decoded.json.is_array() || decoded.json.empty())) {
            decoded.error = "not a JSON array of events";
        }
        if (!decoded.error.empty()) {
            return Reject(req, res, decoded.error);
        }
        for (const Json& event : decoded.json) {
            Print(Json{{"source", "analytics"}, {"event", event}});
        }
        res.set_content("{}", "application/json");
    }

    void HandleEventLog(const httplib::Request& req, httplib::Response& res) {
        DecodedBody decoded = DecodeBody(req.body);
        if (decoded.error.empty() && !decoded.json.is_object()) {
            decoded.error = "not a request envelope";
        }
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
            const bool nested =
                name == "base_data" || name == "common_data" || name == "properties";
            event[name] = nested ? NestedJson(record, name.c_str()) : value;
        }
        // The login token stays out of the line: it would let a reader act as the player.
        Json line{{"source", "game_server"}, {"request", "event_log"}};
        line["uid"] = envelope.value("uid", Json(nullptr));
        line["tTime"] = envelope.value("tTime", Json(nullptr));
        line["event"] = std::move(event);
        Print(line);
        res.set_content(SuccessResponse(), "text/plain");
    }

    void Reject(const httplib::Request& req, httplib::Response& res, const std::string& why) {
        Warn(req.path, "undecodable body (" + std::to_string(req.body.size()) + " bytes): " + why);
        res.status = 400;
    }

    void Print(const Json& line) {
        const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::lock_guard lock(m_outputMutex);
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
    }

    void Warn(const std::string& path, const std::string& what) {
        std::lock_guard lock(m_outputMutex);
        std::fprintf(stderr, "vesk events tail: %s: %s\n", Printable(path).c_str(),
                     Printable(what).c_str());
        std::fflush(stderr);
    }

    std::mutex m_outputMutex;
};

int RunTail(int port, const std::string& certFile, const std::string& keyFile) {
    // The signals are taken by a waiting thread, never by a handler, so
    // stopping the server happens outside signal context.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::SSLServer server(certFile.c_str(), keyFile.c_str());
    if (!server.is_valid()) {
        std::fprintf(stderr, "vesk events tail: cannot use the certificate %s with the key %s\n",
                     certFile.c_str(), keyFile.c_str());
        return 1;
    }
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server.set_read_timeout(kConnectionTimeout);
    server.set_write_timeout(kConnectionTimeout);
    server.set_keep_alive_timeout(1);
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(Engine::Framework::ServerEnvelopeCodec::kMaxBodyBytes);
    Tail tail;
    tail.Register(server);
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "vesk events tail: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::fprintf(stderr, "vesk events tail: listening on https://127.0.0.1:%d\n", bound);
    std::fflush(stderr);

    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const bool listened = server.listen_after_bind();
    if (stopper.joinable()) {
        // A listen that ended on its own still needs the waiting thread released.
        if (!listened) {
            pthread_kill(stopper.native_handle(), SIGTERM);
        }
        stopper.join();
    }
    return listened ? 0 : 1;
}

}  // namespace

void RegisterEventsCommand(CLI::App& app, int& exitCode) {
    CLI::App* events = app.add_subcommand("events", "Watch the analytics events a game sends");
    events->require_subcommand(1);
    CLI::App* tail = events->add_subcommand("tail",
                                            "Serve HTTPS on 127.0.0.1 as the analytics endpoint "
                                            "and the game server's event_log request, "
                                            "printing one JSON line per event");
    static int port = 0;
    static std::string certFile;
    static std::string keyFile;
    tail->add_option("--port", port, "Port to listen on (0: any free port, printed on stderr)")
        ->required()
        ->check(CLI::Range(0, 65535));
    tail->add_option("--cert", certFile, "PEM certificate (chain) of the endpoint")
        ->required()
        ->check(CLI::ExistingFile);
    tail->add_option("--key", keyFile, "PEM private key of the certificate")
        ->required()
        ->check(CLI::ExistingFile);
    tail->callback([&exitCode] { exitCode = RunTail(port, certFile, keyFile); });
}

}  // namespace vesk::tool
