// ResMappingFile: reader and writer of the resource mapping file
// "res_mapping.byte", which says which package holds which packaged file.
//
// Layout (docs/formats.md): capacity (int32, a sizing hint); pack count P
// (int32); P records of pack name (string), hash count H, H name hashes
// (int32 each), name count N, N names (string each); end marker 123456789.
// Integers are int32 little-endian; a string is its UTF-8 byte count as
// unsigned LEB128, then the bytes. Files are listed by NameHash, except
// those whose hash another listed file shares, which are listed by name.
//
// Counts and lengths are bounded by the bytes left, so damaged input cannot
// ask for a huge allocation. Stateless; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

struct ResMappingPack {
    std::string name;  // package path below the data folders, without ".zip"
    std::vector<std::int32_t> hashes;
    std::vector<std::string> names;
};

class ResMappingFile {
public:
    static constexpr std::int32_t MAGIC_NUMBER = 123456789;

    // Reads the capacity field alone; throws PackFormatError when short.
    static std::int32_t ReadCapacity(std::span<const std::uint8_t> bytes);
    // Calls onPack for each pack record in order and returns the end
    // marker's value. Throws PackFormatError at the first damaged record,
    // after the records before it were delivered.
    static std::int32_t Read(std::span<const std::uint8_t> bytes,
                             const std::function<void(ResMappingPack&&)>& onPack);
    // The file's bytes for these packs, capacity = every hash and name listed.
    static std::vector<std::uint8_t> Write(const std::vector<ResMappingPack>& packs);

    // A pack name that may become a path: not empty, relative, "/"-separated
    // segments none of which is empty, "." or "..", no backslash, colon or
    // control character.
    [[nodiscard]] static bool IsSafePackName(std::string_view name);
};

}  // namespace Engine::Framework
