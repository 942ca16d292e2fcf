/*
 * Produces package files for tests: name indexes, pack mappings, signatures and password-protected
 * zips. The index, mapping and hash functions put their input into a JSON plan and pass it to an
 * embedded Python script, which does the hashing and the binary layout on its own; signatures go
 * through the LuaChunks helpers and archives through the zip tool. A failing script or zip run
 * throws with its output as the reason.
 */
#include "tests/support/PackageFiles.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

#include "tests/support/LuaChunks.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipArchiveMaker.h"

namespace vesk::test {

namespace {

// name_hash runs two 32-bit hashes over the even and odd UTF-16 units, stops at a zero unit and
// returns a signed value: "a" gives h1 = 177604, h2 = 5381 and the result 372029373. leb puts the
// byte length in front in groups of seven bits, so 300 becomes AC 02. A name whose hash occurs
// once is stored as that hash and otherwise in full; in a mapping the count runs over all packs,
// so a name listed in two packs is spelled out in both. i32 values are four bytes, little-endian.
constexpr const char* kScript = R"(
import json, struct, sys

def name_hash(s):
    u = s.encode("utf-16-le")
    c = [u[i] | (u[i + 1] << 8) for i in range(0, len(u), 2)]
    h1 = h2 = 5381
    i = 0
    while i < len(c) and c[i] != 0:
        h1 = ((h1 * 33) ^ c[i]) & 0xFFFFFFFF
        if i + 1 >= len(c) or c[i + 1] == 0:
            break
        h2 = ((h2 * 33) ^ c[i + 1]) & 0xFFFFFFFF
        i += 2
    r = (h1 + h2 * 1566083941) & 0xFFFFFFFF
    return r - (1 << 32) if r >= 1 << 31 else r

def leb(s):
    b = s.encode("utf-8")
    n, out = len(b), bytearray()
    while True:
        x = n & 0x7F
        n >>= 7
        out.append(x | (0x80 if n else 0))
        if not n:
            return bytes(out) + b

def i32(v):
    return struct.pack("<i", v)

plan = json.load(open(sys.argv[2], encoding="utf-8"))
out = open(sys.argv[3], "wb")
if sys.argv[1] == "hash":
    out.write(str(name_hash(plan["name"])).encode())
elif sys.argv[1] == "index":
    by_hash = {}
    for name, pos in plan:
        by_hash.setdefault(name_hash(name), []).append((name, pos))
    unique = [(h, v[0][1]) for h, v in by_hash.items() if len(v) == 1]
    conflicts = [e for v in by_hash.values() if len(v) > 1 for e in v]
    out.write(i32(len(unique)))
    for h, pos in unique:
        out.write(i32(h) + i32(pos))
    out.write(i32(len(conflicts)))
    for name, pos in conflicts:
        b = name.encode("utf-8")
        out.write(i32(len(name.encode("utf-16-le")) // 2) + i32(len(b)) + b + i32(pos))
else:
    counts = {}
    for p in plan["packs"]:
        for n in p["names"]:
            counts[name_hash(n)] = counts.get(name_hash(n), 0) + 1
    out.write(i32(sum(len(p["names"]) for p in plan["packs"])) + i32(len(plan["packs"])))
    for p in plan["packs"]:
        hashes = [name_hash(n) for n in p["names"] if counts[name_hash(n)] == 1]
        names = [n for n in p["names"] if counts[name_hash(n)] > 1]
        out.write(leb(p["pack"]) + i32(len(hashes)) + b"".join(i32(h) for h in hashes))
        out.write(i32(len(names)) + b"".join(leb(n) for n in names))
    out.write(i32(plan["end"]))
out.close()
)";

void RunScript(const std::string& mode, const nlohmann::json& plan,
               const std::filesystem::path& output) {
    TempDir work;
    const auto script = work.Write("write.py", kScript);
    // dump throws on text that is not valid UTF-8, so such names fail before Python starts.
    const auto planFile = work.Write("plan.json", plan.dump());
    const CommandResult r =
        RunCommand("python3 " + ShellQuote(script.string()) + " " + mode + " " +
                       ShellQuote(planFile.string()) + " " + ShellQuote(output.string()),
                   true);
    if (r.exitCode != 0) {
        throw std::runtime_error("package file script failed: " + r.output);
    }
}

}  // namespace

int PythonNameHash(const std::string& utf8Name) {
    TempDir work;
    const auto out = work.path() / "hash.txt";
    RunScript("hash", {{"name", utf8Name}}, out);
    return std::stoi(ReadFile(out));
}

void WriteIndexWithPython(const std::filesystem::path& path,
                          const std::vector<std::pair<std::string, int>>& entries) {
    nlohmann::json plan = nlohmann::json::array();
    for (const auto& [name, pos] : entries) {
        // Each entry becomes a two-element array such as ["a", 7], the shape the script unpacks.
        plan.push_back({name, pos});
    }
    RunScript("index", plan, path);
}

void WriteMappingWithPython(const std::filesystem::path& path,
                            const std::vector<MappingPackSpec>& packs, int endMarker) {
    nlohmann::json list = nlohmann::json::array();
    for (const MappingPackSpec& p : packs) {
        list.push_back({{"pack", p.pack}, {"names", p.names}});
    }
    // Python's open does not create folders.
    std::filesystem::create_directories(path.parent_path());
    RunScript("mapping", {{"packs", list}, {"end", endMarker}}, path);
}

void SignPackage(const std::filesystem::path& package) {
    const std::string key = ReadFile(DevelopmentKeyPath());
    // The signature covers the exact bytes of the package, so sign again after any change.
    const std::vector<std::uint8_t> bytes = ReadBytes(package);
    const std::string signature = SignWithKey(key, std::string(bytes.begin(), bytes.end()));
    std::ofstream(package.string() + ".sig", std::ios::binary) << signature;
}

void MakePasswordZipWithZipTool(const std::filesystem::path& folder,
                                const std::filesystem::path& archive, const std::string& password) {
    // zip runs inside the folder so that entry names are relative to it; a relative archive path
    // would therefore also resolve there. zip adds to an archive that already exists.
    const CommandResult r =
        RunCommand("cd " + ShellQuote(folder.string()) + " && zip -q -r -X -P " +
                       ShellQuote(password) + " " + ShellQuote(archive.string()) + " .",
                   true);
    if (r.exitCode != 0) {
        throw std::runtime_error("zip failed: " + r.output);
    }
}

}  // namespace vesk::test
