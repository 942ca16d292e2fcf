// Whole launches of the real vesk-launcher fed hostile patches, made by
// Python's zipfile the way an attacker on the CDN (or a broken build) would:
// an archive entry and patch file list lines that climb out of the data
// folder. Nothing outside the data folder is written or deleted, and a game
// is reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/fixtures/DownloadFixture.h"
#include "tests/fixtures/WholeLaunchFixture.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;

class WholeLaunchHostile : public vesk::test::WholeLaunchFixture {
protected:
    // Serves `entries` as patch `version` with its true size and MD5.
    Json Serve(const std::string& version,
               const std::vector<vesk::test::ZipEntrySpec>& entries) const {
        const fs::path archive = CdnRoot() / (version + ".zip");
        vesk::test::MakeZipWithPython(archive, entries);
        const auto bytes = vesk::test::ReadBytes(archive);
        const std::string content(bytes.begin(), bytes.end());
        return {{"capacity", std::to_string(content.size())},
                {"cdnurl", FilesUrl() + "/" + version + ".zip"},
                {"clientversion", version},
                {"md5", vesk::test::Md5Hex(content)}};
    }
    void Offer(const std::vector<Json>& patches) const {
        WriteRecord({{"state", 1}, {"patchlist", patches}});
    }
};

TEST_F(WholeLaunchHostile, AnArchiveEntryOutsideTheDataFolderIsNeverWritten) {
    Offer({Serve("1.0.1", {{"art/ok.txt", "ok"},
                           {"../escape.txt", "escaped"},
                           {"patchfiles.txt", "art/ok.txt|1.0.1\n"}})});
    const LaunchRun run = Launch();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(Work() / "escape.txt")) << run.output;
    const Json report = Report();
    EXPECT_EQ(report["gameCode"], "shipped");
    EXPECT_EQ(report["exit"], "quit");
    // The archive is refused as a whole: no version is raised by it.
    EXPECT_TRUE(Has(run, "entry name leaves the target folder: ../escape.txt")) << run.output;
    EXPECT_TRUE(Has(run, "Launcher: patch archive 1.0.1 failed to unpack")) << run.output;
    EXPECT_EQ(report["installed"], Json::array());
    EXPECT_EQ(report["hotVersion"], "1.0.0");
}

TEST_F(WholeLaunchHostile, PatchListLinesOutsideTheDataFolderAreNeverDeleted) {
    // A new application version deletes what the installed patches listed:
    // lines that climb out must not take the user's files with them.
    const fs::path victim = Work() / "victim.txt";
    std::ofstream(victim) << "keep me";
    const std::string list =
        "art/ok.txt|1.0.1\n../victim.txt|1.0.1\n" + victim.string() + "|1.0.1\n";
    Offer({Serve("1.0.1", {{"art/ok.txt", "ok"}, {"patchfiles.txt", list}})});
    const LaunchRun first = Launch();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_TRUE(fs::exists(victim));

    const LaunchRun run = Launch({"--app-version", "2.0.0"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(vesk::test::ReadFile(victim), "keep me") << run.output;
    EXPECT_EQ(WritableFile("art/ok.txt"), "");
    EXPECT_EQ(Report()["hotVersion"], "2.0.0");
}

}  // namespace
