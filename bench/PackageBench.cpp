// Packaged files, against baselines in the same run:
// - entry lookup in a package of 1,000 and of 50,000 entries through its
//   index (one hash lookup plus the check of the entry's name) against
//   libzip's own zip_name_locate and against a plain unordered_map from name
//   to position: nanoseconds per lookup and the ratios;
// - a warm ZFileManager::ReadBytes of password-protected files below the
//   buffer sizes (10 KiB and 200 KiB below the 256 KiB one, 4 MiB below the
//   5 MiB one; deflated and stored) against opening and reading the same
//   entry with libzip into the same buffer: time per read and C allocator
//   calls per read (malloc as well as operator new), which must be 0 for
//   ReadBytes.
// Baseline and measured rounds alternate; each side keeps its best round.
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/FileBenchSupport.h"
#include "framework/data/CodeSignature.h"
#include "framework/data/NameHash.h"
#include "framework/data/ResMappingFile.h"
#include "framework/data/ZFileManager.h"
#include "framework/data/ZipFileWithIndex.h"
#include "framework/data/ZipTools.h"
#include "framework/util/VeskAdapter.h"
#include "runtime/Engine.h"

namespace {

using namespace Engine::Framework;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr const char* kPassword = "bench-word";
// Each measured call stores its result here. A volatile write has to happen, so the compiler
// cannot drop the calls whose results nothing else uses.
volatile std::int64_t g_sink = 0;

// Mean time of one call over a whole batch, with the loop and the call through fn included on
// every side alike. fn gets the call's number, which lets a lookup take a different name each
// time.
template <typename Fn>
double NsPerCall(int calls, Fn&& fn) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        fn(i);
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

// One contender's figures over the rounds. The time starts at 1e300 so that the first round always
// replaces it. Time keeps the minimum but the count keeps the maximum, so a single round that
// allocates is enough to show.
struct Side {
    double ns = 1e300;
    std::uint64_t mallocs = 0;  // worst round
};

// Runs one batch and folds it into side. The scope opens before the batch and is read after it, so
// mallocs is the total of a whole batch, not a figure per call.
template <typename Fn>
void Round(Side& side, int calls, Fn&& fn) {
    vesk::bench::MallocScope scope;
    side.ns = std::min(side.ns, NsPerCall(calls, fn));
    side.mallocs = std::max(side.mallocs, scope.Count());
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Signs the archive's bytes as they are on disk now, so it must run after the last change to the
// zip. The signature goes beside it, with .sig added to the full name.
void WriteSigned(const fs::path& zip) {
    const std::string bytes = ReadText(zip);
    const std::string key = ReadText(VESK_SOURCE_DIR "/samples/signing/development.key");
    std::string error;
    const auto signature = CodeSignature::Sign(key, bytes, &error);
    if (!signature) {
        throw std::runtime_error("signing failed: " + error);
    }
    vesk::bench::WriteFile(fs::path(zip.string() + ".sig"),
                           std::vector<std::uint8_t>(signature->begin(), signature->end()));
}

void BenchLookup(const fs::path& dir, int entries) {
    std::vector<ZipTools::PackEntry> pack;
    std::vector<std::string> names;
    for (int i = 0; i < entries; ++i) {
        // The running number keeps names unique while the folders repeat: 100 gives
        // script/module_3/file_100.lua.
        names.push_back("script/module_" + std::to_string(i % 97) + "/file_" + std::to_string(i) +
                        ".lua");
        pack.push_back({names.back(), {}, "return " + std::to_string(i)});
    }
    const fs::path zip = dir / ("lookup" + std::to_string(entries) + ".zip");
    ZipTools::ZipReproducible(pack, zip.string());
    ZipFileWithIndex::CreateIndexFile(zip.string());
    auto reader =
        ZipFileWithIndex::OpenFile(zip.string(), ZipFileWithIndex::IndexPathFor(zip.string()));
    // Filled from the reader's own names, so each name maps to its position in the archive
    // whatever order the packing chose. The transparent hash lets find take a string_view without
    // building a string.
    std::unordered_map<std::string, int, TransparentStringHash, std::equal_to<>> plain;
    for (int i = 0; i < entries; ++i) {
        plain.emplace(reader->EntryName(i), i);
    }
    std::vector<std::string> order = names;
    // The fixed seed gives the same shuffled order in every run, and all three sides look names up
    // in that order.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    constexpr int kLookups = 200'000;
    const auto at = [&](int i) -> const std::string& {
        // Wraps around the names: a round of 200,000 lookups asks for each of 1,000 names 200
        // times, and each of 50,000 names 4 times.
        return order[static_cast<std::size_t>(i) % order.size()];
    };
    Side index;
    Side locate;
    Side map;
    for (int round = 0; round < kRounds; ++round) {
        Round(map, kLookups,
              [&](int i) { g_sink = g_sink + plain.find(std::string_view(at(i)))->second; });
        Round(locate, kLookups, [&](int i) {
            g_sink = g_sink + zip_name_locate(reader->Archive(), at(i).c_str(), 0);
        });
        Round(index, kLookups, [&](int i) { g_sink = g_sink + reader->FindEntry(at(i)); });
    }
    std::printf(
        "lookup, %6d entries: index %7.1f ns, zip_name_locate %7.1f ns (ratio %.2f), "
        "unordered_map %7.1f ns (ratio %.2f); mallocs in %d index lookups: %llu\n",
        entries, index.ns, locate.ns, index.ns / locate.ns, map.ns, index.ns / map.ns, kLookups,
        static_cast<unsigned long long>(index.mallocs));
}

// Compressible text draws from eight letters, about 3 bits of information per byte; the other kind
// uses all byte values. Seeding with the size makes the content repeatable.
std::string Content(std::size_t size, bool compressible) {
    std::mt19937 rng(static_cast<unsigned>(size));
    std::string s(size, ' ');
    for (char& c : s) {
        c = compressible ? static_cast<char>('a' + rng() % 8) : static_cast<char>(rng());
    }
    return s;
}

void BenchReads(const fs::path& shipped) {
    struct File {
        const char* name;
        std::size_t size;
        bool compressible;
    };
    // medium.lua and random.lua have the same size, so their rows differ only in how well the
    // content compresses.
    const File files[] = {{"small.lua", 10 * 1024, true},
                          {"medium.lua", 200 * 1024, true},
                          {"large.lua", 4 * 1024 * 1024, true},
                          {"random.lua", 200 * 1024, false}};
    std::vector<ZipTools::PackEntry> entries;
    for (const File& f : files) {
        entries.push_back({f.name, {}, Content(f.size, f.compressible)});
    }
    const fs::path zip = shipped / "script/zscript/bench.zip";
    fs::create_directories(zip.parent_path());
    ZipTools::ZipReproducible(entries, zip.string(), {}, kPassword);
    ZipFileWithIndex::CreateIndexFile(zip.string());
    WriteSigned(zip);
    ResMappingPack pack{"script/zscript/bench", {}, {}};
    for (const File& f : files) {
        pack.hashes.push_back(NameHash::Of(f.name));
    }
    vesk::bench::WriteFile(shipped / "script/zscript/res_mapping.byte",
                           ResMappingFile::Write({pack}));

    // The archive, index, signature, mapping and password adapter are all in place before Init
    // runs.
    VeskAdapter::SetAdapter(std::make_unique<PasswordAdapter>(kPassword));
    ZFileManager& manager = ZFileManager::Instance();
    manager.Init();
    zip_t* archive = zip_open(zip.c_str(), ZIP_RDONLY, nullptr);
    zip_set_default_password(archive, kPassword);
    // Allocated once outside the rounds, so the libzip side's count holds no buffer of ours.
    std::vector<std::uint8_t> target(ZFile::STATIC_READ_BUFFER_SIZE);
    for (const File& f : files) {
        // ReadBytes is asked without the extension: small.lua becomes small. libzip needs the full
        // entry name.
        const std::string stem = std::string(f.name).substr(0, std::string(f.name).size() - 4);
        const zip_int64_t position = zip_name_locate(archive, f.name, 0);
        // 20 reads of 4 MiB are 80 MiB, close to the 78 MiB of 400 reads of 200 KiB, so large
        // files do not stretch a round.
        const int calls = f.size > 1024 * 1024 ? 20 : 400;
        std::span<const std::uint8_t> bytes;
        // This first read is outside the rounds: it warms the manager for the file and checks the
        // size before anything is timed.
        if (!manager.ReadBytes(stem, bytes) || bytes.size() != f.size) {
            throw std::runtime_error(std::string("ReadBytes failed for ") + f.name);
        }
        Side ours;
        Side libzip;
        for (int round = 0; round < kRounds; ++round) {
            Round(libzip, calls, [&](int) {
                zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(position), 0);
                std::size_t got = 0;
                zip_int64_t n = 0;
                // zip_fread may return less than asked, so it repeats until 0 at the end or a
                // negative value on error.
                while ((n = zip_fread(file, target.data() + got, target.size() - got)) > 0) {
                    got += static_cast<std::size_t>(n);
                }
                zip_fclose(file);
                g_sink = g_sink + static_cast<std::int64_t>(got);
            });
            Round(ours, calls, [&](int) {
                std::span<const std::uint8_t> b;
                g_sink = g_sink +
                         (manager.ReadBytes(stem, b) ? static_cast<std::int64_t>(b.size()) : -1);
            });
        }
        std::printf(
            "read %-10s %8zu bytes: ReadBytes %9.1f us, %llu mallocs per read; libzip %9.1f us "
            "(ratio %.2f), %.1f mallocs per read\n",
            f.name, f.size, ours.ns / 1000, static_cast<unsigned long long>(ours.mallocs / calls),
            libzip.ns / 1000, ours.ns / libzip.ns, static_cast<double>(libzip.mallocs) / calls);
        // The figure above is a whole-number division, so 3 mallocs in 400 reads would print as 0.
        // This line gives the undivided count.
        if (ours.mallocs != 0) {
            std::printf("  ReadBytes allocated %llu times in %d warm reads\n",
                        static_cast<unsigned long long>(ours.mallocs), calls);
        }
    }
    zip_discard(archive);
    manager.Release();
}

}  // namespace

int main() {
    vesk::test::TempDir scratch;
    (void)vesk::bench::ScratchEngine(scratch);
    BenchLookup(scratch.path(), 1000);
    BenchLookup(scratch.path(), 50000);
    BenchReads(scratch.path() / "shipped");
    return 0;
}
