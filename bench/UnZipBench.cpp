// UnZip of a 200 MiB archive of 2,000 mixed files (half random, half text,
// 1 KiB to 1 MiB) against `unzip -q -o` on the same archive, in one run.
// UnZip syncs the target's file system once before it reports success, so
// the baseline is shown both without and with a `sync -f` of its own.
#include <cmath>
#include <cstdio>

#include "bench/FileBenchSupport.h"
#include "framework/data/ZipTools.h"

namespace {

using namespace vesk::bench;
namespace fs = std::filesystem;

constexpr int kFiles = 2000;
constexpr double kTotalBytes = 200.0 * 1024 * 1024;

void MakeContent(const fs::path& folder) {
    std::mt19937_64 rng(20240501);
    std::uniform_real_distribution<double> logSize(std::log(1024.0), std::log(1024.0 * 1024.0));
    std::vector<double> sizes(kFiles);
    double sum = 0;
    for (double& s : sizes) {
        s = std::exp(logSize(rng));
        sum += s;
    }
    const double scale = kTotalBytes / sum;
    for (int i = 0; i < kFiles; ++i) {
        const auto size =
            static_cast<std::size_t>(std::clamp(sizes[i] * scale, 1024.0, 1024.0 * 1024.0));
        const fs::path file =
            folder / ("dir" + std::to_string(i % 40)) / ("file" + std::to_string(i) + ".dat");
        WriteFile(file, i % 2 == 0 ? RandomBytes(size, rng) : TextBytes(size, rng));
    }
}

}  // namespace

int main() {
    ScratchDir scratch;
    const fs::path content = scratch.path() / "content";
    const fs::path archive = scratch.path() / "bench.zip";
    const fs::path ours = scratch.path() / "ours";
    const fs::path theirs = scratch.path() / "theirs";
    std::printf("generating %d files (~200 MiB) and packing them with zip...\n", kFiles);
    MakeContent(content);
    Shell("cd " + Quote(content) + " && zip -q -r " + Quote(archive) + " .");
    std::printf("archive: %.1f MiB\n", static_cast<double>(fs::file_size(archive)) / (1024 * 1024));

    const auto clear = [](const fs::path& p) {
        fs::remove_all(p);
        fs::create_directories(p);
        Shell("sync -f " + Quote(p.parent_path()));
    };
    constexpr int kRuns = 3;
    const double unzipTime = MedianSeconds(
        kRuns, [&] { Shell("unzip -q -o " + Quote(archive) + " -d " + Quote(theirs)); },
        [&] { clear(theirs); });
    const double unzipSyncTime = MedianSeconds(
        kRuns,
        [&] {
            Shell("unzip -q -o " + Quote(archive) + " -d " + Quote(theirs) + " && sync -f " +
                  Quote(theirs));
        },
        [&] { clear(theirs); });
    bool ok = true;
    const double ourTime = MedianSeconds(
        kRuns,
        [&] {
            ok = ok && Engine::Framework::ZipTools::UnZip(archive.string(), ours.string(), "", true,
                                                          true);
        },
        [&] { clear(ours); });
    if (!ok) {
        std::printf("UnZip failed\n");
        return 1;
    }
    std::printf("cores: %u (UnZip inflates on up to min(cores, 8) threads)\n", Cores());
    std::printf("unzip -q -o:            %.3f s\n", unzipTime);
    std::printf("unzip -q -o + sync -f:  %.3f s\n", unzipSyncTime);
    std::printf("ZipTools::UnZip:        %.3f s\n", ourTime);
    std::printf("ratio UnZip / unzip:        %.2f (aim <= 0.33 on 4+ cores)\n",
                ourTime / unzipTime);
    std::printf("ratio UnZip / (unzip+sync): %.2f\n", ourTime / unzipSyncTime);
    return 0;
}
