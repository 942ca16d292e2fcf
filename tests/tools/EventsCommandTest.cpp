// vesk events tail as a studio runs it: a separate process serving HTTPS on
// loopback with a test CA's certificate, fed by a client that validates it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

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

TEST(EventsCommand, RefusesAKeyThatDoesNotMatch) {
    vesk::test::TempDir root;
    const auto certs = vesk::test::TestCertificates::Make(root.path());
    const std::string vesk = std::string(std::getenv("VESK_TEST_BINARY_DIR")) + "/bin/vesk";
    const std::string command = vesk + " events tail --port 0 --cert " + certs.serverCert +
                                " --key " + certs.untrustedKey + " 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
}

}  // namespace
