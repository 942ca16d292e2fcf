/*
 * Computes MD5 and SHA-256 digests through OpenSSL's EVP interface and turns digests into hex
 * text. MD5 runs in steps, Reset, Update and Finish, with m_ok carrying the first failure forward
 * so that callers check only the result of Finish. The stream and file helpers feed that same
 * object, while SHA-256 hashes one block of memory in a single call.
 */
#include "base/Digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <vector>

namespace rt {

void Md5::CtxFree::operator()(EVP_MD_CTX* ctx) const {
    EVP_MD_CTX_free(ctx);
}

Md5::Md5() : m_ctx(EVP_MD_CTX_new()) {
    Reset();
}

Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;
Md5::~Md5() = default;

void Md5::Reset() {
    // A context that could not be allocated also ends up here as false, so the constructor reports
    // nothing and Finish returns the error.
    m_ok = m_ctx != nullptr && EVP_DigestInit_ex(m_ctx.get(), EVP_md5(), nullptr) == 1;
}

void Md5::Update(std::span<const std::uint8_t> bytes) {
    if (m_ok && !bytes.empty()) {
        m_ok = EVP_DigestUpdate(m_ctx.get(), bytes.data(), bytes.size()) == 1;
    }
}

void Md5::Update(std::string_view bytes) {
    Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<Md5Digest> Md5::Finish() {
    Md5Digest digest{};
    unsigned int length = 0;
    const bool ok = m_ok && EVP_DigestFinal_ex(m_ctx.get(), digest.data(), &length) == 1 &&
                    length == digest.size();
    // The context is used up. Until Reset, further updates are ignored and another Finish returns
    // an error.
    m_ok = false;
    if (!ok) {
        return Status::Error("the MD5 digest failed inside the crypto library");
    }
    return digest;
}

Result<Md5Digest> Md5OfStream(std::istream& in) {
    Md5 md5;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually falls short and sets the fail state, yet its bytes count: 100000
        // bytes arrive as 65536 and then 34464.
        const std::streamsize n = in.gcount();
        if (n > 0) {
            md5.Update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
    }
    // Reaching the end is normal; bad() singles out a real read error, which would otherwise yield
    // the digest of a truncated input.
    if (in.bad()) {
        return Status::Error("read error while hashing");
    }
    return md5.Finish();
}

Result<Md5Digest> Md5OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Status::Error("cannot open " + path);
    }
    return Md5OfStream(in);
}

Result<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length != digest.size()) {
        return Status::Error("the SHA-256 digest failed inside the crypto library");
    }
    return digest;
}

Result<Sha256Digest> Sha256(std::string_view bytes) {
    return Sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string HexLower(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High half first: 0x4f gives index 4, then 15, so "4f".
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0f]);
    }
    return text;
}

}  // namespace rt
