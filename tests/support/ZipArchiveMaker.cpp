/*
 * Builds zip archives from a list of entries by handing the work to Python, and reads, searches
 * and rewrites files as plain bytes. The entries go to a fixed script as a JSON plan beside the
 * archive, and a failed run becomes an exception. The byte helpers are meant to be chained: read a
 * file, find an offset, change the vector, write it back.
 */
#include "tests/support/ZipArchiveMaker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/Shell.h"

namespace vesk::test {

namespace {

// The fixed entry date keeps the time of the run out of the archive. For a link, system 3 means
// Unix, whose file mode sits in the upper 16 bits of external_attr, and the entry's data is the
// link target.
constexpr const char* kScript = R"(
import json, stat, sys, zipfile, warnings
warnings.simplefilter("ignore")
plan = json.load(open(sys.argv[1], encoding="utf-8"))
with zipfile.ZipFile(sys.argv[2], "w") as z:
    for e in plan:
        info = zipfile.ZipInfo(e["name"], date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_STORED if e["stored"] else zipfile.ZIP_DEFLATED
        if e["link"]:
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(info, e["data"].encode("latin-1"))
)";

}  // namespace

void MakeZipWithPython(const std::filesystem::path& archive,
                       const std::vector<ZipEntrySpec>& entries) {
    nlohmann::json plan = nlohmann::json::array();
    for (const ZipEntrySpec& e : entries) {
        // Bytes travel as Latin-1 code points so any byte value survives JSON.
        std::string latin1;
        for (const unsigned char c : e.data) {
            // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 turns into 0xC3 0xA9, which the
            // script encodes back to 0xE9. Names get no such treatment, so they must already be
            // valid UTF-8 or dump() throws.
            if (c < 0x80) {
                latin1.push_back(static_cast<char>(c));
            } else {
                latin1.push_back(static_cast<char>(0xC0 | (c >> 6)));
                latin1.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        plan.push_back(
            {{"name", e.name}, {"data", latin1}, {"link", e.link}, {"stored", e.stored}});
    }
    const std::filesystem::path planPath = archive.string() + ".json";
    const std::filesystem::path scriptPath = archive.string() + ".py";
    std::ofstream(planPath) << plan.dump();
    std::ofstream(scriptPath) << kScript;
    const CommandResult result =
        RunCommand("python3 " + ShellQuote(scriptPath.string()) + " " +
                       ShellQuote(planPath.string()) + " " + ShellQuote(archive.string()),
                   true);
    // Both helper files go before the exit code is looked at, so a failed run does not leave them
    // behind.
    std::filesystem::remove(planPath);
    std::filesystem::remove(scriptPath);
    if (result.exitCode != 0) {
        throw std::runtime_error("python3 zipfile failed: " + result.output);
    }
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::size_t FindBytes(const std::vector<std::uint8_t>& haystack, std::string_view needle) {
    // An empty needle matches at offset 0. The cast matters where char is signed: a needle byte
    // 0xFF would otherwise compare as -1 and never equal 255.
    const auto it =
        std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return it == haystack.end() ? std::string::npos
                                : static_cast<std::size_t>(it - haystack.begin());
}

}  // namespace vesk::test
