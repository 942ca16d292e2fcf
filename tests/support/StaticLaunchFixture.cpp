/*
 * Replaces the patch server of the base fixture with nginx serving the CDN root. StartServers
 * makes the certificates and then calls StartNginx, which turns the documented configuration into
 * a test one through ServerBlock, starts the server and points the launches at its port. Publish
 * writes into the CDN root with the vesk tool, and AccessLog reads back what nginx was asked for.
 */
#include "tests/support/StaticLaunchFixture.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/Shell.h"
#include "tests/support/TestCertificates.h"

namespace vesk::test {

namespace fs = std::filesystem;

namespace {

// Replaces each occurrence, and throws when there is none, so a changed configuration file fails
// the test instead of leaving a production path in place.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at == std::string::npos) {
        throw std::runtime_error("docs/nginx-patches.conf no longer holds " + what);
    }
    // The search resumes after the inserted text. ServerBlock relies on this: one replacement
    // itself contains the text searched for, and searching it again would never end.
    for (std::size_t from = at; from != std::string::npos;
         from = text.find(what, from + with.size())) {
        text.replace(from, what.size(), with);
    }
    return text;
}

}  // namespace

void StaticLaunchFixture::StartServers() {
    // The certificate paths must be set before StartNginx, because ServerBlock writes them into
    // the configuration.
    const TestCertificates certificates = TestCertificates::Make(Work() / "tls");
    m_ca = certificates.caCert;
    m_serverCert = certificates.serverCert;
    m_serverKey = certificates.serverKey;
    StartNginx();
}

void StaticLaunchFixture::TearDown() {
    m_nginx.reset();
}

std::string StaticLaunchFixture::ServerBlock(const std::string& extraLocations) const {
    std::string block = ReadFile(fs::path(VESK_SOURCE_DIR) / "docs/nginx-patches.conf");
    block = Replaced(block, "listen 443 ssl;", "listen 127.0.0.1:@PORT@ ssl;");
    block = Replaced(block, "/srv/vesk/patches/", CdnRoot().string() + "/");
    block = Replaced(block, "/etc/vesk/tls/fullchain.pem", m_serverCert);
    block = Replaced(block, "/etc/vesk/tls/privkey.pem", m_serverKey);
    // Ends with the line it replaces, so the log directive and the extra locations land just
    // before the catch-all location, which stays intact.
    const std::string log =
        "access_log " + (Work() / "nginx/access.log").string() + " vesk_static;\n    location / {";
    return Replaced(block, "location / {", extraLocations + log);
}

void StaticLaunchFixture::StartNginx(const std::string& extraLocations) {
    // The old server goes first, since the new one uses the same nginx folder.
    m_nginx.reset();
    fs::create_directories(Work() / "nginx");
    // nginx accepts log_format only at the http level, so it stands ahead of the server block.
    const std::string format =
        "log_format vesk_static '$request_method $uri $status $body_bytes_sent';\n";
    m_nginx = std::make_unique<NginxServer>(
        NginxServer::ServerBlock{format + ServerBlock(extraLocations)}, CdnRoot(),
        Work() / "nginx");
    std::string error;
    ASSERT_TRUE(m_nginx->Start(error)) << error;
    // The port is known only after Start, so the origin, the flags and the game info are set from
    // here on.
    m_origin = "https://localhost:" + std::to_string(m_nginx->port());
    m_endpointFlags = {"--analytics-url", m_origin + "/dt/api/event/log", "--game-server",
                       m_origin + "/api/v1/"};
    WriteGameInfo();
}

void StaticLaunchFixture::Publish(const std::string& grayRecord) const {
    std::string command = ShellQuote(VeskToolPath()) + " patch publish " +
                          ShellQuote(CdnRoot().string()) + " --record " +
                          ShellQuote((Work() / "record.json").string());
    if (!grayRecord.empty()) {
        command += " --gray-record " + ShellQuote(grayRecord);
    }
    // stderr is merged so that the exception carries the tool's own message.
    const CommandResult result = RunCommand(command, true);
    if (result.exitCode != 0) {
        throw std::runtime_error("vesk patch publish failed: " + result.output);
    }
}

std::string StaticLaunchFixture::AccessLog() const {
    const fs::path log = Work() / "nginx/access.log";
    return fs::exists(log) ? ReadFile(log) : std::string();
}

}  // namespace vesk::test
