// A whole launch against the plain tools, in one run. The real vesk-launcher
// (with --report) checks `vesk patch server` for the version record, downloads
// three patch archives from nginx, verifies, unpacks and installs them and
// starts the game module; it is timed from its start to the game module's
// first log line. Three kinds of patches: VESK_BENCH_MIB MiB each (100 by
// default) of MiB-sized files, half compressible and half not, or none
// compressible; and 20,000 small files (1 to 20 KiB) over the three.
// The baseline is the best shell pipeline of the same archives: all fetched
// at once through `curl | tee | md5sum`, then `unzip` in version order,
// without and with a sync of what it unpacked. Each figure is the median of
// several runs, each from a fresh data folder with every earlier byte on the
// disk. Also printed: the bytes the launcher sent to the disk (write_bytes
// minus cancelled_write_bytes of its /proc/PID/io) against the bytes it
// installed, and its peak memory.
//
// Needs a build with the launcher's development flags (VESK_CONFIG=test or
// development: --version-server is not in release builds) and nginx. The data
// is made in a temporary folder and removed afterwards.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bench/FileBenchSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vesk::bench;
using namespace vesk::test;
namespace fs = std::filesystem;

const std::size_t kPatchBytes = [] {
    const char* mib = std::getenv("VESK_BENCH_MIB");
    const int value = mib != nullptr ? std::atoi(mib) : 0;
    return static_cast<std::size_t>(value > 0 ? value : 100) << 20;
}();
const std::vector<std::string> kVersions = {"1.0.1", "1.0.2", "1.0.3"};
constexpr std::size_t kFileBytes = 1 << 20;
constexpr std::size_t kSmallFiles = 20000;

enum class Kind { Compressible, Incompressible, SmallFiles };

struct KindInfo {
    Kind kind;
    const char* name;
    const char* aim;
};

// The next version's data folder: the previous one (hard links, no copy) and
// the patch's new files; returns the bytes the patch adds.
std::uint64_t MakeVersion(const fs::path& previous, const fs::path& next, int patch, Kind kind) {
    fs::create_directories(next.parent_path());
    fs::copy(previous, next, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    std::mt19937_64 rng(20240601 + patch);
    const bool small = kind == Kind::SmallFiles;
    const std::size_t files =
        small ? kSmallFiles / kVersions.size() : std::max<std::size_t>(1, kPatchBytes / kFileBytes);
    std::uint64_t added = 0;
    for (std::size_t i = 0; i < files; ++i) {
        // append() rather than "d" + ...: GCC 12 warns falsely (-Wrestrict) on the latter here.
        const fs::path file = next / "art" / std::string("bench").append(std::to_string(patch)) /
                              std::string("d").append(std::to_string(i % (small ? 40 : 8))) /
                              std::string("f").append(std::to_string(i)).append(".bin");
        const std::size_t size = small ? 1024 + rng() % (19 * 1024) : kFileBytes;
        const bool random = kind == Kind::Incompressible || i % 2 == 0;
        WriteFile(file, random ? RandomBytes(size, rng) : TextBytes(size, rng));
        added += size;
    }
    return added;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct LaunchResult {
    double seconds = 0;
    bool reachedGame = false;
    nlohmann::json report;
    std::string output;
    std::vector<std::pair<double, std::string>> phases;  // seconds, launcher line
    std::int64_t bytesWritten = 0;
    long peakKib = 0;
};

// Seconds from the launcher's start to the line after "GameModule: starting
// the game module" (the game module's own first line); then it is stopped.
LaunchResult Launch(const std::vector<std::string>& argv, const fs::path& work,
                    const fs::path& reportFile) {
    LaunchResult result;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    vesk::test::ChildProcess launcher(argv, work, "launcher");
    std::size_t seen = 0;
    for (std::size_t want = 1;; ++want) {
        const std::vector<std::string> lines =
            launcher.WaitForLines(want, vesk::test::ChildProcess::Stream::Err);
        for (; seen < lines.size(); ++seen) {  // where the time goes, seen within 10 ms
            if (lines[seen].find("Launcher: ") != std::string::npos) {
                result.phases.emplace_back(elapsed(), lines[seen]);
            }
        }
        const auto started = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("GameModule: starting the game module") != std::string::npos;
        });
        if (started != lines.end() && started + 1 != lines.end()) {
            result.seconds = elapsed();
            result.reachedGame = true;
            break;
        }
        if (lines.size() < want) {
            break;  // the launcher ended without reaching the game
        }
    }
    result.bytesWritten = BytesWritten(std::to_string(launcher.pid()));
    launcher.Stop();
    result.peakKib = launcher.PeakKib();
    result.output = launcher.Stdout() + launcher.Stderr();
    if (fs::exists(reportFile)) {
        result.report = nlohmann::json::parse(vesk::test::ReadFile(reportFile));
    }
    return result;
}

// One kind of patches, made, served and launched against the tools.
struct KindResult {
    double launch = 0;
    double tools = 0;
    double toolsSync = 0;
    double written = 0;  // bytes to the disk per installed byte
    long peakKib = 0;
    double archiveMiB = 0;
};

bool BenchKind(const KindInfo& info, KindResult& out) {
    const fs::path bin = BinaryFolder();
    const fs::path shipped = bin.parent_path() / "shipped";
    TempDir scratch;
    const fs::path root = scratch.path();
    const fs::path cdn = root / "cdn";
    fs::create_directories(cdn);
    vesk::test::NginxServer nginx(cdn, root / "nginx");
    std::string error;
    if (!nginx.Start(error)) {
        std::printf("nginx did not start: %s\n", error.c_str());
        return false;
    }

    const fs::path record = root / "version.json";
    std::printf("%s: making the patches...\n", info.name);
    std::fflush(stdout);
    fs::path previous = shipped;
    std::uint64_t installedBytes = 0;
    for (std::size_t i = 0; i < kVersions.size(); ++i) {
        const fs::path next = root / "versions" / kVersions[i];
        installedBytes += MakeVersion(previous, next, static_cast<int>(i), info.kind);
        RunChecked(ShellQuote(bin / "vesk") + " patch build --version " + kVersions[i] +
                   " --from " + ShellQuote(previous) + " --to " + ShellQuote(next) + " --out " +
                   ShellQuote(cdn) + " --base-url " + ShellQuote(nginx.Url("")) + " --record " +
                   ShellQuote(record) + " 2>/dev/null");
        previous = next;
    }
    fs::remove_all(root / "versions");
    const nlohmann::json patches = nlohmann::json::parse(vesk::test::ReadFile(record))["patchlist"];
    for (const auto& patch : patches) {
        out.archiveMiB += std::stod(patch["capacity"].get<std::string>()) / (1 << 20);
    }

    vesk::test::ChildProcess server(
        {(bin / "vesk").string(), "patch", "server", "--root", cdn.string(), "--record",
         record.string(), "--port", "0", "--tls-dir", (root / "tls").string()},
        root, "server");
    const std::vector<std::string> address = server.WaitForLines(2);
    if (address.size() < 2) {
        std::printf("vesk patch server did not start: %s\n", server.Stderr().c_str());
        return false;
    }

    constexpr int kRuns = 3;
    std::vector<double> launches;
    std::vector<double> written;
    for (int run = 0; run < kRuns; ++run) {
        fs::remove_all(root / "writable");
        fs::remove_all(root / "appdata");
        // No earlier byte may reach the disk inside the launch's syncs.
        RunChecked("sync -f " + ShellQuote(root));
        const fs::path reportFile = root / "report.json";
        fs::remove(reportFile);
        const LaunchResult ours = Launch(
            {(bin / "vesk-launcher").string(), "--shipped-dir", shipped.string(), "--writable-dir",
             (root / "writable").string(), "--app-data-dir", (root / "appdata").string(),
             "--version-server", address[0], "--ca-file", address[1], "--app-version", "1.0.0",
             "--answer", "dismiss", "--report", reportFile.string()},
            root, reportFile);
        const bool installed =
            ours.report.is_object() && ours.report["installed"] == nlohmann::json(kVersions);
        if (!ours.reachedGame || !installed) {
            std::printf("the launch did not install the patches and reach the game:\n%s\n%s\n",
                        ours.report.dump().c_str(), ours.output.c_str());
            return false;
        }
        launches.push_back(ours.seconds);
        written.push_back(static_cast<double>(ours.bytesWritten) /
                          static_cast<double>(installedBytes));
        out.peakKib = std::max(out.peakKib, ours.peakKib);
    }
    server.Stop();

    // All fetched at once, each hashed as it arrives, then unpacked in order.
    const fs::path tools = root / "tools";
    const fs::path unpacked = tools / "out";
    std::string fetch = "(";
    std::string check = "true";
    std::string unzip = "true";
    for (const auto& patch : patches) {
        const std::string version = patch["clientversion"].get<std::string>();
        const fs::path archive = tools / (version + ".zip");
        const fs::path digest = tools / (version + ".md5");
        fetch += "curl -s -f " + ShellQuote(patch["cdnurl"].get<std::string>()) + " | tee " +
                 ShellQuote(archive) + " | md5sum > " + ShellQuote(digest) + " & ";
        check += " && grep -q " + patch["md5"].get<std::string>() + " " + ShellQuote(digest);
        unzip += " && unzip -q -o " + ShellQuote(archive) + " -d " + ShellQuote(unpacked);
    }
    fetch += "wait)";
    const std::string pipeline = fetch + " && " + check + " && " + unzip;
    // What it unpacked, files and folders, synced on as many processes as cores.
    const std::string syncUnpacked = "find " + ShellQuote(unpacked) + " -print0 | xargs -0 -P " +
                                     std::to_string(Cores()) + " -n 500 sync --";
    const auto clear = [&] {
        fs::remove_all(tools);
        fs::create_directories(unpacked);
        RunChecked("sync -f " + ShellQuote(root));
    };
    out.tools = MedianSeconds(
        kRuns, [&] { RunChecked(pipeline); }, clear);
    out.toolsSync = MedianSeconds(
        kRuns, [&] { RunChecked(pipeline + " && " + syncUnpacked); }, clear);
    out.launch = Median(launches);
    out.written = Median(written);
    return true;
}

int Bench() {
    if (vesk::test::NginxServer::Binary().empty()) {
        std::printf("nginx is not installed; run scripts/setup\n");
        return 1;
    }
    const KindInfo kinds[] = {
        {Kind::Incompressible, "3 patches, incompressible", "<= 0.6 / <= 0.45"},
        {Kind::Compressible, "3 patches, half compressible", "-"},
        {Kind::SmallFiles, "20,000 small files", "- / <= 0.6"},
    };
    std::vector<std::pair<const KindInfo*, KindResult>> results;
    for (const KindInfo& kind : kinds) {
        KindResult result;
        if (!BenchKind(kind, result)) {
            return 1;
        }
        results.emplace_back(&kind, result);
    }
    std::printf("cores: %u; medians of 3; shared machine, figures are noisy\n", Cores());
    std::printf("%-30s %8s %9s %8s %8s %8s %9s %10s  %s\n", "patches", "archives", "launch",
                "tools", "+sync", "ratio", "ratio+s", "written", "aim");
    for (const auto& [kind, r] : results) {
        std::printf(
            "%-30s %5.0f MiB %7.2f s %6.2f s %6.2f s %8.2f %9.2f %9.2fx  %s (peak %ld KiB)\n",
            kind->name, r.archiveMiB, r.launch, r.tools, r.toolsSync, r.launch / r.tools,
            r.launch / r.toolsSync, r.written, kind->aim, r.peakKib);
    }
    return 0;
}

}  // namespace

int main() {
    try {
        return Bench();
    } catch (const std::exception& e) {  // the helpers stop their servers on the way out
        std::printf("LaunchBench: %s\n", e.what());
        return 1;
    }
}
