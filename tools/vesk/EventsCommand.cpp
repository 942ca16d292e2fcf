// vesk events tail: a local HTTPS endpoint on 127.0.0.1 that stands in for
// both the analytics endpoint and the game server's "event_log" request, so
// a studio can watch what its game sends (handlers and line format in
// GameServerEndpoints.h). The endpoint keeps running until SIGINT or SIGTERM.
//
// Outside input stays harmless: bodies are bounded by the envelope codec's
// limits (longer ones are answered 413 before they are decoded), control
// characters of request paths are escaped before they reach the terminal,
// and every connection gets short time-outs and one request, on a pool with
// room for many clients, so a few slow or silent clients on loopback cannot
// hold every worker.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tools/vesk/Commands.h"
#include "tools/vesk/GameServerEndpoints.h"
#include "tools/vesk/LoopbackHttpsServer.h"

namespace vesk::tool {
namespace {

constexpr const char* kCommand = "vesk events tail";
// Loopback answers within milliseconds; a client silent for this long is gone or hostile.
constexpr std::chrono::milliseconds kConnectionTimeout{1000};
constexpr std::size_t kWorkerThreads = 64;

int RunTail(int port, const std::string& certFile, const std::string& keyFile) {
    GameServerEndpoints endpoints(kCommand);
    return ServeOnLoopback(
        certFile, keyFile, port, kCommand,
        [&endpoints](httplib::Server& server) {
            LimitClients(server, kConnectionTimeout, kWorkerThreads);
            endpoints.Register(server);
        },
        [](int bound) {
            std::fprintf(stderr, "%s: listening on https://127.0.0.1:%d\n", kCommand, bound);
            std::fflush(stderr);
        });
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
