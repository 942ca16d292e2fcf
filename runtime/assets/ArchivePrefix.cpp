/*
 * Packs and unpacks the fixed header in front of an archive's payload and checks a whole file
 * against it. VerifyPrefixedArchive decodes the header, then compares the length, then computes
 * the checksum, so the costly pass over the payload runs only when the cheaper tests agree. The
 * functions share no state.
 */
#include "runtime/assets/ArchivePrefix.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace rt {

std::array<std::uint8_t, kArchivePrefixSize> EncodeArchivePrefix(const ArchivePrefix& prefix) {
    std::array<std::uint8_t, kArchivePrefixSize> out{};
    std::copy(kArchiveMagic.begin(), kArchiveMagic.end(), out.begin());
    out[4] = prefix.version;
    // Shifting puts the low byte first on a host of either byte order: a length of 0x0102 gives
    // out[5] = 0x02 and out[6] = 0x01.
    for (int i = 0; i < 8; ++i) {
        out[5 + i] = static_cast<std::uint8_t>(prefix.payloadLength >> (8 * i));
    }
    for (int i = 0; i < 4; ++i) {
        out[13 + i] = static_cast<std::uint8_t>(prefix.crc32 >> (8 * i));
    }
    return out;
}

Result<ArchivePrefix> DecodeArchivePrefix(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kArchivePrefixSize) {
        return Status::Corrupt("shorter than the archive prefix");
    }
    if (!std::equal(kArchiveMagic.begin(), kArchiveMagic.end(), bytes.begin())) {
        return Status::Corrupt("not an asset archive (wrong magic)");
    }
    ArchivePrefix prefix;
    prefix.version = bytes[4];
    if (prefix.version != kArchiveFormatVersion) {
        return Status::Invalid("unsupported archive format version " +
                               std::to_string(prefix.version));
    }
    for (int i = 0; i < 8; ++i) {
        // The cast widens the byte before the shift, which reaches 56 bits and would overflow an
        // int.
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
    // zlib takes a 32-bit length, so the data goes in pieces of at most 1 GiB, each continuing the
    // running value; 2.5 GiB takes three calls and empty input gives 0.
    while (left > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

Status VerifyPrefixedArchive(std::span<const std::uint8_t> file) {
    const Result<ArchivePrefix> prefix = DecodeArchivePrefix(file);
    if (!prefix.ok()) {
        return prefix.status();
    }
    // Cannot wrap below zero, since decoding has refused anything under 17 bytes.
    const std::uint64_t actual = file.size() - kArchivePrefixSize;
    if (prefix.value().payloadLength != actual) {
        return Status::Corrupt("payload length " + std::to_string(prefix.value().payloadLength) +
                               " in the prefix, " + std::to_string(actual) + " in the file");
    }
    if (ArchiveCrc32(file.subspan(kArchivePrefixSize)) != prefix.value().crc32) {
        return Status::Corrupt("payload CRC-32 does not match the prefix");
    }
    return Status::Ok();
}

}  // namespace rt
