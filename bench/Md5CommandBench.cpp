// `vesk md5` of 500 MiB across five files against `md5sum` of the same
// files, and against one `md5sum` process per file run at once (what a
// shell does to use the cores), all with the files in the page cache.
#include <cstdio>

#include "bench/FileBenchSupport.h"
#include "tests/support/Shell.h"

int main() {
    using namespace vesk::bench;
    using namespace vesk::test;
    TempDir scratch;
    std::mt19937_64 rng(11);
    std::string files;
    std::string parallel = "(";
    for (int i = 0; i < 5; ++i) {
        const auto path = scratch.path() / ("part" + std::to_string(i) + ".bin");
        WriteFile(path, RandomBytes(100 * 1024 * 1024, rng));
        files.append(" ").append(ShellQuote(path));
        parallel.append("md5sum ").append(ShellQuote(path)).append(" > /dev/null & ");
    }
    parallel.append("wait)");
    const std::string tool = ShellQuote(VeskToolPath());
    RunChecked("cat" + files + " > /dev/null");  // into the page cache
    constexpr int kRuns = 5;
    const double md5sum =
        MedianSeconds(kRuns, [&] { RunChecked("md5sum" + files + " > /dev/null"); });
    const double md5sumParallel = MedianSeconds(kRuns, [&] { RunChecked(parallel); });
    const double ours =
        MedianSeconds(kRuns, [&] { RunChecked(tool + " md5" + files + " > /dev/null"); });
    std::printf("500 MiB in 5 files, median of %d (cores: %u; vesk hashes files in parallel)\n",
                kRuns, Cores());
    std::printf("md5sum:    %.3f s\n", md5sum);
    std::printf("5 x md5sum at once: %.3f s\n", md5sumParallel);
    std::printf("vesk md5:  %.3f s\n", ours);
    std::printf("ratio vesk / md5sum: %.2f\n", ours / md5sum);
    std::printf("ratio vesk / parallel md5sum: %.2f\n", ours / md5sumParallel);
    return 0;
}
