// AsyncFileHelper: MD5 digests of files and streams, as the download workers
// and the launcher (checking archives already on disk) compute them.
//
// Thread rule: stateless; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Engine::Framework::Net {

class AsyncFileHelper {
public:
    using Digest = std::array<std::uint8_t, 16>;

    // The digest of a file's whole content; nullopt when it cannot be read.
    [[nodiscard]] static std::optional<Digest> GetFileMD5Bytes(const std::string& filePath);
    // The digest of a stream from its position to its end; nullopt on a read error.
    [[nodiscard]] static std::optional<Digest> GetFileMD5Bytes(std::istream& stream);
    // 32 lower-case hexadecimal digits, or "" when the file cannot be read.
    [[nodiscard]] static std::string GetFileMD5Str(const std::string& filePath);
    [[nodiscard]] static std::string GetFileMD5Str(std::span<const std::uint8_t> md5Bytes);
    // True only when both digests are non-empty, of the same length and equal byte for byte.
    [[nodiscard]] static bool IsMD5Equal(std::span<const std::uint8_t> a,
                                         std::span<const std::uint8_t> b);
    [[nodiscard]] static bool IsMD5Equal(std::string_view a, std::string_view b);
};

}  // namespace Engine::Framework::Net
