#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "framework/data/ZipTools.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

namespace fs = std::filesystem;
using Engine::Framework::ZipTools;

// The progress window reads the value on the main thread while the worker
// unpacks: every read is a whole value, and the values never go back.
TEST(ZipToolsThreaded, ProgressReadOnAnotherThreadOnlyRises) {
    vesk::test::TempDir dir;
    std::vector<vesk::test::ZipEntrySpec> entries;
    for (int i = 0; i < 40; ++i) {
        entries.push_back({"f" + std::to_string(i) + ".txt",
                           std::string(30000, static_cast<char>('a' + i % 26))});
    }
    const fs::path archive = dir.path() / "p.zip";
    vesk::test::MakeZipWithPython(archive, entries);

    ZipTools::progress.store(0.5);
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        result = ZipTools::UnZip(archive.string(), (dir.path() / "out").string(), "", true, true);
        done.store(true);
    });
    std::vector<double> seen;
    while (!done.load()) {
        seen.push_back(ZipTools::progress.load());
        std::this_thread::yield();
    }
    worker.join();
    ASSERT_TRUE(result);
    seen.push_back(ZipTools::progress.load());
    // The first reads may still see the old value before the reset to 0.
    const auto reset = std::find_if(seen.begin(), seen.end(), [](double p) { return p != 0.5; });
    for (auto it = reset; it != seen.end(); ++it) {
        EXPECT_GE(*it, 0.0);
        EXPECT_LE(*it, 1.0);
        if (it != reset) {
            EXPECT_GE(*it, *(it - 1));
        }
    }
    EXPECT_EQ(seen.back(), 1.0);
}

}  // namespace
