// vesk patch server: a local HTTPS stand-in for the version server and the
// patch CDN, so a studio can try a release on one machine. It serves the
// folder that `vesk patch build --record` (or `vesk patch publish`) fills,
// at the addresses of docs/nginx-patches.conf:
//
//   POST /api/v1/check_version, /api/v1/check_version_gray
//        the published reply files of --root, as they are; with --record,
//        instead, a reply made for each request from that record's text
//   GET  /repair            --repair-record, else the published repair.json
//   GET  /files/<path>      the files below --root, with byte ranges
//   POST analytics, event_log, heart_beat: as `vesk events tail`
//
// Every file is read again for every request, so a test or a studio can
// republish while the server runs. A --record that is not a JSON object is
// served too, with a warning, so a client's handling of a broken record can
// be tried; one that is not UTF-8 cannot be carried in a reply and is
// answered 500 with a warning naming the byte (build and publish refuse such
// records when they are written). On stdout: the base address
// "https://127.0.0.1:PORT/api/v1/" once listening, with --tls-dir then the
// CA certificate's path, then one JSON line per request handled.
//
// Connections that send nothing are closed after a short time-out, and the
// pool has room for many, so idle or slow clients cannot hold back a download.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/PatchFileList.h"
#include "base/JsonParse.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/GameServerEndpoints.h"
#include "tools/vesk/LocalCertificates.h"
#include "tools/vesk/LoopbackHttpsServer.h"
#include "tools/vesk/PatchPublish.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {
namespace {

namespace fs = std::filesystem;
using Json = GameServerEndpoints::Json;

constexpr const char* kCommand = "vesk patch server";
constexpr int kDefaultPort = 6601;
constexpr std::size_t kFileChunk = 64 * 1024;
// A client silent for this long is gone or hostile. Two seconds proved too
// short: on a loaded machine a launcher's TLS handshake can stall that long,
// and the server then cut it off mid-handshake.
constexpr std::chrono::milliseconds kConnectionTimeout{10000};
// Enough that a crowd of idle connections leaves workers for real clients
// (each idle one holds a worker for the time-out above).
constexpr std::size_t kWorkerThreads = 1024;

struct ServerArgs {
    std::string root;
    std::string record;
    std::string repairRecord;
    int port = kDefaultPort;
    std::string certFile;
    std::string keyFile;
    std::string tlsDir;
};

class PatchServer {
public:
    explicit PatchServer(const ServerArgs& args)
        : m_args(args), m_root(fs::weakly_canonical(args.root)), m_endpoints(kCommand) {}

    void Register(httplib::Server& server) {
        server.Post(R"(/api/v1/(check_version|check_version_gray))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        CheckVersion(req, res);
                    });
        server.Get("/repair", [this](const httplib::Request& req, httplib::Response& res) {
            Repair(req, res);
        });
        server.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            ServeFile(req, res);
        });
        m_endpoints.Register(server);
    }

private:
    // The record's text, or nullopt (warned) when it cannot be read.
    std::optional<std::string> ReadRecord(const std::string& path, const std::string& route) {
        try {
            const std::vector<std::uint8_t> bytes = ValueOrThrow(ReadWholeFile(path));
            std::string text(bytes.begin(), bytes.end());
            if (const std::optional<std::size_t> bad = FirstNonUtf8Byte(text)) {
                m_endpoints.Warn(route, path + " is not UTF-8 text (byte " + std::to_string(*bad) +
                                            "); a reply cannot carry it, answered 500");
                return std::nullopt;
            }
            std::string error;
            const std::optional<Json> parsed = rt::ParseOrderedJson(text, error);
            if (!parsed || !parsed->is_object()) {
                m_endpoints.Warn(route, path + " is not a JSON object; served as it is" +
                                            (error.empty() ? "" : " (" + error + ")"));
            }
            return text;
        } catch (const std::exception& e) {
            m_endpoints.Warn(route, e.what());
            return std::nullopt;
        }
    }

    void CheckVersion(const httplib::Request& req, httplib::Response& res) {
        const GameServerEndpoints::DecodedBody decoded =
            GameServerEndpoints::DecodeObject(req.body);
        if (!decoded.error.empty()) {
            return m_endpoints.Reject(req, res, decoded.error);
        }
        const std::string request = req.matches[1].str();
        const std::optional<std::string> reply =
            m_args.record.empty() ? PublishedFile(request, req.path) : MadeReply(req.path);
        if (!reply) {
            res.status = 500;
            return;
        }
        // The payload only: the envelope's login token is not for the log.
        Json payload = nullptr;
        if (const auto it = decoded.json.find("bBuff");
            it != decoded.json.end() && it->is_string()) {
            std::string error;
            std::optional<Json> parsed = rt::ParseOrderedJson(it->get<std::string>(), error);
            payload = parsed ? std::move(*parsed) : *it;
        }
        m_endpoints.Print(
            Json{{"source", "version_server"}, {"request", request}, {"payload", payload}});
        res.set_content(*reply, "text/plain");
    }

    std::optional<std::string> MadeReply(const std::string& route) {
        const std::optional<std::string> record = ReadRecord(m_args.record, route);
        if (!record) {
            return std::nullopt;
        }
        return GameServerEndpoints::EncodedReply(*record);
    }

    // A file published in the root, or nullopt (warned) when it cannot be read.
    std::optional<std::string> PublishedFile(const std::string& name, const std::string& route) {
        try {
            const std::vector<std::uint8_t> bytes =
                ValueOrThrow(ReadWholeFile((m_root / name).string()));
            return std::string(bytes.begin(), bytes.end());
        } catch (const std::exception& e) {
            m_endpoints.Warn(route, std::string(e.what()) +
                                        " (publish with `vesk patch build --record` or "
                                        "`vesk patch publish`)");
            return std::nullopt;
        }
    }

    void Repair(const httplib::Request& req, httplib::Response& res) {
        std::optional<std::string> record;
        if (!m_args.repairRecord.empty()) {
            record = ReadRecord(m_args.repairRecord, req.path);
        } else if (std::error_code ec;
                   fs::is_regular_file(m_root / PublishedFiles::kRepairRecord, ec)) {
            record = PublishedFile(PublishedFiles::kRepairRecord, req.path);
        } else {
            m_endpoints.Warn(req.path, "no --repair-record given and none published");
            res.status = 404;
            return;
        }
        if (!record) {
            res.status = 500;
            return;
        }
        m_endpoints.Print(Json{{"source", "version_server"}, {"request", "repair"}});
        res.set_content(*record, "application/json");
    }

    // The file below the root, or an empty path when the request names none
    // (a path that climbs out, directly or through a link, names none).
    fs::path FileOf(const std::string& relative) const {
        if (!Engine::Framework::PatchFileList::IsSafeRelativePath(relative)) {
            return {};
        }
        std::error_code ec;
        const fs::path file = fs::weakly_canonical(m_root / relative, ec);
        if (ec || !fs::is_regular_file(file, ec)) {
            return {};
        }
        const fs::path inside = file.lexically_relative(m_root);
        if (inside.empty() || *inside.begin() == "..") {
            return {};
        }
        return file;
    }

    void ServeFile(const httplib::Request& req, httplib::Response& res) {
        const fs::path file = FileOf(req.matches[1].str());
        std::error_code ec;
        const std::uintmax_t size = file.empty() ? 0 : fs::file_size(file, ec);
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        if (file.empty() || ec || !*in) {
            m_endpoints.Warn(req.path, "no such file");
            res.status = 404;
            return;
        }
        for (const auto& [first, last] : req.ranges) {
            // A range that starts at or past the end cannot be served (a
            // suffix range, first -1, always can).
            if (first >= 0 && static_cast<std::uintmax_t>(first) >= size) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
        }
        m_endpoints.Print(
            Json{{"source", "cdn"},
                 {"path", req.path},
                 {"range",
                  req.has_header("Range") ? Json(req.get_header_value("Range")) : Json(nullptr)}});
        const bool zip = file.extension() == ".zip";
        res.set_content_provider(
            static_cast<std::size_t>(size), zip ? "application/zip" : "application/octet-stream",
            [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::vector<char> buffer(std::min(length, kFileChunk));
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                const std::streamsize got = in->gcount();
                if (got <= 0) {
                    return false;
                }
                return sink.write(buffer.data(), static_cast<std::size_t>(got));
            });
    }

    const ServerArgs& m_args;
    fs::path m_root;
    GameServerEndpoints m_endpoints;
};

int Serve(const ServerArgs& args) {
    std::string certFile = args.certFile;
    std::string keyFile = args.keyFile;
    std::string caFile;
    if (!args.tlsDir.empty()) {
        const LocalCertificates made = LocalCertificates::Ensure(args.tlsDir);
        certFile = made.serverCert;
        keyFile = made.serverKey;
        caFile = made.caCert;
        if (made.created) {
            std::fprintf(stderr,
                         "%s: made a CA and a certificate for localhost and 127.0.0.1 in %s\n",
                         kCommand, args.tlsDir.c_str());
        }
    }
    PatchServer patchServer(args);
    return ServeOnLoopback(
        certFile, keyFile, args.port, kCommand,
        [&patchServer](httplib::Server& server) {
            LimitClients(server, kConnectionTimeout, kWorkerThreads);
            patchServer.Register(server);
        },
        [&caFile](int bound) {
            std::fprintf(stdout, "https://127.0.0.1:%d/api/v1/\n", bound);
            if (!caFile.empty()) {
                std::fprintf(stdout, "%s\n", caFile.c_str());
            }
            std::fflush(stdout);
        });
}

}  // namespace

void RegisterPatchServerCommand(CLI::App& patch, int& exitCode) {
    auto args = std::make_shared<ServerArgs>();
    CLI::App* server =
        patch.add_subcommand("server",
                             "Serve HTTPS on 127.0.0.1 as the version server and the patch CDN "
                             "(until SIGINT or SIGTERM)");
    server->add_option("--root", args->root, "Folder served at /files/")
        ->required()
        ->check(CLI::ExistingDirectory);
    server->add_option("--record", args->record,
                       "Version record (JSON) to answer both version requests with, read for "
                       "each request (default: the replies published in --root)");
    server->add_option("--repair-record", args->repairRecord,
                       "Repair record (JSON) for /repair (default: repair.json in --root)");
    server->add_option("--port", args->port, "Port (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    CLI::Option* cert =
        server->add_option("--cert", args->certFile, "PEM certificate (chain) of the server")
            ->check(CLI::ExistingFile);
    CLI::Option* key = server->add_option("--key", args->keyFile, "PEM private key of --cert")
                           ->check(CLI::ExistingFile);
    CLI::Option* tlsDir = server->add_option(
        "--tls-dir", args->tlsDir,
        "Folder with a local CA and a server certificate for localhost and 127.0.0.1 "
        "(made when absent; the CA's path is printed)");
    cert->needs(key);
    key->needs(cert);
    tlsDir->excludes(cert)->excludes(key);
    server->callback([args, &exitCode, cert, tlsDir] {
        if (cert->count() == 0 && tlsDir->count() == 0) {
            throw CLI::RequiredError("--cert and --key, or --tls-dir");
        }
        RunReporting("patch server", exitCode, [&] { return Serve(*args); });
    });
}

void RegisterPatchCommand(CLI::App& app, int& exitCode) {
    CLI::App* patch = app.add_subcommand("patch", "Make hot-update patches and serve them");
    patch->require_subcommand(1);
    RegisterPatchBuildCommand(*patch, exitCode);
    RegisterPatchPublishCommand(*patch, exitCode);
    RegisterPatchServerCommand(*patch, exitCode);
}

}  // namespace vesk::tool
