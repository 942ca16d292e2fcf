// BundleMaker: asset archives for tests, made the way content preparers make
// them: source files written below a folder, then the real `vesk bundle
// build` run on it. Plus the damage tests do to copies of the result, and a
// prefixed archive around a zip made by Python (for hostile entry names the
// build would never write), with the prefix packed by Python too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/Shell.h"
#include "tests/support/ZipArchiveMaker.h"

namespace vesk::test {

// Writes `files` (resource path -> content) below `sourceDir` and runs
// `vesk bundle build sourceDir outDir`. Throws when the build fails.
void BuildBundles(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir,
                  const std::map<std::string, std::string>& files);
// `vesk bundle <args>` with stderr merged.
CommandResult RunBundleCommand(const std::string& args, const std::string& env = {});

// A RIFF/WAVE file of `frames` silent 16-bit mono frames, written by
// Python's wave module, as bytes.
std::string MakeWav(int frames);

// Writes `zipFile` prefixed with the 17-byte archive prefix (magic "VKAB",
// version 1, payload length, CRC-32 little-endian) to `archive`, computed by
// Python (struct, zlib). `version` and `crcDelta` let a test write a wrong one.
void PrefixZipWithPython(const std::filesystem::path& zipFile, const std::filesystem::path& archive,
                         int version = 1, std::uint32_t crcDelta = 0);

}  // namespace vesk::test
