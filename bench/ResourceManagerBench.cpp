// The resource manager's two hot paths against plain baselines in the same
// run:
// - the release check (UpdateUnLoadOther) over 10,000 records, half of them
//   referenced, none due, against plain loops making the same decision over
//   10,000 structs in a vector and over a map of shared records like the
//   manager's: microseconds per check and allocations;
// - a warm synchronous load of a cached asset (request, callback with the
//   handle, release) against a plain map of the same 10,001 paths in which a
//   request finds its entry, counts up and calls the same kind of callback
//   and a release finds it again and counts down: nanoseconds and
//   allocations per load, which must be 0 (the callback's copy of the handle
//   shares the asset, it allocates nothing).
// Baseline and manager rounds alternate; each side keeps its best round.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/FileBenchSupport.h"
#include "framework/platform/TimeTools.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/Engine.h"
#include "runtime/assets/AssetArchiveWriter.h"

namespace {

using Engine::Framework::DelegateResourceLoaded;
using Engine::Framework::E_LoadPRI;
using Engine::Framework::E_ResourcePersistType;
using Engine::Framework::ResourceManagerBasic;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 10'000;
constexpr int kChecks = 200;
constexpr int kLoads = 200'000;
constexpr int kRounds = 9;

volatile std::int64_t g_sink = 0;

template <typename Fn>
double NsPerCall(int calls, Fn&& fn) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        fn();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

struct Comparison {
    double baselineNs = 1e300;      // best round
    double measuredNs = 1e300;      // best round
    std::uint64_t allocations = 0;  // of the measured side, worst round
};

// Alternates rounds of the baseline and the measured call, keeping each side's best.
template <typename Baseline, typename Measured>
Comparison Compare(int calls, Baseline&& baseline, Measured&& measured) {
    Comparison result;
    for (int round = 0; round < kRounds; ++round) {
        result.baselineNs = std::min(result.baselineNs, NsPerCall(calls, baseline));
        vesk::bench::AllocationScope scope;
        result.measuredNs = std::min(result.measuredNs, NsPerCall(calls, measured));
        result.allocations = std::max(result.allocations, scope.Count());
    }
    return result;
}

struct PlainRecord {
    int ref = 0;
    std::int64_t releaseTime = 0;
};

void WriteArchive(const std::filesystem::path& file, const std::string& entry) {
    rt::AssetArchiveWriter writer;
    const std::string text = R"({"name":"Win","components":[],"children":[]})";
    writer.Add(entry, std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::vector<std::uint8_t> bytes = writer.Build(true);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main() {
    vesk::test::TempDir scratch;
    (void)vesk::bench::ScratchEngine(scratch);
    auto& manager = ResourceManagerBasic::Instance();

    // --- the release check over 10,000 records ---
    for (int i = 0; i < kRecords; ++i) {
        const std::string path = "board/packageboard/piece" + std::to_string(i) + ".prefab";
        manager.LoadResource(path, nullptr);  // queued, never started: the check sees records
        if (i % 2 == 0) {
            manager.ReleaseResource(path);
        }
    }
    manager.UpdateUnLoadOther();  // gives every record its release time
    std::vector<PlainRecord> plain(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        plain[static_cast<std::size_t>(i)].ref = i % 2 == 0 ? 0 : 1;
    }
    const auto plainCheck = [&plain] {
        const std::int64_t now = Engine::Framework::TimeTools::TickCount();
        std::int64_t due = 0;
        for (PlainRecord& r : plain) {
            if (r.ref > 0 || r.releaseTime == 0) {
                r.releaseTime = now + 600'000;
            } else if (now >= r.releaseTime) {
                ++due;
            }
        }
        g_sink = g_sink + due;
    };
    // The same decision over a map of shared records like the manager's: the
    // share of the container in the cost.
    std::map<std::string, std::shared_ptr<PlainRecord>, std::less<>> plainMap;
    for (const auto& [key, record] : manager.DictResource()) {
        plainMap.emplace(key, std::make_shared<PlainRecord>(PlainRecord{record->Ref(), 0}));
    }
    const auto plainMapCheck = [&plainMap] {
        const std::int64_t now = Engine::Framework::TimeTools::TickCount();
        std::int64_t due = 0;
        for (auto& [key, r] : plainMap) {
            if (r->ref > 0 || r->releaseTime == 0) {
                r->releaseTime = now + 600'000;
            } else if (now >= r->releaseTime) {
                ++due;
            }
        }
        g_sink = g_sink + due;
    };
    const Comparison check =
        Compare(kChecks, plainCheck, [&manager] { manager.UpdateUnLoadOther(); });
    const Comparison mapCheck =
        Compare(kChecks, plainMapCheck, [&manager] { manager.UpdateUnLoadOther(); });
    std::printf(
        "release check, %d records: %.1f us per check (plain vector %.1f us, ratio %.2f; "
        "plain map of shared records %.1f us, ratio %.2f), %.2f allocations per check\n",
        kRecords, check.measuredNs / 1000.0, check.baselineNs / 1000.0,
        check.measuredNs / check.baselineNs, mapCheck.baselineNs / 1000.0,
        mapCheck.measuredNs / mapCheck.baselineNs,
        static_cast<double>(std::max(check.allocations, mapCheck.allocations)) / kChecks);

    // --- a warm synchronous load of a cached asset ---
    const std::string path = "ui/packageui/win.prefab";
    WriteArchive(scratch.path() / "shipped" / "art" / "packageui.bundle", path);
    rt::AssetPtr held;
    manager.LoadResource(
        path, [&held](const std::string&, const rt::AssetPtr& obj) { held = obj; },
        E_LoadPRI::Default, E_ResourcePersistType::PersistGame, true);
    if (!held) {
        std::fprintf(stderr, "the asset did not load\n");
        return 1;
    }
    struct PlainEntry {
        rt::AssetPtr asset;
        int ref = 0;
    };
    std::map<std::string, PlainEntry, std::less<>> baselineMap;
    for (const auto& [key, record] : manager.DictResource()) {
        baselineMap.emplace(key, PlainEntry{record->RawObject, record->Ref()});
    }
    rt::AssetPtr got;
    const auto onLoaded = [&got](const std::string&, const rt::AssetPtr& obj) { got = obj; };
    const auto baselineLoad = [&] {
        const DelegateResourceLoaded cb = onLoaded;
        const auto it = baselineMap.find(std::string_view(path));
        ++it->second.ref;
        cb(it->first, it->second.asset);
        --baselineMap.find(std::string_view(path))->second.ref;
        got.reset();
    };
    const auto warmLoad = [&] {
        manager.LoadResource(path, onLoaded, E_LoadPRI::Default, E_ResourcePersistType::AutoRelease,
                             true);
        manager.ReleaseResource(path);
        got.reset();
    };
    const Comparison load = Compare(kLoads, baselineLoad, warmLoad);
    std::printf(
        "warm synchronous load among %zu records: %.1f ns per load (plain map %.1f ns, "
        "ratio %.2f), %.3f allocations per load\n",
        baselineMap.size(), load.measuredNs, load.baselineNs, load.measuredNs / load.baselineNs,
        static_cast<double>(load.allocations) / kLoads);
    return load.allocations == 0 ? 0 : 1;
}
