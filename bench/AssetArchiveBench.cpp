// Reading assets out of an open archive: a warm read (the asset is in the
// archive's cache) against the bare lookup of a map of the same handles, with
// the allocations per read counted; and a cold read of a template (zip entry
// inflated, JSON parsed, scene-object tree built) against parsing the same
// JSON alone.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/CountingAllocator.h"
#include "bench/FileBenchSupport.h"
#include "runtime/Engine.h"
#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/AssetArchiveWriter.h"

namespace {

using namespace vesk::bench;
using namespace vesk::test;
using Clock = std::chrono::steady_clock;

constexpr int kAssets = 200;
// Spread over the 200 names this reads each asset 10,000 times.
constexpr int kWarmReads = 2'000'000;

// Writing and reading both build the name here, so the lookups match what the archive was given.
std::string Name(int i) {
    return "Assets/UI/Prefab/package_bench/window_" + std::to_string(i) + ".prefab";
}

// One window with 20 children of two components each. The comma goes before every child but the
// first, which keeps the array valid JSON, and i appears only in the window's name, so the texts
// are nearly equal in size and cost.
std::string TemplateText(int i) {
    std::string children;
    for (int c = 0; c < 20; ++c) {
        children += std::string(c == 0 ? "" : ",") + R"({"name": "Item)" + std::to_string(c) +
                    R"(", "transform": {"position": [1, 2, 3]}, "components": [)" +
                    R"({"type": "rt.UI.Text", "fields": {"text": "label", "fontSize": 18}},)" +
                    R"({"type": "rt.UI.Image", "fields": {"spriteName": "icon"}}]})";
    }
    return R"({"name": "Window)" + std::to_string(i) + R"(", "children": [)" + children + "]}";
}

// Reads the clock once around the whole body and divides by count, so the cost of the clock is
// shared by all the reads. The caller's loop must run exactly count times for the figure to be per
// read.
double NanosPer(int count, const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count;
}

}  // namespace

int main() {
    rt::Engine::Get().console().SetEnabled(false);
    TempDir scratch;
    rt::AssetArchiveWriter writer;
    std::vector<std::string> texts;
    // The texts are kept after being copied into the writer, because the parse-only run needs the
    // same JSON without going through the archive.
    for (int i = 0; i < kAssets; ++i) {
        texts.push_back(TemplateText(i));
        writer.Add(Name(i), std::vector<std::uint8_t>(texts.back().begin(), texts.back().end()));
    }
    const auto file = scratch.path() / "package_bench.bundle";
    WriteFile(file, writer.Build(true));
    const auto archive = rt::AssetArchive::LoadFromFile(file.string(), 17);
    if (archive == nullptr) {
        std::printf("the archive did not open\n");
        return 1;
    }

    // Cold: every template read for the first time.
    std::vector<std::string> names;
    // Built before any timing, so that neither the durations nor the allocation count include
    // making the strings.
    for (int i = 0; i < kAssets; ++i) {
        names.push_back(Name(i));
    }
    // Sized up front so that storing a handle in the timed loop never grows the vector. The
    // handles stay held through the warm reads and also fill the baseline map.
    std::vector<rt::AssetPtr> held(kAssets);
    const double cold = NanosPer(kAssets, [&] {
        for (int i = 0; i < kAssets; ++i) {
            held[i] = archive->LoadAsset(names[i]);
        }
    });
    // Adds the top-level member count of each parsed object, name and children, so 200 texts give
    // 400; printing it keeps the parse results in use.
    std::size_t parsedSize = 0;
    const double parseOnly = NanosPer(kAssets, [&] {
        for (int i = 0; i < kAssets; ++i) {
            parsedSize += nlohmann::json::parse(texts[i]).size();
        }
    });

    // Warm: the same names again, from the cache.
    std::map<std::string, rt::AssetPtr, std::less<>> baseline;
    // Filled outside the timing: the baseline measures finding a name and copying a handle,
    // nothing else.
    for (int i = 0; i < kAssets; ++i) {
        baseline.emplace(names[i], held[i]);
    }
    std::size_t hits = 0;
    // Opened only now, so the cold reads and the filling of the baseline are not counted. Wrapping
    // the lambda in a std::function falls inside the scope and may allocate once, which over
    // 2,000,000 reads still prints as 0.000.
    AllocationScope warmScope;
    const double warm = NanosPer(kWarmReads, [&] {
        for (int i = 0; i < kWarmReads; ++i) {
            const rt::AssetPtr asset = archive->LoadAsset(names[i % kAssets]);
            hits += asset != nullptr ? 1 : 0;
        }
    });
    // Must be read before the map loop runs, or that loop's allocations would be charged to the
    // archive.
    const std::uint64_t warmAllocations = warmScope.Count();
    const double floor = NanosPer(kWarmReads, [&] {
        for (int i = 0; i < kWarmReads; ++i) {
            // The iterator is used unchecked because every name was inserted above.
            const auto it = baseline.find(names[i % kAssets]);
            const rt::AssetPtr asset = it->second;
            hits += asset != nullptr ? 1 : 0;
        }
    });

    std::printf("cold template read (inflate + parse + tree): %8.0f ns\n", cold);
    std::printf("JSON parse of the same text alone:           %8.0f ns  ratio %.2f\n", parseOnly,
                cold / parseOnly);
    std::printf("warm cached read:                            %8.1f ns\n", warm);
    std::printf("map lookup of the same handles:              %8.1f ns  ratio %.2f\n", floor,
                warm / floor);
    std::printf("allocations per warm read: %.3f (%llu in %d reads)\n",
                static_cast<double>(warmAllocations) / kWarmReads,
                static_cast<unsigned long long>(warmAllocations), kWarmReads);
    std::printf("(checks: %zu hits, %zu parsed members)\n", hits, parsedSize);
    // Both loops add to hits, so full success is 2 × 2,000,000 = 4,000,000. An asset that failed
    // to load is null, counts for nothing and turns the exit code to 1.
    return hits == 2u * kWarmReads ? 0 : 1;
}
