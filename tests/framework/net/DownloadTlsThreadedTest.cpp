// HTTPS downloads against a loopback server whose certificate comes from a
// CA made for the test: trusted only through the extra CA setting.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/HttpSettings.h"
#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/DownloadTestServer.h"
#include "tests/support/TestCertificates.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;
using namespace Engine::Framework;
using namespace Engine::Framework::Net;

// Every test talks to an HTTPS server with a freshly made certificate, and the tests differ in
// whether the CA behind it is made known to the client first.
class DownloadTlsThreaded : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        m_certificates = TestCertificates::Make(m_root.path() / "certs");
        m_server = std::make_unique<DownloadTestServer>(m_certificates.serverCert,
                                                        m_certificates.serverKey);
        m_server->AddFile("/s.bin", m_content);
    }
    void TearDown() override {
        DownloadFixture::TearDown();
        m_server.reset();
        // The setting is changed through a static call and not on a fixture object, so what a test
        // sets would outlast that test's own objects.
        rt::HttpSettings::SetExtraCaFile("");
    }

    const std::string m_content = MakeContent(40'000, 3);
    TestCertificates m_certificates;
    std::unique_ptr<DownloadTestServer> m_server;
};

TEST_F(DownloadTlsThreaded, TrustedThroughTheExtraCaFileDownloadsOverHttp10) {
    rt::HttpSettings::SetExtraCaFile(m_certificates.caCert);
    ASSERT_TRUE(m_manager->AddNormalFile(m_server->Url("/s.bin"), Target("s.bin"),
                                         Md5Hex(m_content), 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("s.bin")) == m_content);
    // The version is the one the server recorded for the request; at(0) throws instead of reading
    // past the end if none arrived.
    EXPECT_EQ(m_server->Requests("/s.bin").at(0).version, "HTTP/1.0");
}

TEST_F(DownloadTlsThreaded, UntrustedCertificateIsAResponseError) {
    ASSERT_TRUE(
        m_manager->AddNormalFile(m_server->Url("/s.bin"), Target("s.bin"), std::nullopt, 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
    // The failure comes before any HTTP request reaches the server, yet it is reported with the
    // same result as a bad response.
    EXPECT_TRUE(m_server->Requests("/s.bin").empty());
    EXPECT_FALSE(fs::exists(Target("s.bin")));
}

TEST_F(DownloadTlsThreaded, RedirectFromHttpsToHttpIsRefused) {
    // With the CA accepted, the first hop can succeed, so the error has to come from the redirect
    // and not from the certificate.
    rt::HttpSettings::SetExtraCaFile(m_certificates.caCert);
    DownloadTestServer plain;
    // The plain server offers the same file, so following the redirect would end in success and
    // show up in its request list.
    plain.AddFile("/s.bin", m_content);
    m_server->SetBehaviour("/s.bin", {.redirectTo = plain.Url("/s.bin")});
    ASSERT_TRUE(
        m_manager->AddNormalFile(m_server->Url("/s.bin"), Target("s.bin"), std::nullopt, 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
    EXPECT_TRUE(plain.Requests("/s.bin").empty());
    // The local server is destroyed when the test body ends, before TearDown runs, so the manager
    // is released first.
    m_manager.reset();
}

}  // namespace
}  // namespace vesk::test
