#include "framework/net/AsyncFileHelper.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

namespace Engine::Framework::Net {
namespace {

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::optional<AsyncFileHelper::Digest> AsyncFileHelper::GetFileMD5Bytes(std::istream& stream) {
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        return std::nullopt;
    }
    std::vector<char> buffer(1 << 16);
    while (stream) {
        stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize n = stream.gcount();
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) {
            return std::nullopt;
        }
    }
    if (stream.bad()) {
        return std::nullopt;
    }
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
        return std::nullopt;
    }
    return digest;
}

std::optional<AsyncFileHelper::Digest> AsyncFileHelper::GetFileMD5Bytes(
    const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return GetFileMD5Bytes(in);
}

std::string AsyncFileHelper::GetFileMD5Str(const std::string& filePath) {
    const auto digest = GetFileMD5Bytes(filePath);
    return digest ? GetFileMD5Str(*digest) : std::string();
}

std::string AsyncFileHelper::GetFileMD5Str(std::span<const std::uint8_t> md5Bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(md5Bytes.size() * 2);
    for (const std::uint8_t byte : md5Bytes) {
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0f]);
    }
    return text;
}

bool AsyncFileHelper::IsMD5Equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.empty() || b.empty() || a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

bool AsyncFileHelper::IsMD5Equal(std::string_view a, std::string_view b) {
    return !a.empty() && a == b;
}

}  // namespace Engine::Framework::Net
