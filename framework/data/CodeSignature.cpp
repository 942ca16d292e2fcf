/*
 * Signs bytes with Ed25519 and checks such signatures, either raw or wrapped in a small text that
 * also carries a version. SignCode puts the version header in front of the data, signs both
 * together and writes the header again into the text. VerifyCode parses that text, rebuilds the
 * same header from the version it found and verifies header plus data, so an edited version line
 * breaks the signature. The build key is decoded once and shared by the two build-key variants.
 */
#include "framework/data/CodeSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "framework/data/GameVersion.h"
#include "framework/platform/CodeSigningConfig.h"
#include "framework/util/Base64.h"

namespace Engine::Framework {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Accepts null, so a key that failed to parse can be passed straight in.
bool IsEd25519(const EVP_PKEY* key) {
    return key != nullptr && EVP_PKEY_id(key) == EVP_PKEY_ED25519;
}

// These tags are part of the signed message or of its parsing; changing one makes existing
// signature texts fail.
constexpr std::string_view kCodeMagic = "vesk-code-signature 2\n";
constexpr std::string_view kVersionTag = "version ";
constexpr std::string_view kSignatureTag = "ed25519 ";

// Used for both signing and verifying, which must build identical bytes.
std::string CodeHeader(std::string_view version) {
    std::string header(kCodeMagic);
    header.append(kVersionTag).append(version).append("\n");
    return header;
}

struct CodeSignatureText {
    std::string version;
    std::string signature;  // raw bytes
};

// The parts of a signature text; nullopt when it is not exactly that format.
std::optional<CodeSignatureText> ParseCodeSignature(std::string_view text) {
    if (!text.starts_with(kCodeMagic)) {
        return std::nullopt;
    }
    text.remove_prefix(kCodeMagic.size());
    const std::size_t versionEnd = text.find('\n');
    if (!text.starts_with(kVersionTag) || versionEnd == std::string_view::npos) {
        return std::nullopt;
    }
    CodeSignatureText parsed;
    // The tag holds no newline, so versionEnd cannot lie inside it. For "version 1.0.3\n" it is
    // 13, and substr(8, 5) gives "1.0.3".
    parsed.version = std::string(text.substr(kVersionTag.size(), versionEnd - kVersionTag.size()));
    text.remove_prefix(versionEnd + 1);
    if (!GameVersion::IsCanonical(parsed.version) || !text.starts_with(kSignatureTag)) {
        return std::nullopt;
    }
    text.remove_prefix(kSignatureTag.size());
    // One final newline is optional; a second one would stay in the text given to the decoder.
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    const auto bytes = Base64::TryDecode(text, Base64::Mode::Strict);
    if (!bytes || bytes->size() != CodeSignature::kSignatureSize) {
        return std::nullopt;
    }
    parsed.signature.assign(bytes->begin(), bytes->end());
    return parsed;
}

}  // namespace

bool CodeSignature::Verify(std::span<const std::uint8_t> publicKeyDer, std::string_view data,
                           std::string_view signature) {
    if (signature.size() != kSignatureSize || publicKeyDer.empty()) {
        return false;
    }
    // d2i_PUBKEY advances the pointer it is given, so it gets a separate cursor.
    const unsigned char* cursor = publicKeyDer.data();
    KeyPtr key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(publicKeyDer.size())),
               &EVP_PKEY_free);
    if (!IsEd25519(key.get())) {
        return false;
    }
    MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 hashes internally; it also needs the whole
    // message in a single call, with no separate update steps.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value on errors, so
    // a plain truth test would accept an error.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

const std::vector<std::uint8_t>& CodeSignature::BuildPublicKey() {
    // Initialised on the first call, and thread-safe as a function-local static. Text that does
    // not decode leaves an empty key, which Verify turns into false.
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
    // The BIO reads the caller's memory without copying it, so the PEM text must stay alive until
    // the key is parsed.
    BioPtr bio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())),
               &BIO_free);
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
               &EVP_PKEY_free);
    // `error` must not be null: the failure paths write through it unchecked.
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
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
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

std::optional<std::string> CodeSignature::SignCode(std::string_view privateKeyPem,
                                                   std::string_view version, std::string_view data,
                                                   std::string* error) {
    // Checked before signing, because ParseCodeSignature would reject a text naming any other form
    // of version.
    if (!GameVersion::IsCanonical(version)) {
        *error = "\"" + std::string(version) +
                 "\" is not a version (three numbers such as 1.0.3, without leading zeros)";
        return std::nullopt;
    }
    const std::string header = CodeHeader(version);
    // The version is signed along with the data, in the order VerifyCode rebuilds.
    const std::optional<std::string> signature =
        Sign(privateKeyPem, header + std::string(data), error);
    if (!signature) {
        return std::nullopt;
    }
    return header + std::string(kSignatureTag) + Base64::Encode(*signature) + "\n";
}

std::optional<std::string> CodeSignature::VerifyCode(std::span<const std::uint8_t> publicKeyDer,
                                                     std::string_view data,
                                                     std::string_view signatureText) {
    std::optional<CodeSignatureText> parsed = ParseCodeSignature(signatureText);
    // Parsing has to succeed first; the || keeps `parsed` from being read when it is empty.
    if (!parsed ||
        !Verify(publicKeyDer, CodeHeader(parsed->version) + std::string(data), parsed->signature)) {
        return std::nullopt;
    }
    // A member of a local is not moved implicitly, so the explicit move saves a copy.
    return std::move(parsed->version);
}

std::optional<std::string> CodeSignature::VerifyCodeWithBuildKey(std::string_view data,
                                                                 std::string_view signatureText) {
    return VerifyCode(BuildPublicKey(), data, signatureText);
}

}  // namespace Engine::Framework
