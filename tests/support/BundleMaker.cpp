/*
 * Makes test input by running real tools through the shell: the vesk tool for archives, Python for
 * sound files and hand-made prefixes. Paths are quoted on their way into a command, and stderr is
 * merged into the output, so the exceptions thrown on a nonzero exit carry the tool's own message.
 */
#include "tests/support/BundleMaker.h"

#include <stdexcept>

#include "tests/support/TempDir.h"

namespace vesk::test {

namespace fs = std::filesystem;

void BuildBundles(const fs::path& sourceDir, const fs::path& outDir,
                  const std::map<std::string, std::string>& files) {
    for (const auto& [path, content] : files) {
        const fs::path file = sourceDir / path;
        fs::create_directories(file.parent_path());
        WriteBytes(file, std::vector<std::uint8_t>(content.begin(), content.end()));
    }
    const CommandResult result = RunBundleCommand(
        "build --quiet " + ShellQuote(sourceDir.string()) + " " + ShellQuote(outDir.string()));
    if (result.exitCode != 0) {
        throw std::runtime_error("vesk bundle build failed: " + result.output);
    }
}

CommandResult RunBundleCommand(const std::string& args, const std::string& env) {
    // The env text stands before the program, where the shell reads NAME=value as a variable for
    // this one command. Both env and args go in unquoted, so callers quote paths themselves.
    return RunCommand(env + " " + ShellQuote(VeskToolPath()) + " bundle " + args, true);
}

std::string MakeWav(int frames) {
    TempDir dir;
    const fs::path wav = dir.path() / "clip.wav";
    // The script sits in single quotes for the shell and so uses double quotes inside. A frame is
    // two zero bytes: 3 frames give 6 bytes of sound data.
    const CommandResult result = RunCommand(
        "python3 -c 'import sys, wave\n"
        "w = wave.open(sys.argv[1], \"wb\"); w.setnchannels(1); w.setsampwidth(2); "
        "w.setframerate(22050); w.writeframes(b\"\\0\\0\" * int(sys.argv[2])); w.close()' " +
            ShellQuote(wav.string()) + " " + std::to_string(frames),
        true);
    if (result.exitCode != 0) {
        throw std::runtime_error("python3 wave failed: " + result.output);
    }
    const auto bytes = ReadBytes(wav);
    return std::string(bytes.begin(), bytes.end());
}

void PrefixZipWithPython(const fs::path& zipFile, const fs::path& archive, int version,
                         std::uint32_t crcDelta) {
    // The < in the format turns padding off, so the prefix is 4 + 1 + 8 + 4 = 17 bytes. The mask
    // wraps the changed checksum to 32 bits. A version outside 0 to 255 does not fit the B field,
    // which makes Python fail and this function throw.
    const CommandResult result = RunCommand(
        "python3 -c 'import struct, sys, zlib\n"
        "data = open(sys.argv[1], \"rb\").read()\n"
        "crc = (zlib.crc32(data) + int(sys.argv[4])) & 0xffffffff\n"
        "open(sys.argv[2], \"wb\").write(b\"VKAB\" + struct.pack(\"<BQI\", int(sys.argv[3]), "
        "len(data), crc) + data)' " +
            ShellQuote(zipFile.string()) + " " + ShellQuote(archive.string()) + " " +
            std::to_string(version) + " " + std::to_string(crcDelta),
        true);
    if (result.exitCode != 0) {
        throw std::runtime_error("python3 prefix failed: " + result.output);
    }
}

}  // namespace vesk::test
