#include "framework/data/AESHelper.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <climits>
#include <memory>

#include "framework/util/Base64.h"

namespace Engine::Framework {

namespace {

constexpr std::array<std::uint8_t, 16> kZeroIv{};
constexpr std::size_t kBlock = 16;
// EVP counts in int; long inputs go through in slices of whole blocks.
constexpr std::size_t kSlice = std::size_t{INT_MAX} / kBlock * kBlock - kBlock;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx NewContext(const AESHelper::Digest& key, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), kZeroIv.data(),
                                  encrypt ? 1 : 0) != 1) {
        throw AESHelper::Error("cannot set up the AES cipher");
    }
    return ctx;
}

std::vector<std::uint8_t> RunCipher(const AESHelper::Digest& key, std::span<const std::uint8_t> in, bool encrypt) {
    CipherCtx ctx = NewContext(key, encrypt);
    std::vector<std::uint8_t> out(in.size() + kBlock);
    std::size_t written = 0;
    for (std::size_t done = 0; done < in.size();) {
        const std::size_t n = std::min(kSlice, in.size() - done);
        int len = 0;
        if (EVP_CipherUpdate(ctx.get(), out.data() + written, &len, in.data() + done, static_cast<int>(n)) != 1) {
            throw AESHelper::Error("AES cipher failed");
        }
        written += static_cast<std::size_t>(len);
        done += n;
    }
    int len = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &len) != 1) {
        throw AESHelper::Error(encrypt ? "AES cipher failed" : "AES decryption failed: wrong key or damaged data");
    }
    out.resize(written + static_cast<std::size_t>(len));
    return out;
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void AESHelper::SetKey(std::string_view key) {
    const Digest digest = SHAPython256(key);
    std::lock_guard lock(m_mutex);
    _AESkey = std::string(key);
    m_key = digest;
}

bool AESHelper::HasKey() const { return CurrentKey().has_value(); }

std::optional<AESHelper::Digest> AESHelper::CurrentKey() const {
    std::lock_guard lock(m_mutex);
    return m_key;
}

std::string AESHelper::Encrypt(std::string_view toEncrypt) const {
    const auto key = CurrentKey();
    if (!key) {
        return std::string(toEncrypt);
    }
    return Base64::Encode(EncryptRaw(*key, BytesOf(toEncrypt)));
}

std::vector<std::uint8_t> AESHelper::EncryptBytes(std::span<const std::uint8_t> toEncryptArray) const {
    const auto key = CurrentKey();
    if (!key) {
        return {toEncryptArray.begin(), toEncryptArray.end()};
    }
    const std::string text = Base64::Encode(EncryptRaw(*key, toEncryptArray));
    return {text.begin(), text.end()};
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
        throw Error(e.what());
    }
    return {plain.begin(), plain.end()};
}

std::vector<std::uint8_t> AESHelper::DecryptBytes(std::span<const std::uint8_t> decryptBytes) const {
    const auto key = CurrentKey();
    if (!key) {
        return {decryptBytes.begin(), decryptBytes.end()};
    }
    const std::string_view text(reinterpret_cast<const char*>(decryptBytes.data()), decryptBytes.size());
    try {
        return DecryptRaw(*key, Base64::Decode(text));
    } catch (const Base64Error& e) {
        throw Error(e.what());
    }
}

AESHelper::Digest AESHelper::SHAPython256(std::string_view str) { return SHAPython256(BytesOf(str)); }

AESHelper::Digest AESHelper::SHAPython256(std::span<const std::uint8_t> str) {
    Digest digest{};
    unsigned int len = 0;
    if (EVP_Digest(str.data(), str.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1 || len != digest.size()) {
        throw Error("SHA-256 failed");
    }
    return digest;
}

std::vector<std::uint8_t> AESHelper::EncryptRaw(const Digest& key, std::span<const std::uint8_t> plain) {
    return RunCipher(key, plain, true);
}

std::vector<std::uint8_t> AESHelper::DecryptRaw(const Digest& key, std::span<const std::uint8_t> cipher) {
    if (cipher.size() % kBlock != 0 || cipher.empty()) {
        throw Error("AES ciphertext length is not a positive multiple of 16");
    }
    return RunCipher(key, cipher, false);
}

}  // namespace Engine::Framework
