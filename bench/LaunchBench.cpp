// A whole launch against the plain tools, in one run. The real vesk-launcher
// (with --report) checks `vesk patch server` for the version record, downloads
// three patch archives of VESK_BENCH_MIB MiB each (100 by default) of unpacked
// files from nginx, verifies, unpacks and installs them and starts the game
// module; it is timed from its start to the game module's first log line.
// The baseline fetches the same archives with `curl`, checks them with
// `md5sum` and unpacks them with `unzip`, one after another, without and with
// a `sync -f` (the launcher syncs each archive it unpacks).
//
// Needs a build with the launcher's development flags (VESK_CONFIG=test or
// development: --version-server is not in release builds) and nginx. The data
// is made in a temporary folder and removed afterwards.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bench/FileBenchSupport.h"
// The benchmark programs link no test support library; these helpers are self-contained.
#include "tests/support/ChildProcess.cpp"
#include "tests/support/NginxServer.cpp"
#include "tests/support/TempDir.cpp"

namespace {

using namespace vesk::bench;
namespace fs = std::filesystem;

const std::size_t kPatchBytes = [] {
    const char* mib = std::getenv("VESK_BENCH_MIB");
    const int value = mib != nullptr ? std::atoi(mib) : 0;
    return static_cast<std::size_t>(value > 0 ? value : 100) << 20;
}();
const std::vector<std::string> kVersions = {"1.0.1", "1.0.2", "1.0.3"};
constexpr std::size_t kFileBytes = 1 << 20;

// The next version's data folder: the previous one (hard links, no copy) and
// a MiB-sized file per MiB of patch, half random, half text.
void MakeVersion(const fs::path& previous, const fs::path& next, int patch) {
    fs::create_directories(next.parent_path());
    fs::copy(previous, next, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    std::mt19937_64 rng(20240601 + patch);
    const std::size_t files = std::max<std::size_t>(1, kPatchBytes / kFileBytes);
    for (std::size_t i = 0; i < files; ++i) {
        // append() rather than "d" + ...: GCC 12 warns falsely (-Wrestrict) on the latter here.
        const fs::path file = next / "art" / std::string("bench").append(std::to_string(patch)) /
                              std::string("d").append(std::to_string(i % 8)) /
                              std::string("f").append(std::to_string(i)).append(".bin");
        WriteFile(file, i % 2 == 0 ? RandomBytes(kFileBytes, rng) : TextBytes(kFileBytes, rng));
    }
}

std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    if (::pclose(pipe) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
    return output;
}

struct LaunchResult {
    double seconds = 0;
    bool reachedGame = false;
    nlohmann::json report;
    std::string output;
    std::vector<std::pair<double, std::string>> phases;  // seconds, launcher line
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
    launcher.Stop();
    result.output = launcher.Stdout() + launcher.Stderr();
    if (fs::exists(reportFile)) {
        result.report = nlohmann::json::parse(vesk::test::ReadFile(reportFile));
    }
    return result;
}

int Bench() {
    const fs::path bin = ProgramFolder();
    const fs::path shipped = bin.parent_path() / "shipped";
    if (vesk::test::NginxServer::Binary().empty()) {
        std::printf("nginx is not installed; run scripts/setup\n");
        return 1;
    }
    ScratchDir scratch;
    const fs::path root = scratch.path();
    const fs::path cdn = root / "cdn";
    fs::create_directories(cdn);
    vesk::test::NginxServer nginx(cdn, root / "nginx");
    std::string error;
    if (!nginx.Start(error)) {
        std::printf("nginx did not start: %s\n", error.c_str());
        return 1;
    }

    const fs::path record = root / "version.json";
    std::printf("making %zu patches of %zu MiB of files...\n", kVersions.size(), kPatchBytes >> 20);
    fs::path previous = shipped;
    for (std::size_t i = 0; i < kVersions.size(); ++i) {
        const fs::path next = root / "versions" / kVersions[i];
        MakeVersion(previous, next, static_cast<int>(i));
        Run(Quote(bin / "vesk") + " patch build --version " + kVersions[i] + " --from " +
            Quote(previous) + " --to " + Quote(next) + " --out " + Quote(cdn) + " --base-url " +
            Quote(nginx.Url("")) + " --record " + Quote(record) + " 2>/dev/null");
        previous = next;
    }
    const nlohmann::json patches = nlohmann::json::parse(vesk::test::ReadFile(record))["patchlist"];
    double archiveMiB = 0;
    for (const auto& patch : patches) {
        archiveMiB += std::stod(patch["capacity"].get<std::string>()) / (1 << 20);
    }
    std::printf("archives: %.1f MiB in all\n", archiveMiB);

    vesk::test::ChildProcess server(
        {(bin / "vesk").string(), "patch", "server", "--root", cdn.string(), "--record",
         record.string(), "--port", "0", "--tls-dir", (root / "tls").string()},
        root, "server");
    const std::vector<std::string> address = server.WaitForLines(2);
    if (address.size() < 2) {
        std::printf("vesk patch server did not start: %s\n", server.Stderr().c_str());
        return 1;
    }

    // The made data must not reach the disk inside the launch's one sync per archive.
    Shell("sync -f " + Quote(root));
    const fs::path reportFile = root / "report.json";
    const LaunchResult ours = Launch(
        {(bin / "vesk-launcher").string(), "--shipped-dir", shipped.string(), "--writable-dir",
         (root / "writable").string(), "--app-data-dir", (root / "appdata").string(),
         "--version-server", address[0], "--ca-file", address[1], "--app-version", "1.0.0",
         "--answer", "dismiss", "--report", reportFile.string()},
        root, reportFile);
    server.Stop();
    const bool installed =
        ours.report.is_object() && ours.report["installed"] == nlohmann::json(kVersions);
    if (!ours.reachedGame || !installed) {
        std::printf("the launch did not install the patches and reach the game:\n%s\n%s\n",
                    ours.report.dump().c_str(), ours.output.c_str());
        return 1;
    }

    std::string tools;
    for (const auto& patch : patches) {
        const fs::path archive =
            root / "tools" / (patch["clientversion"].get<std::string>() + ".zip");
        tools += "curl -s -f -o " + Quote(archive) + " " +
                 Quote(patch["cdnurl"].get<std::string>()) + " && echo " +
                 Quote(patch["md5"].get<std::string>() + "  " + archive.string()) +
                 " | md5sum -c --quiet && unzip -q -o " + Quote(archive) + " -d " +
                 Quote(root / "tools/out") + " && ";
    }
    tools += "true";
    const auto clear = [&] {
        fs::remove_all(root / "tools");
        fs::create_directories(root / "tools/out");
        Shell("sync -f " + Quote(root));
    };
    constexpr int kRuns = 3;
    const double toolTime = MedianSeconds(
        kRuns, [&] { Shell(tools); }, clear);
    const double toolSyncTime = MedianSeconds(
        kRuns, [&] { Shell(tools + " && sync -f " + Quote(root / "tools/out")); }, clear);

    for (const auto& [seconds, line] : ours.phases) {
        std::printf("%6.2f s  %s\n", seconds, line.c_str());
    }
    std::printf("cores: %u\n", Cores());
    std::printf("vesk-launcher, start to the game's first line: %6.2f s (installed %s)\n",
                ours.seconds, ours.report["installed"].dump().c_str());
    std::printf("curl + md5sum + unzip, one by one:             %6.2f s\n", toolTime);
    std::printf("the same, then sync -f:                        %6.2f s\n", toolSyncTime);
    std::printf("ratio launch / tools:          %.2f (aim <= 0.5)\n", ours.seconds / toolTime);
    std::printf("ratio launch / (tools + sync): %.2f\n", ours.seconds / toolSyncTime);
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
