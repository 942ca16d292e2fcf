#include "runtime/assets/ArchivePrefix.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace rt {

std::array<std::uint8_t, kArchivePrefixSize> EncodeArchivePrefix(const ArchivePrefix& prefix) {
    std::array<std::uint8_t, kArchivePrefixSize> out{};
    std::copy(kArchiveMagic.begin(), kArchiveMagic.end(), out.begin());
    out[4] = prefix.version;
    for (int i = 0; i < 8; ++i) {
        out[5 + i] = static_cast<std::uint8_t>(prefix.payloadLength >> (8 * i));
    }
    for (int i = 0; i < 4; ++i) {
        out[13 + i] = static_cast<std::uint8_t>(prefix.crc32 >> (8 * i));
    }
    return out;
}

std::optional<ArchivePrefix> DecodeArchivePrefix(std::span<const std::uint8_t> bytes,
                                                 std::string& error) {
    if (bytes.size() < kArchivePrefixSize) {
        error = "shorter than the archive prefix";
        return std::nullopt;
    }
    if (!std::equal(kArchiveMagic.begin(), kArchiveMagic.end(), bytes.begin())) {
        error = "not an asset archive (wrong magic)";
        return std::nullopt;
    }
    ArchivePrefix prefix;
    prefix.version = bytes[4];
    if (prefix.version != kArchiveFormatVersion) {
        error = "unsupported archive format version " + std::to_string(prefix.version);
        return std::nullopt;
    }
    for (int i = 0; i < 8; ++i) {
        prefix.payloadLength |= static_cast<std::uint64_t>(bytes[5 + i]) << (8 * i);
    }
    for (int i = 0; i < 4; ++i) {
        prefix.crc32 |= static_cast<std::uint32_t>(bytes[13 + i]) << (8 * i);
    }
    return prefix;
}

std::uint32_t ArchiveCrc32(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

bool VerifyPrefixedArchive(std::span<const std::uint8_t> file, std::string& error) {
    const auto prefix = DecodeArchivePrefix(file, error);
    if (!prefix) {
        return false;
    }
    const std::uint64_t actual = file.size() - kArchivePrefixSize;
    if (prefix->payloadLength != actual) {
        error = "payload length " + std::to_string(prefix->payloadLength) + " in the prefix, " +
                std::to_string(actual) + " in the file";
        return false;
    }
    if (ArchiveCrc32(file.subspan(kArchivePrefixSize)) != prefix->crc32) {
        error = "payload CRC-32 does not match the prefix";
        return false;
    }
    return true;
}

}  // namespace rt
