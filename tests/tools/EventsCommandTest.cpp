// vesk events tail as a studio runs it: a separate process serving HTTPS on
// loopback with a test CA's certificate, fed by a client that validates it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include "framework/report/ServerEnvelopeCodec.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"

namespace {

using Engine::Framework::ServerEnvelopeCodec;
using Json = nlohmann::ordered_json;

class EventsTail {
public:
    EventsTail(const vesk::test::TempDir& root, const vesk::test::TestCertificates& certs)
        : m_child({vesk::test::VeskToolPath(), "events", "tail", "--port", "0", "--cert",
                   certs.serverCert, "--key", certs.serverKey},
                  root.path(), "tail") {
        // The first line on stderr names the port.
        const std::string marker = "listening on https://127.0.0.1:";
        const auto lines = m_child.WaitForLines(1, vesk::test::ChildProcess::Stream::Err);
        if (!lines.empty() && lines[0].find(marker) != std::string::npos) {
            m_port = std::atoi(lines[0].c_str() + lines[0].find(marker) + marker.size());
        }
    }
    int port() const { return m_port; }
    // SIGTERM to the process we started; its exit status.
    int Stop() { return m_child.Stop(); }
    // The peak resident memory of the stopped process, in KiB.
    long PeakKib() const { return m_child.PeakKib(); }
    std::vector<Json> Lines() const {
        std::vector<Json> lines;
        std::istringstream in(Stdout());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(Json::parse(line));
        }
        return lines;
    }
    std::string Stdout() const { return m_child.Stdout(); }
    std::string Stderr() const { return m_child.Stderr(); }

private:
    vesk::test::ChildProcess m_child;
    int m_port = 0;
};

std::unique_ptr<httplib::SSLClient> TrustingClient(const EventsTail& tail,
                                                   const vesk::test::TestCertificates& certs) {
    auto client = std::make_unique<httplib::SSLClient>("localhost", tail.port());
    httplib::SSLClient& c = *client;
    c.set_ca_cert_path(certs.caCert.c_str());
    c.enable_server_certificate_verification(true);
    c.set_connection_timeout(std::chrono::seconds(20));
    c.set_read_timeout(std::chrono::seconds(20));
    return client;
}

std::string PythonOutput(const std::string& script) {
    return vesk::test::RunCommand("python3 -c " + vesk::test::ShellQuote(script)).output;
}

TEST(EventsCommand, PrintsOneLinePerEventAndAnswersTheGameServerRequests) {
    vesk::test::TempDir root;
    const auto certs = vesk::test::TestCertificates::Make(root.path());
    EventsTail tail(root, certs);
    ASSERT_GT(tail.port(), 0) << tail.Stderr();

    httplib::SSLClient client("localhost", tail.port());
    client.set_ca_cert_path(certs.caCert.c_str());
    client.enable_server_certificate_verification(true);
    const auto post = [&](const std::string& path, const std::string& body) {
        return client.Post(path.c_str(), body, "application/gzip");
    };

    const std::string upload = ServerEnvelopeCodec::Encode(
        R"([{"_app_id":"qd4012","_event_name":"m_app_start","_idfv":null,"properties":{"_device_ram":"8000"}}])");
    auto res = post("/dt/api/event/log", upload);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    const Json record{{"base_data", R"({"app_id":"qd4012"})"},
                      {"common_data", ""},
                      {"event_id", 1003},
                      {"sub_event_id", 1100},
                      {"properties", R"({"device brand":"250"})"}};
    const Json envelope{{"uid", 42},
                        {"token", "SECRET-LOGIN-TOKEN"},
                        {"tTime", 7},
                        {"bBuff", record.dump()},
                        {"buff", Json::object()}};
    res = post("/api/v1/event_log", ServerEnvelopeCodec::Encode(envelope.dump()));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto answer = ServerEnvelopeCodec::DecodeJson(res->body);
    ASSERT_TRUE(answer.ok()) << answer.reason;
    EXPECT_EQ(Json::parse(answer.text).at("code"), 0);

    res = post("/api/v1/heart_beat",
               ServerEnvelopeCodec::Encode(R"({"uid":42,"token":"SECRET-LOGIN-TOKEN"})"));
    ASSERT_TRUE(res);
    EXPECT_TRUE(ServerEnvelopeCodec::DecodeJson(res->body).ok());

    res = post("/dt/api/event/log", "this is not base64!");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    res = post("/api/v1/event_log", ServerEnvelopeCodec::Encode("not json"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // Still serving after the bad bodies.
    res = post("/dt/api/event/log", upload);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    EXPECT_EQ(tail.Stop(), 0);
    const std::vector<Json> lines = tail.Lines();
    ASSERT_EQ(lines.size(), 3u) << tail.Stdout();
    EXPECT_EQ(lines[0].at("source"), "analytics");
    EXPECT_EQ(lines[0].at("event").at("_event_name"), "m_app_start");
    EXPECT_TRUE(lines[0].at("event").at("_idfv").is_null());
    EXPECT_EQ(lines[1].at("source"), "game_server");
    EXPECT_EQ(lines[1].at("uid"), 42);
    EXPECT_EQ(lines[1].at("event").at("sub_event_id"), 1100);
    EXPECT_EQ(lines[1].at("event").at("properties").at("device brand"), "250");
    EXPECT_EQ(lines[1].at("event").at("base_data").at("app_id"), "qd4012");
    EXPECT_EQ(tail.Stdout().find("SECRET-LOGIN-TOKEN"), std::string::npos);
    EXPECT_EQ(tail.Stderr().find("SECRET-LOGIN-TOKEN"), std::string::npos);
    EXPECT_NE(tail.Stderr().find("/dt/api/event/log: undecodable body"), std::string::npos)
        << tail.Stderr();
    EXPECT_NE(tail.Stderr().find("/api/v1/event_log: undecodable body"), std::string::npos)
        << tail.Stderr();
}

TEST(EventsCommand, HostileBodiesAndPathsAreRefusedInBoundedMemory) {
    vesk::test::TempDir root;
    const auto certs = vesk::test::TestCertificates::Make(root.path());
    EventsTail tail(root, certs);
    ASSERT_GT(tail.port(), 0) << tail.Stderr();
    const auto client = TrustingClient(tail, certs);

    // 100,000 nested arrays once overflowed the stack while the line was printed.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 256 MiB of zeros compressed by Python: a bomb of about 350 KiB of Base64.
    const std::string bomb = PythonOutput(
        "import base64,zlib,sys; c=zlib.compressobj(9); b=bytes(1<<20); "
        "d=b''.join(c.compress(b) for _ in range(256))+c.flush(); "
        "sys.stdout.write(base64.b64encode(d).decode())");
    ASSERT_GT(bomb.size(), 1000u);
    const struct {
        std::string path;
        std::string body;
        int status;
        const char* why;
    } cases[] = {
        {"/dt/api/event/log", ServerEnvelopeCodec::Encode(deep), 400, "nested deeper than"},
        {"/api/v1/event_log", ServerEnvelopeCodec::Encode(deep), 400, "nested deeper than"},
        {"/api/v1/event_log",
         ServerEnvelopeCodec::Encode(R"({"uid":1,"bBuff":")" + std::string(200, '[') + R"("})"),
         400, "holds no event record"},
        {"/dt/api/event/log", bomb, 400, "inflates to more than"},
        {"/dt/api/event/log", std::string(ServerEnvelopeCodec::kMaxBodyBytes + 1, 'A'), 413, ""},
    };
    for (const auto& c : cases) {
        const auto res = client->Post(c.path.c_str(), c.body, "application/gzip");
        ASSERT_TRUE(res) << c.why;
        EXPECT_EQ(res->status, c.status) << c.why;
        if (*c.why != '\0') {
            EXPECT_NE(tail.Stderr().find(c.why), std::string::npos) << tail.Stderr();
        }
    }
    // A path that would clear the screen and retitle the terminal.
    const auto res = client->Post("/%1b[2J%1b]0;owned%07/x", "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    const auto good =
        client->Post("/dt/api/event/log", ServerEnvelopeCodec::Encode(R"([{"_event_name":"ok"}])"),
                     "application/gzip");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);

    EXPECT_EQ(tail.Stop(), 0);
    EXPECT_LT(tail.PeakKib(), 192 * 1024);
    const std::string err = tail.Stderr();
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
    EXPECT_NE(err.find("/\\x1b[2J\\x1b]0;owned\\x07/x: no such endpoint"), std::string::npos)
        << err;
    ASSERT_EQ(tail.Lines().size(), 1u) << tail.Stdout();
}

TEST(EventsCommand, SlowClientsDoNotStarveTheOthers) {
    vesk::test::TempDir root;
    const auto certs = vesk::test::TestCertificates::Make(root.path());
    EventsTail tail(root, certs);
    ASSERT_GT(tail.port(), 0) << tail.Stderr();

    // A real ClientHello, made by Python's TLS stack without a socket.
    const std::string hello = PythonOutput(
        "import ssl,sys; c=ssl.create_default_context(); i=ssl.MemoryBIO(); o=ssl.MemoryBIO(); "
        "t=c.wrap_bio(i,o,server_hostname='localhost')\n"
        "try: t.do_handshake()\nexcept ssl.SSLWantReadError: pass\n"
        "sys.stdout.buffer.write(o.read())");
    ASSERT_GT(hello.size(), 100u);
    // More clients than a pool sized by the processor count, each sending
    // that hello one byte at a time, so no read ever waits long enough to
    // time out and each handshake holds its worker for a long while.
    const int slowClients = static_cast<int>(std::thread::hardware_concurrency()) + 16;
    std::vector<int> sockets;
    for (int i = 0; i < slowClients; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(tail.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        sockets.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::thread dripper([&] {
        for (std::size_t sent = 0; !stop.load() && sent + 1 < hello.size(); ++sent) {
            for (const int fd : sockets) {
                send(fd, &hello[sent], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto client = TrustingClient(tail, certs);
    const auto res =
        client->Post("/api/v1/heart_beat", ServerEnvelopeCodec::Encode("{}"), "application/gzip");
    stop = true;
    dripper.join();
    for (const int fd : sockets) {
        close(fd);
    }
    ASSERT_TRUE(res) << "a well-behaved client was not served while slow ones held connections";
    EXPECT_EQ(res->status, 200);
}

TEST(EventsCommand, RefusesAKeyThatDoesNotMatch) {
    vesk::test::TempDir root;
    const auto certs = vesk::test::TestCertificates::Make(root.path());
    const std::string vesk = std::string(std::getenv("VESK_TEST_BINARY_DIR")) + "/bin/vesk";
    const std::string command = vesk + " events tail --port 0 --cert " + certs.serverCert +
                                " --key " + certs.untrustedKey + " 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
}

}  // namespace
