/*
 * Turns plaintext into the Base64 text of its ciphertext and back, under a key hashed from a
 * passphrase. SetKey stores that key, and the instance operations work on a copy taken through
 * CurrentKey, so SetKey has to run before any data that needs the cipher. Encryption streams
 * through EncryptToBase64, which encodes while it encrypts; decryption decodes the whole text
 * first and hands the bytes to DecryptRaw. The raw functions take their key as an argument and
 * touch neither the stored key nor Base64.
 */
#include "framework/data/AESHelper.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "base/Digest.h"
#include "framework/util/Base64.h"

namespace Engine::Framework {

namespace {

// Both directions start from this IV. Changing it would garble the first block of everything
// encrypted earlier.
constexpr std::array<std::uint8_t, 16> kZeroIv{};
// Also the most that padding can add: a message that already fills its last block gets one whole
// extra block.
constexpr std::size_t kBlock = 16;
// EVP counts in int; long inputs go through in slices of whole blocks.
constexpr std::size_t kSlice = std::size_t{INT_MAX} / kBlock * kBlock - kBlock;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx NewContext(const AESHelper::Digest& key, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // OpenSSL reads 32 key bytes and 16 IV bytes through bare pointers, which the two array types
    // guarantee.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), kZeroIv.data(),
                                  encrypt ? 1 : 0) != 1) {
        throw AESHelper::Error("cannot set up the AES cipher");
    }
    return ctx;
}

// Runs the whole cipher into `out` (room for in.size() + 16 bytes); returns
// the bytes written.
std::size_t RunCipher(const AESHelper::Digest& key, std::span<const std::uint8_t> in,
                      std::uint8_t* out, bool encrypt) {
    CipherCtx ctx = NewContext(key, encrypt);
    std::size_t written = 0;
    for (std::size_t done = 0; done < in.size();) {
        // The slice limit is 2147483616, so even with one extra block of output the length still
        // fits the int that EVP reports.
        const std::size_t n = std::min(kSlice, in.size() - done);
        int len = 0;
        if (EVP_CipherUpdate(ctx.get(), out + written, &len, in.data() + done,
                             static_cast<int>(n)) != 1) {
            throw AESHelper::Error("AES cipher failed");
        }
        written += static_cast<std::size_t>(len);
        done += n;
    }
    // The last step is needed even for empty input. Encrypting 20 bytes writes 16 in the update
    // and 16 here, 32 in total; when decrypting, the update holds back the last block until its
    // padding is checked here.
    int len = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &len) != 1) {
        throw AESHelper::Error(encrypt ? "AES cipher failed"
                                       : "AES decryption failed: wrong key or damaged data");
    }
    return written + static_cast<std::size_t>(len);
}

std::vector<std::uint8_t> RunCipher(const AESHelper::Digest& key, std::span<const std::uint8_t> in,
                                    bool encrypt) {
    // Sized for the worst case, then cut to what was written; decrypted text comes out shorter
    // than its input because the padding is dropped.
    std::vector<std::uint8_t> out(in.size() + kBlock);
    out.resize(RunCipher(key, in, out.data(), encrypt));
    return out;
}

// Encrypts and writes the Base64 text in one pass, a chunk at a time, so
// the ciphertext is never held whole: `text` is sized to the exact text
// length plus one byte for the encoder's terminating NUL, then trimmed.
template <typename Text>
Text EncryptToBase64(const AESHelper::Digest& key, std::span<const std::uint8_t> plain) {
    constexpr std::size_t kChunk = 3 * 16 * 1024;  // whole AES blocks and whole Base64 groups
    // Padding is added in all cases, hence the + 1: 0 or 15 bytes give 16, and 16 bytes give 32.
    const std::size_t cipherLength = (plain.size() / kBlock + 1) * kBlock;
    const std::size_t textLength = Base64::EncodedLength(cipherLength);
    Text text;
    text.resize(textLength + 1);
    auto* out = reinterpret_cast<char*>(text.data());
    CipherCtx ctx = NewContext(key, true);
    // The two spare blocks hold the carried-over bytes (at most 2) and the padding block.
    std::vector<std::uint8_t> chunk(kChunk + 2 * kBlock);
    std::size_t pending = 0;  // cipher bytes at the start of `chunk` not yet encoded (< 3)
    std::size_t produced = 0;
    // Before the last call only whole groups of 3 are encoded, since a shorter group would put '='
    // in the middle of the text. For 20 plain bytes the update yields 16: 15 are encoded and 1 is
    // carried. The final block makes that 17, encoded as the end of the text, 20 + 24 = 44
    // characters.
    const auto encode = [&](std::size_t available, bool last) {
        const std::size_t n = last ? available : available / 3 * 3;
        produced += Base64::EncodeInto(std::span(chunk.data(), n), out + produced);
        pending = available - n;
        // The carried bytes move to the front, where the next cipher output is appended to them.
        std::memmove(chunk.data(), chunk.data() + n, pending);
    };
    for (std::size_t done = 0; done < plain.size();) {
        const std::size_t n = std::min(kChunk, plain.size() - done);
        int len = 0;
        if (EVP_EncryptUpdate(ctx.get(), chunk.data() + pending, &len, plain.data() + done,
                              static_cast<int>(n)) != 1) {
            throw AESHelper::Error("AES cipher failed");
        }
        done += n;
        encode(pending + static_cast<std::size_t>(len), false);
    }
    int len = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), chunk.data() + pending, &len) != 1) {
        throw AESHelper::Error("AES cipher failed");
    }
    encode(pending + static_cast<std::size_t>(len), true);
    // Cuts off the byte reserved for the NUL, so the result holds Base64 characters alone.
    text.resize(produced);
    return text;
}

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void AESHelper::SetKey(std::string_view key) {
    // Hashing comes before the lock and the assignments, so a failed hash leaves the previous key
    // in force.
    const Digest digest = SHAPython256(key);
    std::lock_guard lock(m_mutex);
    _AESkey = std::string(key);
    m_key = digest;
}

bool AESHelper::HasKey() const {
    return CurrentKey().has_value();
}

// Returns a copy made under the lock, so an operation keeps one key from start to end even if
// SetKey runs meanwhile.
std::optional<AESHelper::Digest> AESHelper::CurrentKey() const {
    std::lock_guard lock(m_mutex);
    return m_key;
}

std::string AESHelper::Encrypt(std::string_view toEncrypt) const {
    const auto key = CurrentKey();
    if (!key) {
        return std::string(toEncrypt);
    }
    return EncryptToBase64<std::string>(*key, BytesOf(toEncrypt));
}

std::vector<std::uint8_t> AESHelper::EncryptBytes(
    std::span<const std::uint8_t> toEncryptArray) const {
    const auto key = CurrentKey();
    if (!key) {
        return {toEncryptArray.begin(), toEncryptArray.end()};
    }
    return EncryptToBase64<std::vector<std::uint8_t>>(*key, toEncryptArray);
}

std::string AESHelper::Decrypt(std::string_view decryptStr) const {
    const auto key = CurrentKey();
    if (!key) {
        return std::string(decryptStr);
    }
    std::vector<std::uint8_t> plain;
    try {
        plain = DecryptRaw(*key, Base64::Decode(decryptStr));
    } catch (const Base64Error& e) {
        // Rethrown as Error, so callers see one exception type for bad Base64 and for failed
        // decryption.
        throw Error(e.what());
    }
    return {plain.begin(), plain.end()};
}

std::vector<std::uint8_t> AESHelper::DecryptBytes(
    std::span<const std::uint8_t> decryptBytes) const {
    const auto key = CurrentKey();
    if (!key) {
        return {decryptBytes.begin(), decryptBytes.end()};
    }
    const std::string_view text(reinterpret_cast<const char*>(decryptBytes.data()),
                                decryptBytes.size());
    try {
        return DecryptRaw(*key, Base64::Decode(text));
    } catch (const Base64Error& e) {
        throw Error(e.what());
    }
}

AESHelper::Digest AESHelper::SHAPython256(std::string_view str) {
    return SHAPython256(BytesOf(str));
}

AESHelper::Digest AESHelper::SHAPython256(std::span<const std::uint8_t> str) {
    auto digest = rt::Sha256(str);
    if (!digest.ok()) {
        throw Error("SHA-256 failed");
    }
    return digest.value();
}

std::vector<std::uint8_t> AESHelper::EncryptRaw(const Digest& key,
                                                std::span<const std::uint8_t> plain) {
    return RunCipher(key, plain, true);
}

std::size_t AESHelper::EncryptRaw(const Digest& key, std::span<const std::uint8_t> plain,
                                  std::span<std::uint8_t> out) {
    if (out.size() < plain.size() + kBlock) {
        throw Error("AES output buffer too small");
    }
    return RunCipher(key, plain, out.data(), true);
}

std::vector<std::uint8_t> AESHelper::DecryptRaw(const Digest& key,
                                                std::span<const std::uint8_t> cipher) {
    // Padded ciphertext has at least one block, so an empty input is refused here instead of
    // decrypting to an empty result.
    if (cipher.size() % kBlock != 0 || cipher.empty()) {
        throw Error("AES ciphertext length is not a positive multiple of 16");
    }
    return RunCipher(key, cipher, false);
}

}  // namespace Engine::Framework
