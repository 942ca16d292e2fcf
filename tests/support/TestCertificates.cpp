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

TestCertificates::TestCertificates(const std::filesystem::path& folder) : m_folder(folder) {
    std::filesystem::create_directories(folder);
    const std::string dir = "'" + folder.string() + "/";
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    {
        std::ofstream ext(folder / "server.ext");
        ext << "basicConstraints=CA:FALSE\n"
               "keyUsage=digitalSignature,keyEncipherment\n"
               "extendedKeyUsage=serverAuth\n"
               "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    }
    Run("openssl req -x509 " + key + " -keyout " + dir + "ca.key' -out " + dir +
        "ca.pem' -days 2 -subj '/CN=Vesk Test CA' -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign");
    Run("openssl req " + key + " -keyout " + dir + "server.key' -out " + dir +
        "server.csr' -subj '/CN=127.0.0.1'");
    Run("openssl x509 -req -in " + dir + "server.csr' -CA " + dir + "ca.pem' -CAkey " + dir +
        "ca.key' -CAcreateserial -out " + dir + "server.pem' -days 2 -extfile " + dir +
        "server.ext'");
}

}  // namespace vesk::test
