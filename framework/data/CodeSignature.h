// CodeSignature: detached Ed25519 signatures.
//
// Sign and Verify work on raw 64-byte signatures over the bytes (signed
// packages use them as they are). A code file's signature, "<file>.sig",
// also names the game-code version it was signed for, so that older code
// cannot pass for newer (docs/formats.md): a text of two header lines and
// the signature,
//     vesk-code-signature 2
//     version 1.0.3
//     ed25519 <Base64 of the 64 bytes>
// where the signed message is the two header lines (each ending in "\n")
// followed by the file's bytes. Keys are OpenSSL 3 keys: the private key of
// the signing tool as PKCS#8 PEM, the public key of the build as DER
// SubjectPublicKeyInfo (CodeSigningConfig).
//
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

class CodeSignature {
public:
    static constexpr std::size_t kSignatureSize = 64;

    // True only when `signature` is a valid Ed25519 signature of `data`
    // under the public key (DER SubjectPublicKeyInfo). A malformed key, a
    // non-Ed25519 key or a signature of another length is false.
    [[nodiscard]] static bool Verify(std::span<const std::uint8_t> publicKeyDer,
                                     std::string_view data, std::string_view signature);
    // Verify against the build's public key.
    [[nodiscard]] static bool VerifyWithBuildKey(std::string_view data, std::string_view signature);
    // The build's public key (DER); empty when the configured text is not Base64.
    static const std::vector<std::uint8_t>& BuildPublicKey();

    // Signs `data` with a PKCS#8 PEM Ed25519 private key. nullopt, with the
    // reason in *error, for a key that does not read or is not Ed25519. The
    // key's text is never part of the reason.
    static std::optional<std::string> Sign(std::string_view privateKeyPem, std::string_view data,
                                           std::string* error);

    // The text of a code file's signature for `version` (canonical, see
    // GameVersion::IsCanonical). nullopt, with the reason, for a bad key or
    // version.
    static std::optional<std::string> SignCode(std::string_view privateKeyPem,
                                               std::string_view version, std::string_view data,
                                               std::string* error);
    // The version a code file's signature names when it verifies against the
    // public key; nullopt for anything else (another format included).
    static std::optional<std::string> VerifyCode(std::span<const std::uint8_t> publicKeyDer,
                                                 std::string_view data,
                                                 std::string_view signatureText);
    static std::optional<std::string> VerifyCodeWithBuildKey(std::string_view data,
                                                             std::string_view signatureText);
};

}  // namespace Engine::Framework
