// vesk events tail: a local HTTPS endpoint on 127.0.0.1 that stands in for
// both the analytics endpoint and the game server's "event_log" request, so
// a studio can watch what its game sends. Each event becomes one JSON line
// on stdout; "event_log" and "heart_beat" requests are answered with an
// encoded success response. The login token of a game server request is
// never printed. A body that does not decode is reported on stderr and
// answered 400; the endpoint keeps running until SIGINT or SIGTERM.
//
// Both request kinds carry the Base64 text of zlib-compressed UTF-8 JSON:
// an analytics upload is an array holding one event object; a game server
// request is the envelope {"uid","token","tTime","bBuff","buff"} whose
// "bBuff" is the event record's JSON text, itself holding the base data,
// common data and properties as JSON texts.
#include <httplib.h>
#include <openssl/evp.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tools/vesk/Commands.h"

namespace vesk::tool {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kAnalyticsPath = "/dt/api/event/log";
constexpr const char* kEventLogSuffix = "/api/v1/event_log";
constexpr const char* kHeartBeatSuffix = "/api/v1/heart_beat";
constexpr const char* kSuccessResponse = R"({"code":0,"message":"","bBuff":""})";

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Strict standard-alphabet Base64 with padding; nullopt on anything else.
std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/';
        const bool padding =
            c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text.back() == '=');
        if (!alphabet && !padding) {
            return std::nullopt;
        }
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) {
        return std::nullopt;
    }
    const std::size_t pad = text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    bytes.resize(static_cast<std::size_t>(n) - pad);
    return bytes;
}

std::string Base64Encode(std::string_view bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// RFC 1950 stream to bytes; nullopt unless it is one complete stream.
std::optional<std::string> ZlibInflate(std::string_view data) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof(chunk) - stream.avail_out);
        if (rc == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // truncated input
        }
    }
    const bool complete = rc == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return complete ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

std::string ZlibDeflate(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

// The JSON a body carries, or the reason it does not decode.
struct DecodedBody {
    Json json;
    std::string error;
};

DecodedBody DecodeBody(std::string_view body) {
    const auto bytes = Base64Decode(body);
    if (!bytes) {
        return {{}, "not Base64 text"};
    }
    const auto text = ZlibInflate(*bytes);
    if (!text) {
        return {{}, "not zlib data"};
    }
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) {
        return {{}, "not JSON"};
    }
    return {std::move(json), {}};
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
    Json nested = Json::parse(it->get<std::string>(), nullptr, false);
    return nested.is_discarded() ? *it : nested;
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
            res.set_content(Base64Encode(ZlibDeflate(kSuccessResponse)), "text/plain");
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
        res.set_content(Base64Encode(ZlibDeflate(kSuccessResponse)), "text/plain");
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
        std::fprintf(stderr, "vesk events tail: %s: %s\n", path.c_str(), what.c_str());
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
