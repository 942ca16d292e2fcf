// PackageFiles: package index files and resource mapping files written by an
// independent Python script (its own name hash, its own byte layout), and
// package signing with the development key, for the package tests.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vesk::test {

// The name hash computed by Python over the name's UTF-16 code units.
int PythonNameHash(const std::string& utf8Name);

// An index file: names with their entry positions; colliding names go to the
// conflict section by name (UTF-8), the others by hash.
void WriteIndexWithPython(const std::filesystem::path& path,
                          const std::vector<std::pair<std::string, int>>& entries);

struct MappingPackSpec {
    std::string pack;
    std::vector<std::string> names;
};
// A mapping file; names whose hash collides inside the file are listed by
// name, the rest by hash.
void WriteMappingWithPython(const std::filesystem::path& path,
                            const std::vector<MappingPackSpec>& packs, int endMarker = 123456789);

// Writes `package`.sig, signed with the development key the test build trusts.
void SignPackage(const std::filesystem::path& package);

// A zip with traditional PKWARE encryption made by the zip tool from the files
// below `folder` (entry names relative to it).
void MakePasswordZipWithZipTool(const std::filesystem::path& folder,
                                const std::filesystem::path& archive, const std::string& password);

}  // namespace vesk::test
