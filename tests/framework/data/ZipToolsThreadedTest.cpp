/*
 * Checks unpacking where several threads are at work. The first test polls the shared progress
 * value while a worker thread runs UnZip. The others unpack an archive of many entries and compare
 * the outcome with the unzip tool, with a damaged entry, and with a name that must be refused. In
 * each case the result on disk must not depend on which thread finishes first, except for the
 * entries after a damaged one, which may be complete or absent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "framework/data/ZipTools.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/Shell.h"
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

    // A value that is neither the start nor the end of a run, so reads made before UnZip resets it
    // can be recognised and skipped.
    ZipTools::progress.store(0.5);
    std::atomic<bool> done{false};
    // A plain bool is enough here: the worker writes it, and this thread reads it only after join,
    // which orders the two.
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
    // One more read after the join. It guarantees that the list is not empty and ends with the
    // final value, even if the worker finished before the loop took its first sample.
    seen.push_back(ZipTools::progress.load());
    // The first reads may still see the old value before the reset to 0.
    const auto reset = std::find_if(seen.begin(), seen.end(), [](double p) { return p != 0.5; });
    for (auto it = reset; it != seen.end(); ++it) {
        EXPECT_GE(*it, 0.0);
        EXPECT_LE(*it, 1.0);
        if (it != reset) {
            // Compares each sample with the one before it, so 0.4 followed by 0.3 would fail while
            // equal neighbours pass.
            EXPECT_GE(*it, *(it - 1));
        }
    }
    EXPECT_EQ(seen.back(), 1.0);
}

// Many entries, spread over the unpacking threads, in several folders and
// with a duplicate that must still follow archive order.
class ZipToolsParallelThreaded : public vesk::test::EngineFixture {
protected:
    static std::vector<vesk::test::ZipEntrySpec> ManyEntries() {
        std::vector<vesk::test::ZipEntrySpec> entries;
        for (int i = 0; i < 64; ++i) {
            std::string data;
            // Sizes grow from 2,000 bytes to 33,500 for the last entry, so the threads get unequal
            // work and need not finish in archive order.
            for (int j = 0; j < 2000 + i * 500; ++j) {
                data += static_cast<char>('a' + (i * 7 + j * j) % 26);
            }
            // The files spread over five folders, d0 to d4, and every third entry is stored while
            // the others are deflated.
            entries.push_back({"d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt",
                               data, false, i % 3 == 0});
        }
        return entries;
    }
    // Path -> bytes of every file below the folder.
    static std::map<std::string, std::string> Files(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            if (e.is_regular_file()) {
                files[fs::relative(e.path(), folder).string()] = vesk::test::ReadFile(e.path());
            }
        }
        return files;
    }
};

TEST_F(ZipToolsParallelThreaded, GivesTheSameFilesAsTheUnzipTool) {
    std::vector<vesk::test::ZipEntrySpec> entries = ManyEntries();
    // This name already belongs to entry 1, so 65 entries give 64 files. The later entry has to
    // win even if another thread handles the earlier, longer one.
    entries.push_back({"d1/f1.txt", "the later duplicate"});
    const fs::path archive = m_root.path() / "many.zip";
    vesk::test::MakeZipWithPython(archive, entries);
    const fs::path theirs = m_root.path() / "theirs";
    // The -o switch makes unzip overwrite without asking, so it also keeps the later duplicate and
    // is a fair reference.
    ASSERT_EQ(vesk::test::RunCommand("unzip -q -o " + vesk::test::ShellQuote(archive.string()) +
                                     " -d " + vesk::test::ShellQuote(theirs.string()))
                  .exitCode,
              0);
    const fs::path ours = m_root.path() / "ours";
    ASSERT_TRUE(ZipTools::UnZip(archive.string(), ours.string(), "", true, true));
    const auto files = Files(ours);
    EXPECT_EQ(files.size(), 64u);
    EXPECT_EQ(files.at("d1/f1.txt"), "the later duplicate");
    EXPECT_EQ(files, Files(theirs));
    EXPECT_EQ(ZipTools::progress.load(), 1.0);
}

TEST_F(ZipToolsParallelThreaded, FailingEntryLeavesNoHalfWrittenFile) {
    std::vector<vesk::test::ZipEntrySpec> entries = ManyEntries();
    // The letters depend on i * 7 modulo 26, so entries 4 and 56 repeat the pattern of entry 30.
    // Those two are deflated, which leaves entry 30 as the place where the search finds the raw
    // text.
    const std::string& damaged = entries[30].data;  // stored (30 % 3 == 0)
    const fs::path archive = m_root.path() / "damaged.zip";
    vesk::test::MakeZipWithPython(archive, entries);
    std::vector<std::uint8_t> bytes = vesk::test::ReadBytes(archive);
    const std::size_t at = vesk::test::FindBytes(bytes, damaged.substr(0, 200));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1000] ^= 0x01;  // the stored data no longer matches its CRC
    vesk::test::WriteBytes(archive, bytes);
    const fs::path target = m_root.path() / "target";
    m_root.Write("target/" + entries[30].name, "installed");

    EXPECT_FALSE(ZipTools::UnZip(archive.string(), target.string(), "", true, true));
    const auto files = Files(target);
    EXPECT_EQ(files.at(entries[30].name), "installed");
    // Holds although threads run side by side: a failure at entry 30 must not cancel earlier
    // entries that are still in progress.
    for (int i = 0; i < 30; ++i) {  // every entry before the damaged one is written
        EXPECT_EQ(files.at(entries[i].name), entries[i].data) << entries[i].name;
    }
    for (const auto& [name, data] : files) {  // nothing half-written, no temporary left
        EXPECT_EQ(fs::path(name).filename().string().rfind(".vesk-unzip-", 0), std::string::npos)
            << name;
    }
    // Other threads may already have been working on these, so each may be present or absent, but
    // one that is present must be complete.
    for (std::size_t i = 31; i < entries.size(); ++i) {
        if (files.contains(entries[i].name)) {
            EXPECT_EQ(files.at(entries[i].name), entries[i].data) << entries[i].name;
        }
    }
}

TEST_F(ZipToolsParallelThreaded, RefusedEntryLeavesNothingWritten) {
    std::vector<vesk::test::ZipEntrySpec> entries = ManyEntries();
    // The name resolves to "../escape.txt", right beside the target. Forty good entries come
    // before it, so an empty target shows that no thread starts writing until all names have
    // passed.
    entries.insert(entries.begin() + 40, {"d2/../../escape.txt", "evil"});
    const fs::path archive = m_root.path() / "hostile.zip";
    vesk::test::MakeZipWithPython(archive, entries);
    const fs::path target = m_root.path() / "target";
    fs::create_directories(target);

    EXPECT_FALSE(ZipTools::UnZip(archive.string(), target.string(), "", true, true));
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_FALSE(fs::exists(m_root.path() / "escape.txt"));
}

}  // namespace
