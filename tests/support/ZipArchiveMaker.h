// Test archives made by independent writers: Python's zipfile module (which
// writes any entry name, links included, as hostile archives do) and the zip
// tool; plus byte patching for damaged archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk::test {

struct ZipEntrySpec {
    std::string name;
    std::string data;
    bool link = false;    // a Unix symbolic link whose target is `data`
    bool stored = false;  // no compression (so the data bytes can be found and damaged)
};

// Writes the archive with python3's zipfile; the entries in order.
void MakeZipWithPython(const std::filesystem::path& archive,
                       const std::vector<ZipEntrySpec>& entries);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The offset of the first occurrence of `needle` in the file's bytes (npos if none).
std::size_t FindBytes(const std::vector<std::uint8_t>& haystack, std::string_view needle);

}  // namespace vesk::test
