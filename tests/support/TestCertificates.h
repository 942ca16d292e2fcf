// TestCertificates: a certificate authority made at test time with the
// openssl tool, a server certificate it signed for the name "localhost"
// (only: "https://127.0.0.1" must fail the host check), and a self-signed
// certificate for the same name that nobody trusts. All PEM files lie in the given folder.
#pragma once

#include <filesystem>
#include <string>

namespace vesk::test {

struct TestCertificates {
    std::string caCert;      // trust this to accept serverCert
    std::string serverCert;  // signed by caCert
    std::string serverKey;
    std::string untrustedCert;  // self-signed
    std::string untrustedKey;

    // Throws std::runtime_error when the openssl tool fails.
    static TestCertificates Make(const std::filesystem::path& folder);
};

}  // namespace vesk::test
