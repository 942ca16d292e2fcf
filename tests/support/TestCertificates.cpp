/*
 * Drives the openssl tool through a fixed chain: a self-signed CA, a key and request for the
 * server, the CA's signature on that request, and a separate self-signed certificate. Each step
 * reads files written by earlier ones, so the order matters, and the first failure throws from
 * Run.
 */
#include "tests/support/TestCertificates.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vesk::test {
namespace {

void Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("openssl failed: " + command);
    }
}

}  // namespace

TestCertificates TestCertificates::Make(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string dir = folder.string() + "/";
    // The values follow the declaration order of the struct's fields.
    TestCertificates c{dir + "ca.pem", dir + "server.pem", dir + "server.key",
                       dir + "untrusted.pem", dir + "untrusted.key"};
    const std::string names = "subjectAltName=DNS:localhost";
    {
        // The inner scope closes the stream, so the extension file is complete on disk before
        // openssl reads it.
        std::ofstream ext(dir + "server.ext");
        ext << names << "\nbasicConstraints=CA:FALSE\n";
    }
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 2 "
        "-subj /CN=VeskTestCA -keyout " +
        dir + "ca.key -out " + c.caCert);
    Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -subj "
        "/CN=localhost -keyout " +
        c.serverKey + " -out " + dir + "server.csr");
    // Signing a request does not copy extensions from it by default, so the host name comes from
    // the extension file.
    Run("openssl x509 -req -sha256 -days 2 -in " + dir + "server.csr -CA " + c.caCert + " -CAkey " +
        dir + "ca.key -CAcreateserial -extfile " + dir + "server.ext -out " + c.serverCert);
    // No CA is involved here, so the host name is added directly to the self-signed certificate.
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 2 "
        "-subj /CN=localhost -addext " +
        names + " -keyout " + c.untrustedKey + " -out " + c.untrustedCert);
    return c;
}

}  // namespace vesk::test
