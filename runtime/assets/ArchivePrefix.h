// ArchivePrefix: the fixed 17-byte prefix in front of every asset archive
// file (docs/formats.md, "Asset archives"):
//
//   offset 0  4 bytes  magic "VKAB"
//   offset 4  1 byte   format version (kArchiveFormatVersion)
//   offset 5  8 bytes  payload length, unsigned little-endian
//   offset 13 4 bytes  CRC-32 (zlib/IEEE) of the payload, little-endian
//   offset 17 ...      the payload: a zip archive
//
// Thread rule: any thread; no state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/Status.h"

namespace rt {

inline constexpr std::size_t kArchivePrefixSize = 17;
inline constexpr std::uint8_t kArchiveFormatVersion = 1;
inline constexpr std::array<std::uint8_t, 4> kArchiveMagic = {'V', 'K', 'A', 'B'};

struct ArchivePrefix {
    std::uint8_t version = kArchiveFormatVersion;
    std::uint64_t payloadLength = 0;
    std::uint32_t crc32 = 0;
};

std::array<std::uint8_t, kArchivePrefixSize> EncodeArchivePrefix(const ArchivePrefix& prefix);
// Corrupt when the bytes are short or the magic differs; Invalid when the
// version is not kArchiveFormatVersion.
Result<ArchivePrefix> DecodeArchivePrefix(std::span<const std::uint8_t> bytes);
// CRC-32 (zlib) of `bytes`.
std::uint32_t ArchiveCrc32(std::span<const std::uint8_t> bytes);
// Checks a whole prefixed file held in memory: prefix, length and CRC.
Status VerifyPrefixedArchive(std::span<const std::uint8_t> file);

}  // namespace rt
