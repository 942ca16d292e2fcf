/*
 * Wraps the runtime's MD5 routines for streams and files: a failed digest becomes nullopt in the
 * byte forms and an empty string in the text form. The comparisons treat empty input as unequal,
 * so a failed digest matches nothing, not even another failed one.
 */
#include "framework/net/AsyncFileHelper.h"

#include "base/Digest.h"

namespace Engine::Framework::Net {

std::optional<AsyncFileHelper::Digest> AsyncFileHelper::GetFileMD5Bytes(std::istream& stream) {
    auto digest = rt::Md5OfStream(stream);
    if (!digest.ok()) {
        return std::nullopt;
    }
    return digest.value();
}

std::optional<AsyncFileHelper::Digest> AsyncFileHelper::GetFileMD5Bytes(
    const std::string& filePath) {
    auto digest = rt::Md5OfFile(filePath);
    if (!digest.ok()) {
        return std::nullopt;
    }
    return digest.value();
}

std::string AsyncFileHelper::GetFileMD5Str(const std::string& filePath) {
    const auto digest = GetFileMD5Bytes(filePath);
    return digest ? GetFileMD5Str(*digest) : std::string();
}

std::string AsyncFileHelper::GetFileMD5Str(std::span<const std::uint8_t> md5Bytes) {
    return rt::HexLower(md5Bytes);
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
    // Compares the text as it stands: digests that differ only in letter case count as different.
    // GetFileMD5Str gives lower case.
    return !a.empty() && a == b;
}

}  // namespace Engine::Framework::Net
