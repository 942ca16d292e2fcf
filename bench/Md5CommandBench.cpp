// `vesk md5` of 500 MiB across five files against `md5sum` of the same
// files, both with the files in the page cache.
#include <cstdio>

#include "bench/FileBenchSupport.h"

int main() {
    using namespace vesk::bench;
    ScratchDir scratch;
    std::mt19937_64 rng(11);
    std::string files;
    for (int i = 0; i < 5; ++i) {
        const auto path = scratch.path() / ("part" + std::to_string(i) + ".bin");
        WriteFile(path, RandomBytes(100 * 1024 * 1024, rng));
        files.append(" ").append(Quote(path));
    }
    const std::string vesk = Quote(ProgramFolder() / "vesk");
    Shell("cat" + files + " > /dev/null");  // into the page cache
    constexpr int kRuns = 5;
    const double md5sum = MedianSeconds(kRuns, [&] { Shell("md5sum" + files + " > /dev/null"); });
    const double ours =
        MedianSeconds(kRuns, [&] { Shell(vesk + " md5" + files + " > /dev/null"); });
    std::printf("500 MiB in 5 files, median of %d (cores: %u; vesk hashes files in parallel)\n",
                kRuns, Cores());
    std::printf("md5sum:    %.3f s\n", md5sum);
    std::printf("vesk md5:  %.3f s\n", ours);
    std::printf("ratio vesk / md5sum: %.2f\n", ours / md5sum);
    return 0;
}
