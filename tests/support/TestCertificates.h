// TestCertificates: a throw-away certificate authority and a server
// certificate for 127.0.0.1 / localhost signed by it, made with the openssl
// command-line tool in a folder of the caller's. Nothing is trusted unless a
// test hands caFile() to the client.
#pragma once

#include <filesystem>
#include <string>

namespace vesk::test {

class TestCertificates {
public:
    // Generates into folder; throws std::runtime_error when openssl fails.
    explicit TestCertificates(const std::filesystem::path& folder);

    std::string caFile() const { return (m_folder / "ca.pem").string(); }
    std::string certFile() const { return (m_folder / "server.pem").string(); }
    std::string keyFile() const { return (m_folder / "server.key").string(); }

private:
    std::filesystem::path m_folder;
};

}  // namespace vesk::test
