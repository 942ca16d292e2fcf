// LocalCertificates: a private certificate authority and a server
// certificate it signed for "localhost" and 127.0.0.1, kept in one folder,
// so a studio can run an HTTPS stand-in server on its own machine and have
// the game trust it through the CA file alone.
//
// Files in the folder: "ca.pem" (the CA certificate to trust), "ca.key",
// "server.pem", "server.key" (PEM; the keys are written with mode 0600).
// Existing files are reused as long as all four are present; otherwise all
// four are made anew (P-256 keys, SHA-256 signatures, valid for 825 days).
//
// Thread rule: stateless; one caller per folder at a time.
#pragma once

#include <filesystem>
#include <string>

namespace vesk::tool {

struct LocalCertificates {
    // Absolute paths.
    std::string caCert;
    std::string serverCert;
    std::string serverKey;
    bool created = false;  // true when this call made them

    // Throws std::runtime_error when the folder or a file cannot be made.
    static LocalCertificates Ensure(const std::filesystem::path& folder);
};

}  // namespace vesk::tool
