#include "framework/data/CodeSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "framework/platform/CodeSigningConfig.h"
#include "framework/util/Base64.h"

namespace Engine::Framework {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

bool IsEd25519(const EVP_PKEY* key) {
    return key != nullptr && EVP_PKEY_id(key) == EVP_PKEY_ED25519;
}

}  // namespace

bool CodeSignature::Verify(std::span<const std::uint8_t> publicKeyDer, std::string_view data,
                           std::string_view signature) {
    if (signature.size() != kSignatureSize || publicKeyDer.empty()) {
        return false;
    }
    const unsigned char* cursor = publicKeyDer.data();
    KeyPtr key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(publicKeyDer.size())),
               &EVP_PKEY_free);
    if (!IsEd25519(key.get())) {
        return false;
    }
    MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

const std::vector<std::uint8_t>& CodeSignature::BuildPublicKey() {
    static const std::vector<std::uint8_t> key = [] {
        try {
            return Base64::Decode(BuildConfig::kCodeSigningPublicKey);
        } catch (const Base64Error&) {
            return std::vector<std::uint8_t>{};
        }
    }();
    return key;
}

bool CodeSignature::VerifyWithBuildKey(std::string_view data, std::string_view signature) {
    return Verify(BuildPublicKey(), data, signature);
}

std::optional<std::string> CodeSignature::Sign(std::string_view privateKeyPem,
                                               std::string_view data, std::string* error) {
    BioPtr bio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())),
               &BIO_free);
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
               &EVP_PKEY_free);
    if (!key) {
        *error = "the signing key is not a PKCS#8 PEM private key";
        return std::nullopt;
    }
    if (!IsEd25519(key.get())) {
        *error = "the signing key is not an Ed25519 key";
        return std::nullopt;
    }
    MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(kSignatureSize, '\0');
    std::size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        length != kSignatureSize) {
        *error = "signing failed";
        return std::nullopt;
    }
    return signature;
}

}  // namespace Engine::Framework
