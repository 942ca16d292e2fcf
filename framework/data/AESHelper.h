// AESHelper: AES-256-CBC encryption of texts and byte arrays, with the key
// derived from the passphrase of the build, producing Base64 text.
//
// Cipher: AES with a 256-bit key = SHA-256 of the passphrase's UTF-8 bytes,
// 16 zero bytes as IV for every message, CBC mode, PKCS#7 padding; the text
// form is standard Base64 without line breaks. `openssl enc -aes-256-cbc -K
// <hex of the key> -iv 0` reads and writes the same bytes.
//
// While no passphrase is set every operation returns its input unchanged.
// The passphrase and the key are never logged.
//
// Thread rule: SetKey once at start-up, from the main thread, before any
// encrypted file is read; afterwards every operation may be called from any
// thread (the key is read under a lock, the cipher state is per call).
//
// Errors: Decrypt/DecryptBytes throw AESHelper::Error for text that is not
// Base64 and for ciphertext that does not decrypt to valid
// padding (wrong key, damaged data); callers decide.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Singleton.h"

namespace Engine::Framework {

class AESHelper : public Singleton<AESHelper> {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    using Digest = std::array<std::uint8_t, 32>;

    void SetKey(std::string_view key);
    bool HasKey() const;

    std::string Encrypt(std::string_view toEncrypt) const;
    // The UTF-8 bytes of the Base64 text of the ciphertext.
    std::vector<std::uint8_t> EncryptBytes(std::span<const std::uint8_t> toEncryptArray) const;
    std::string Decrypt(std::string_view decryptStr) const;
    std::vector<std::uint8_t> DecryptBytes(std::span<const std::uint8_t> decryptBytes) const;

    static Digest SHAPython256(std::string_view str);
    static Digest SHAPython256(std::span<const std::uint8_t> str);

    // The raw cipher under an explicit key (no Base64), for tools and tests.
    static std::vector<std::uint8_t> EncryptRaw(const Digest& key, std::span<const std::uint8_t> plain);
    // Throws Error on bad padding or a length that is not a multiple of 16.
    static std::vector<std::uint8_t> DecryptRaw(const Digest& key, std::span<const std::uint8_t> cipher);

private:
    std::optional<Digest> CurrentKey() const;

    mutable std::mutex m_mutex;
    std::optional<std::string> _AESkey;  // guarded by m_mutex; never logged
    std::optional<Digest> m_key;         // guarded by m_mutex; SHA-256 of _AESkey
};

}  // namespace Engine::Framework
