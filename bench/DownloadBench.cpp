// Five 100 MiB files from a local nginx with five simultaneous downloads and
// MD5 verification, against two baselines in the same run:
//   A: curl --parallel --parallel-max 5, then md5sum of the five files;
//   B: five `curl URL | tee FILE | md5sum` pipelines at once (hashing while
//      downloading: the practical limit on loopback);
//   C: B, then `sync` of the five files: the same work with the files on
//      the disk, as the manager leaves them (it syncs each file before
//      renaming it into place).
// Each run writes into a folder of its own, and everything written before
// it is flushed before it starts, so no run pays for another's bytes.
// Prints wall times, ratios, CPU seconds and the core count. The data is made
// at run time in a temporary folder and removed afterwards.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/net/AsyncFileHelper.h"
#include "framework/net/AsyncFileManager.h"
#include "runtime/Engine.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace Engine::Framework::Net;
using vesk::test::RunChecked;
using vesk::test::ShellQuote;

constexpr int kFiles = 5;
// VESK_BENCH_MIB makes the files smaller, for a run under valgrind.
const std::size_t kFileSize = [] {
    const char* mib = std::getenv("VESK_BENCH_MIB");
    const int value = mib != nullptr ? std::atoi(mib) : 0;
    return static_cast<std::size_t>(value > 0 ? value : 100) << 20;
}();

struct Measure {
    double wall = 0;
    double cpu = 0;  // user + system seconds of this process (ours) or its children (baselines)
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::string MakeFile(const fs::path& path, unsigned seed) {
    std::mt19937_64 generator(seed);
    std::vector<std::uint64_t> block((1u << 20) / sizeof(std::uint64_t));
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < kFileSize; written += 1u << 20) {
        for (auto& word : block) {
            word = generator();
        }
        out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
    out.close();
    return AsyncFileHelper::GetFileMD5Str(path.string());
}

template <typename Fn>
Measure Time(int who, Fn&& fn) {
    const double cpu0 = CpuSeconds(who);
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), CpuSeconds(who) - cpu0};
}

bool RunManager(const std::vector<std::string>& urls, const std::vector<std::string>& md5s,
                const fs::path& out) {
    AsyncFileManager manager("BenchDownloads");
    if (const char* size = std::getenv("VESK_BENCH_BUFFER")) {
        manager.DownloadBufferSize = std::atoi(size);
    }
    int finished = 0;
    bool ok = true;
    manager.OnLoadFileFinish = [&](E_AsyncFileResult result, const std::string&, const std::string&,
                                   const std::any&) {
        ++finished;
        ok = ok && result == E_AsyncFileResult::Success;
    };
    for (int i = 0; i < kFiles; ++i) {
        // append() rather than "m" + ...: GCC 12 warns falsely (-Wrestrict) on the latter here.
        manager.AddNormalFile(urls[i], (out / std::string("m").append(std::to_string(i))).string(),
                              md5s[i], static_cast<std::int64_t>(kFileSize), 1);
    }
    manager.StartLoad();
    while (finished < kFiles) {
        rt::Engine::Get().loop().RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ok;
}

}  // namespace

int main() {
    if (vesk::test::NginxServer::Binary().empty()) {
        std::printf("nginx is not installed; run scripts/setup\n");
        return 1;
    }
    const vesk::test::TempDir scratch;
    const fs::path& root = scratch.path();
    const fs::path files = root / "cdn";
    fs::create_directories(files);
    // A fresh folder per run, with every earlier byte on the disk already.
    const auto folderFor = [&](const char* name) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        RunChecked("sync -f " + ShellQuote(root));
        return folder;
    };
    std::printf("making %d files of %zu MiB...\n", kFiles, kFileSize >> 20);
    std::vector<std::string> md5s;
    for (int i = 0; i < kFiles; ++i) {
        md5s.push_back(MakeFile(files / ("f" + std::to_string(i)), 100 + i));
    }
    vesk::test::NginxServer nginx(files, root / "nginx");
    std::string error;
    if (!nginx.Start(error)) {
        std::printf("nginx did not start: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> urls;
    for (int i = 0; i < kFiles; ++i) {
        urls.push_back(nginx.Url("f" + std::to_string(i)));
    }

    bool managerOk = false;
    const fs::path out = folderFor("ours");
    const Measure ours = Time(RUSAGE_SELF, [&] { managerOk = RunManager(urls, md5s, out); });

    std::string parallel = "curl -s --no-progress-meter --parallel --parallel-max 5";
    std::string sums = "md5sum";
    const fs::path outA = folderFor("a");
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = ShellQuote(outA / ("a" + std::to_string(i)));
        parallel += " -o " + file + " " + ShellQuote(urls[i]);
        sums += " " + file;
    }
    const Measure baselineA =
        Time(RUSAGE_CHILDREN, [&] { RunChecked(parallel + " && " + sums + " >/dev/null"); });

    std::string pipelines = "(";
    const fs::path outB = folderFor("b");
    for (int i = 0; i < kFiles; ++i) {
        pipelines += "curl -s " + ShellQuote(urls[i]) + " | tee " +
                     ShellQuote(outB / ("b" + std::to_string(i))) + " | md5sum >/dev/null & ";
    }
    pipelines += "wait)";
    const Measure baselineB = Time(RUSAGE_CHILDREN, [&] { RunChecked(pipelines); });
    std::string synced = "(";
    std::string syncFiles = "sync";
    const fs::path outC = folderFor("c");
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = ShellQuote(outC / ("c" + std::to_string(i)));
        synced += "curl -s " + ShellQuote(urls[i]) + " | tee " + file + " | md5sum >/dev/null & ";
        syncFiles += " " + file;
    }
    synced += "wait) && " + syncFiles + " " + ShellQuote(outC);
    const Measure baselineC = Time(RUSAGE_CHILDREN, [&] { RunChecked(synced); });

    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("AsyncFileManager, 5 parallel + MD5:   %6.2f s wall, %6.2f s CPU (%s)\n", ours.wall,
                ours.cpu, managerOk ? "all verified" : "FAILED");
    std::printf("A: curl --parallel 5, then md5sum:    %6.2f s wall, %6.2f s CPU\n", baselineA.wall,
                baselineA.cpu);
    std::printf("B: 5 x curl | tee | md5sum at once:   %6.2f s wall, %6.2f s CPU\n", baselineB.wall,
                baselineB.cpu);
    std::printf("C: B, then sync of the files:         %6.2f s wall, %6.2f s CPU\n", baselineC.wall,
                baselineC.cpu);
    std::printf("ratio A / ours: %.2f (aim >= 2 on 4+ cores)\n", baselineA.wall / ours.wall);
    std::printf("ratio ours / C: %.2f (both leave the files on the disk)\n",
                ours.wall / baselineC.wall);
    std::printf("ratio ours / B: %.2f (aim <= 1.5 on 4+ cores)\n", ours.wall / baselineB.wall);
    nginx.Stop();
    return managerOk ? 0 : 1;
}
