// `vesk zip unpack` against `bsdtar -xf` on the same archives (made by `zip`),
// both followed by a `sync -f` of the target, in one run: wall time (median
// of runs), the ratio, and each tool's peak memory. Three archives: 2,000
// mixed files (~120 MiB), 20,000 files of 4 KiB, and one 500 MiB entry.
// Then the bytes an in-process UnZip sends to the disk (write_bytes minus
// cancelled_write_bytes of /proc/self/io) against the bytes it installs.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "bench/FileBenchSupport.h"
#include "framework/data/ZipTools.h"
#include "tests/support/Shell.h"

namespace {

using namespace vesk::bench;
using namespace vesk::test;
namespace fs = std::filesystem;

struct DataSet {
    const char* name;
    std::function<void(const fs::path&, std::mt19937_64&)> make;
    const char* target;  // the aim for the ratio
};

void MakeMixed(const fs::path& folder, std::mt19937_64& rng) {
    constexpr int kFiles = 2000;
    constexpr double kTotal = 120.0 * 1024 * 1024;
    std::uniform_real_distribution<double> logSize(std::log(1024.0), std::log(1024.0 * 1024.0));
    std::vector<double> sizes(kFiles);
    double sum = 0;
    for (double& s : sizes) {
        s = std::exp(logSize(rng));
        sum += s;
    }
    for (int i = 0; i < kFiles; ++i) {
        const auto size =
            static_cast<std::size_t>(std::clamp(sizes[i] * kTotal / sum, 1024.0, 1024.0 * 1024.0));
        WriteFile(folder / std::string("dir").append(std::to_string(i % 40)) /
                      std::string("file").append(std::to_string(i)).append(".dat"),
                  i % 2 == 0 ? RandomBytes(size, rng) : TextBytes(size, rng));
    }
}

void MakeSmall(const fs::path& folder, std::mt19937_64& rng) {
    for (int i = 0; i < 20000; ++i) {
        // append() rather than "d" + ...: GCC 12 warns falsely (-Wrestrict) on the latter here.
        WriteFile(folder / std::string("d").append(std::to_string(i % 20)) /
                      std::string("f").append(std::to_string(i)).append(".lua"),
                  i % 2 == 0 ? RandomBytes(4096, rng) : TextBytes(4096, rng));
    }
}

void MakeBig(const fs::path& folder, std::mt19937_64& rng) {
    fs::create_directories(folder);
    std::ofstream out(folder / "big.bin", std::ios::binary);
    for (int block = 0; block < 500; ++block) {
        const std::vector<std::uint8_t> bytes =
            block % 2 == 0 ? RandomBytes(1 << 20, rng) : TextBytes(1 << 20, rng);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
}

struct ProcessRun {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs argv to its end, then `sync -f` of `target`; the time covers both,
// the peak memory is the tool's own.
ProcessRun RunTool(const std::vector<std::string>& args, const fs::path& target) {
    std::string command;
    for (const std::string& a : args) {
        command.append(ShellQuote(a)).push_back(' ');
    }
    const auto start = std::chrono::steady_clock::now();
    const MeasuredRun run = RunCommandMeasured(command + ">/dev/null");
    if (run.exitCode != 0) {
        throw std::runtime_error("tool failed: " + args.front());
    }
    RunChecked("sync -f " + ShellQuote(target));
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            run.peakKib};
}

ProcessRun MedianRun(int runs, const std::function<std::vector<std::string>()>& args,
                     const fs::path& target) {
    std::vector<ProcessRun> all;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(target);
        fs::create_directories(target);
        RunChecked("sync -f " + ShellQuote(target));
        all.push_back(RunTool(args(), target));
    }
    std::sort(all.begin(), all.end(),
              [](const ProcessRun& a, const ProcessRun& b) { return a.seconds < b.seconds; });
    return all[all.size() / 2];
}

std::int64_t TreeBytes(const fs::path& folder) {
    std::int64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) {
            total += static_cast<std::int64_t>(e.file_size());
        }
    }
    return total;
}

int Bench() {
    TempDir scratch;
    ScratchEngine(scratch);  // a silent console for the in-process unpack
    const std::string tool = VeskToolPath();
    const DataSet sets[] = {
        {"2,000 files / 120 MiB", MakeMixed, "<= 0.5 on 8+ cores"},
        {"20,000 files x 4 KiB", MakeSmall, "<= 1.0"},
        {"one 500 MiB entry", MakeBig, "<= 1.0"},
    };
    const ProcessRun idle = RunTool({tool, "--help"}, scratch.path());
    std::printf("cores: %u; shared machine, figures are noisy; medians of 3 runs\n", Cores());
    std::printf("peak memory of the vesk tool doing nothing (--help): %ld KiB\n", idle.peakKiB);
    std::printf("%-24s %10s %10s %7s %12s %12s %8s  %s\n", "archive", "vesk (s)", "bsdtar (s)",
                "ratio", "vesk peak", "bsdtar peak", "written", "aim");
    std::mt19937_64 rng(20240501);
    for (const DataSet& set : sets) {
        const fs::path content = scratch.path() / "content";
        const fs::path archive = scratch.path() / "bench.zip";
        const fs::path ours = scratch.path() / "ours";
        const fs::path theirs = scratch.path() / "theirs";
        set.make(content, rng);
        RunChecked("cd " + ShellQuote(content) + " && zip -q -r " + ShellQuote(archive) + " .");
        fs::remove_all(content);
        constexpr int kRuns = 3;
        const ProcessRun bsdtar = MedianRun(
            kRuns,
            [&] {
                return std::vector<std::string>{"bsdtar", "-xf", archive, "-C", theirs};
            },
            theirs);
        const ProcessRun unpack = MedianRun(
            kRuns,
            [&] {
                return std::vector<std::string>{tool, "zip", "unpack", archive, ours};
            },
            ours);
        fs::remove_all(ours);
        RunChecked("sync -f " + ShellQuote(scratch.path()));
        const std::int64_t before = BytesWritten();
        if (!Engine::Framework::ZipTools::UnZip(archive.string(), ours.string(), "", true, true)) {
            std::printf("UnZip failed\n");
            return 1;
        }
        const double written =
            static_cast<double>(BytesWritten() - before) / static_cast<double>(TreeBytes(ours));
        std::printf("%-24s %10.3f %10.3f %7.2f %9ld KiB %9ld KiB %7.2fx  %s\n", set.name,
                    unpack.seconds, bsdtar.seconds, unpack.seconds / bsdtar.seconds, unpack.peakKiB,
                    bsdtar.peakKiB, written, set.target);
        std::fflush(stdout);
        fs::remove_all(ours);
        fs::remove_all(theirs);
        fs::remove(archive);
    }
    return 0;
}

}  // namespace

int main() {
    try {
        return Bench();
    } catch (const std::exception& e) {  // the scratch folder goes on the way out
        std::printf("UnZipBench: %s\n", e.what());
        return 1;
    }
}
