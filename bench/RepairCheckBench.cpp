// The repair check over 20,000 listed installed files: what the main thread
// still does (read and parse the list, then hand the scan to the worker),
// the scan itself, and, as the baseline in the same run, a scan that
// resolves the folder and each listed name with two weakly_canonical calls.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/launcher/LauncherController.h"
#include "bench/FileBenchSupport.h"
#include "framework/data/FileUtils.h"
#include "framework/data/GameVersion.h"
#include "framework/data/PatchFileList.h"

namespace fs = std::filesystem;
using Engine::Framework::FileUtils;
using Engine::Framework::GameVersion;
using Engine::Framework::PatchFileList;

namespace {

constexpr int kFiles = 20'000;
constexpr int kRuns = 5;

// Files spread over 100 folders, the list with their sizes.
std::string MakeInstalledTree(const fs::path& root) {
    std::vector<PatchFileList::Entry> entries;
    for (int i = 0; i < kFiles; ++i) {
        const std::string relative =
            "art/f" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".bin";
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << relative;
        entries.push_back({relative, "1.0.1", relative.size()});
    }
    const std::string list = PatchFileList::Format(entries);
    std::ofstream(root / PatchFileList::FILE_NAME, std::ios::binary) << list;
    return list;
}

// The scan as it was: every name resolved through the file system.
std::size_t CanonicalScan(const std::string& root,
                          const std::vector<PatchFileList::Entry>& listed) {
    std::size_t missing = 0;
    for (const auto& line : listed) {
        const auto target = FileUtils::ResolveInside(root, line.relativePath);
        std::error_code ec;
        if (!target || !fs::exists(*target, ec)) {
            ++missing;
        }
    }
    return missing;
}

}  // namespace

int main() {
    const vesk::test::TempDir scratch;
    vesk::bench::ScratchEngine(scratch);
    const fs::path root = scratch.path() / "writable";
    std::printf("making %d installed files...\n", kFiles);
    MakeInstalledTree(root);
    const std::string rootText = root.string() + "/";
    const GameVersion app("1.0.0");

    std::vector<PatchFileList::Entry> listed;
    const double mainThread = vesk::bench::MedianSeconds(kRuns, [&] {
        const auto text = FileUtils::ReadAllText(rootText + PatchFileList::FILE_NAME);
        listed = PatchFileList::Parse(text.value_or(""));
    });
    std::size_t missing = 0;
    const double scan = vesk::bench::MedianSeconds(
        kRuns, [&] { missing = FindMissingPatchFiles(rootText, listed, app).size(); });
    std::size_t baselineMissing = 0;
    const double baseline = vesk::bench::MedianSeconds(
        kRuns, [&] { baselineMissing = CanonicalScan(rootText, listed); });
    if (missing != 0 || baselineMissing != 0) {
        std::printf("unexpected missing files: %zu / %zu\n", missing, baselineMissing);
        return 1;
    }
    std::printf("listed files:                          %d\n", kFiles);
    std::printf("main thread (read + parse the list):   %.1f ms (aim < 50 ms per frame)\n",
                mainThread * 1e3);
    std::printf("scan on the worker (lexical, type, size): %.1f ms\n", scan * 1e3);
    std::printf("baseline scan (weakly_canonical x2):   %.1f ms\n", baseline * 1e3);
    std::printf("ratio scan / baseline:                 %.2f\n", scan / baseline);
    return 0;
}
