#include "tools/vesk/LocalCertificates.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/FileIo.h"

namespace vesk::tool {
namespace {

namespace fs = std::filesystem;

constexpr long kValiditySeconds = 825L * 24 * 60 * 60;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("cannot make the local certificates: ") + what);
    }
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "key generation failed");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Require(extension != nullptr, "bad certificate extension");
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    Require(added, "cannot add a certificate extension");
}

// A certificate for `key` named `commonName`, signed by issuerKey (itself
// when issuer is null).
Cert NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey) {
    Cert cert(X509_new());
    Require(cert != nullptr, "out of memory");
    X509* c = cert.get();
    Require(X509_set_version(c, 2) == 1, "version");
    unsigned char serial[16];
    Require(RAND_bytes(serial, sizeof(serial)) == 1, "no random serial");
    serial[0] &= 0x7f;  // a positive serial number
    BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
    Require(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(c)) != nullptr,
            "serial");
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(c), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(c), kValiditySeconds);
    Require(X509_set_pubkey(c, key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("vesk local"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer : c;
    Require(X509_set_issuer_name(c, X509_get_subject_name(signer)) == 1, "issuer");
    if (issuer == nullptr) {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(c, signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(c, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(c, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        AddExtension(c, signer, NID_authority_key_identifier, "keyid");
    }
    Require(X509_sign(c, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// PEM text is made in memory, then put in place with the one atomic write:
// a crash never leaves a torn key or certificate that a later run would take
// as complete, and the key is never readable by others, not even half written.
template <typename WritePem>
void WritePemFile(const fs::path& path, unsigned mode, WritePem&& writePem) {
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    Require(bio != nullptr && writePem(bio.get()), "encoding PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    Require(size > 0 && data != nullptr, "encoding PEM");
    const rt::Status written = rt::ReplaceFileAtomically(
        path, std::string_view(data, static_cast<std::size_t>(size)), mode);
    Require(written.ok(), "cannot write in the certificate folder");
}

void WriteKey(const fs::path& path, EVP_PKEY* key) {
    WritePemFile(path, rt::AtomicFileWriter::kPrivateMode, [key](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
}

void WriteCert(const fs::path& path, X509* cert) {
    WritePemFile(path, rt::AtomicFileWriter::kPublicMode,
                 [cert](BIO* bio) { return PEM_write_bio_X509(bio, cert) == 1; });
}

}  // namespace

LocalCertificates LocalCertificates::Ensure(const fs::path& given) {
    const fs::path folder = fs::absolute(given);
    LocalCertificates files{(folder / "ca.pem").string(), (folder / "server.pem").string(),
                            (folder / "server.key").string(), false};
    const fs::path caKeyPath = folder / "ca.key";
    std::error_code ec;
    if (fs::is_regular_file(files.caCert, ec) && fs::is_regular_file(caKeyPath, ec) &&
        fs::is_regular_file(files.serverCert, ec) && fs::is_regular_file(files.serverKey, ec)) {
        return files;
    }
    fs::create_directories(folder);
    const Key caKey = NewKey();
    const Cert ca = NewCertificate(caKey.get(), "vesk local CA", nullptr, nullptr);
    const Key serverKey = NewKey();
    const Cert server = NewCertificate(serverKey.get(), "localhost", ca.get(), caKey.get());
    // Keys first and the CA certificate last: a folder cut short by a crash
    // lacks ca.pem and is made anew next time.
    WriteKey(caKeyPath, caKey.get());
    WriteKey(files.serverKey, serverKey.get());
    WriteCert(files.serverCert, server.get());
    WriteCert(files.caCert, ca.get());
    files.created = true;
    return files;
}

}  // namespace vesk::tool
