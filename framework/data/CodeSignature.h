// CodeSignature: detached Ed25519 signatures of code files.
//
// A signature is the raw 64 bytes of Ed25519 over the file's bytes, stored
// beside the file as "<file>.sig". Keys are OpenSSL 3 keys: the private key
// of the signing tool as PKCS#8 PEM, the public key of the build as DER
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
};

}  // namespace Engine::Framework
