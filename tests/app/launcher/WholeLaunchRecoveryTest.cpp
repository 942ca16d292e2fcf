// Whole launches of the real vesk-launcher that must recover or decide: the
// store dialog of a too-old application, answered both ways; a version under
// store review; repair of deleted patch files from the repair record; the
// unpacked patches gone altogether; a new application version over
// old patches; vesk-launcher killed with SIGKILL in the middle of a download
// from a slow nginx CDN (the next launch resumes the partial archive with a
// byte range) and right after an archive unpacked.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/fixtures/WholeLaunchFixture.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Shell.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;
using vesk::test::PatchedCodeLine;

class WholeLaunchRecovery : public vesk::test::WholeLaunchFixture {
protected:
    Json MakePatch101(const std::map<std::string, std::string>& files = {{"art/one.txt", "one"}},
                      const std::string& baseUrl = {}) {
        m_v101 = MakeDataDir("v101", files, "1.0.1");
        return BuildPatch("1.0.1", MakeDataDir("empty", {}), m_v101, {}, baseUrl);
    }
    void ExpectPatchedGame(const LaunchRun& run, const std::string& version) const {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, PatchedCodeLine(version))) << run.output;
        const Json report = Report();
        EXPECT_EQ(report["hotVersion"], version);
        EXPECT_EQ(report["gameCode"], version);
        EXPECT_EQ(report["exit"], "quit");
    }
    fs::path m_v101;
};

TEST_F(WholeLaunchRecovery, TheStoreDialogOfATooOldApplication) {
    MakePatch101();
    Json record = Record();
    record["mincsversion"] = "2";
    record["appstoreurl"] = "https://store.example/vesk";
    WriteRecord(record);
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirm" : "dismiss");
        const LaunchRun run = Launch({"--answer", confirm ? "confirm" : "dismiss"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, "offering the store page")) << run.output;
        const Json report = Report();
        EXPECT_EQ(report["storeOpened"], confirm);
        EXPECT_EQ(report["states"], Json::array({1, 10, 7, 8})) << run.output;
        // A too-old application gets no patches: the shipped game runs.
        EXPECT_EQ(report["installed"], Json::array());
        EXPECT_EQ(report["hotVersion"], "1.0.0");
        EXPECT_EQ(report["gameCode"], "shipped");
        EXPECT_TRUE(Has(run, vesk::test::kShippedCodeLine));
        EXPECT_EQ(WritableFile("art/one.txt"), "");
    }
}

TEST_F(WholeLaunchRecovery, TheStoreDialogWithNothingToAnswerItAndTheDesktopsOpener) {
    Json record = Record();
    record["mincsversion"] = "2";
    record["appstoreurl"] = "https://store.example/vesk";
    WriteRecord(record);
    // No terminal, no window, no --answer: the launch goes on by itself.
    const LaunchRun unanswered = Launch();
    ASSERT_EQ(unanswered.exitCode, 0) << unanswered.output;
    EXPECT_TRUE(Has(unanswered, "nothing can answer the store dialog")) << unanswered.output;
    EXPECT_TRUE(Has(unanswered, "--answer confirm")) << unanswered.output;
    EXPECT_EQ(Report()["update"], "store");
    EXPECT_EQ(Report()["storeOpened"], false);

    // Update on the desktop: the address in the log, and the desktop's opener
    // (a stand-in on PATH recording its arguments) gets it as its one argument.
    const fs::path bin = Work() / "bin";
    fs::create_directories(bin);
    const fs::path opened = Work() / "opened.txt";
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (Work() / "opened.tmp").string()
        << "\"\nmv \"" << (Work() / "opened.tmp").string() << "\" \"" << opened.string() << "\"\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const LaunchRun confirmed = Launch({"--answer", "confirm"});
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(confirmed.exitCode, 0) << confirmed.output;
    const std::string store = "market://details?id=com.lumenfold.tessel.gp";
    EXPECT_TRUE(Has(confirmed, "vesk-launcher: opening " + store)) << confirmed.output;
    // The opener runs detached: wait for what it wrote (bounded, as a guard).
    for (int i = 0; i < 600 && !fs::exists(opened); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(opened));
    EXPECT_EQ(vesk::test::ReadFile(opened), "1\n" + store + "\n");
    EXPECT_EQ(Report()["storeOpened"], true);
}

TEST_F(WholeLaunchRecovery, AnApplicationVersionUnderStoreReviewGetsNoPatches) {
    MakePatch101();
    Json record = Record();
    record["examineversions"] = Json::array({"0.9.0", "1.0.0"});
    WriteRecord(record);
    const LaunchRun run = Launch();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run, "Launcher: version 1.0.0 is under store review")) << run.output;
    const Json report = Report();
    EXPECT_EQ(report["installed"], Json::array());
    EXPECT_EQ(report["hotVersion"], "1.0.0");
    EXPECT_EQ(report["gameCode"], "shipped");
    EXPECT_EQ(WritableFile("art/one.txt"), "");
}

TEST_F(WholeLaunchRecovery, UnpackedPatchesGoneAreInstalledAgain) {
    // A user (or a cleaner) deleted everything the patches unpacked, the
    // file list included: the hot version no longer describes the folder.
    MakePatch101();
    ExpectPatchedGame(Launch(), "1.0.1");
    fs::remove(Writable() / "patchfiles.txt");
    fs::remove(Writable() / "art/one.txt");
    fs::remove(Writable() / "art/package_code.bundle");

    const LaunchRun run = Launch();
    ExpectPatchedGame(run, "1.0.1");
    EXPECT_TRUE(Has(run,
                    "Launcher: the unpacked patches are gone, resetting the hot version "
                    "1.0.1 to 1.0.0"))
        << run.output;
    EXPECT_EQ(Report()["installed"], Json::array({"1.0.1"}));
    EXPECT_EQ(WritableFile("art/one.txt"), "one");
}

TEST_F(WholeLaunchRecovery, DeletedPatchFilesAreRepairedFromTheRepairRecord) {
    const Json p101 = MakePatch101({{"art/one.txt", "one"}, {"data/keep.txt", "keep"}});
    ExpectPatchedGame(Launch(), "1.0.1");
    fs::remove(Writable() / "art/one.txt");
    fs::remove(Writable() / "art/package_code.bundle");
    WriteRepairRecord({{"state", 1}, {"patchlist", Json::array({p101})}});

    const LaunchRun run = Launch();
    ExpectPatchedGame(run, "1.0.1");
    EXPECT_TRUE(Has(run, "Launcher: 2 patch files of 1 versions are missing")) << run.output;
    const Json report = Report();
    EXPECT_EQ(report["repaired"], Json::array({"1.0.1"}));
    EXPECT_EQ(report["installed"], Json::array());
    EXPECT_EQ(WritableFile("art/one.txt"), "one");
    EXPECT_EQ(WritableFile("data/keep.txt"), "keep");
    EXPECT_EQ(WritableFile("art/package_code.bundle"),
              vesk::test::ReadFile(m_v101 / "art/package_code.bundle"));
}

TEST_F(WholeLaunchRecovery, DamageAtRestIsNeverLoadedThroughALinkAndIsRepaired) {
    const fs::path v101 = MakeDataDir("v101", {{"art/one.txt", "one"}}, "1.0.1");
    BuildPatch("1.0.1", MakeDataDir("empty", {}), v101);
    const std::string list = ListOf("1.0.1");
    const Json p102 = BuildPatch(
        "1.0.2", v101,
        MakeDataDir("v102", {{"art/one.txt", "one"}, {"data/two.txt", "two two"}}, "1.0.2"), list);
    ExpectPatchedGame(Launch(), "1.0.2");
    // The code archive becomes a link to the older signed one outside the
    // folder (a downgrade), and a data file is cut short.
    fs::remove(Writable() / "art/package_code.bundle");
    fs::create_symlink(v101 / "art/package_code.bundle", Writable() / "art/package_code.bundle");
    std::ofstream(Writable() / "data/two.txt", std::ios::trunc) << "two";

    const LaunchRun offline = Launch({"--reachability", "none"});
    ASSERT_EQ(offline.exitCode, 0) << offline.output;
    EXPECT_FALSE(Has(offline, PatchedCodeLine("1.0.1"))) << offline.output;

    WriteRepairRecord({{"state", 1}, {"patchlist", Json::array({p102})}});
    const LaunchRun run = Launch();
    ExpectPatchedGame(run, "1.0.2");
    EXPECT_TRUE(Has(run, "Launcher: 2 patch files of 1 versions are missing")) << run.output;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Writable() / "art/package_code.bundle")));
    EXPECT_EQ(WritableFile("data/two.txt"), "two two");
}

TEST_F(WholeLaunchRecovery, ANewApplicationVersionClearsTheOldPatches) {
    MakePatch101();
    ExpectPatchedGame(Launch(), "1.0.1");
    ASSERT_EQ(WritableFile("art/one.txt"), "one");

    const LaunchRun run = Launch({"--app-version", "2.0.0"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = Report();
    EXPECT_EQ(report["appVersion"], "2.0.0");
    EXPECT_EQ(report["hotVersion"], "2.0.0");
    EXPECT_EQ(report["installed"], Json::array());
    EXPECT_EQ(report["gameCode"], "shipped");
    EXPECT_TRUE(Has(run, vesk::test::kShippedCodeLine)) << run.output;
    EXPECT_FALSE(Has(run, PatchedCodeLine("1.0.1")));
    // Nothing of the old patch shadows the files of the new application.
    EXPECT_EQ(WritableFile("art/one.txt"), "");
    EXPECT_NE(WritableFile("art/package_code.bundle"),
              vesk::test::ReadFile(m_v101 / "art/package_code.bundle"));
}

TEST_F(WholeLaunchRecovery, KilledMidDownloadTheNextLaunchResumesTheArchive) {
    if (vesk::test::NginxServer::Binary().empty()) {
        GTEST_SKIP() << "nginx is not installed";
    }
    // /slow/ trickles the archives out, so the first launch is still
    // downloading when it is killed; / serves them at full speed.
    const fs::path nginxWork = Work() / "nginx";
    fs::create_directories(nginxWork);
    const fs::path include = Work() / "cdn.conf";
    std::ofstream(include) << "access_log " << (nginxWork / "access.log").string() << ";\n"
                           << "location /slow/ {\n  alias " << CdnRoot().string()
                           << "/;\n  limit_rate 16k;\n}\n";
    vesk::test::NginxServer nginx(CdnRoot(), nginxWork, include);
    // The patch server's own certificate, which the launcher trusts.
    nginx.UseTls(Work() / "tls/server.pem", Work() / "tls/server.key");
    std::string error;
    ASSERT_TRUE(nginx.Start(error)) << error;
    const std::string big = vesk::test::Incompressible(512 * 1024);
    Json p101 = MakePatch101({{"art/one.txt", "one"}, {"art/big.bin", big}}, nginx.Url("slow"));
    const fs::path partial = Writable() / "patchs/1.0.1.zip.download";
    const auto downloading = [&partial](const std::string&) {
        std::error_code ec;
        return fs::file_size(partial, ec) > 0 && !ec;
    };

    const LaunchRun killed = Launch({}, downloading, SIGKILL);
    ASSERT_TRUE(killed.signalled) << killed.output;
    EXPECT_EQ(killed.exitCode, -1);
    const std::uintmax_t kept = fs::file_size(partial);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, std::stoull(p101["capacity"].get<std::string>()));
    EXPECT_EQ(WritableFile("art/one.txt"), "");

    Json record = Record();
    record["patchlist"][0]["cdnurl"] = nginx.Url("1.0.1.zip");
    WriteRecord(record);
    const LaunchRun run = Launch();
    ExpectPatchedGame(run, "1.0.1");
    EXPECT_EQ(Report()["installed"], Json::array({"1.0.1"}));
    EXPECT_EQ(WritableFile("art/big.bin"), big);
    EXPECT_FALSE(fs::exists(partial));
    // The second launch asked only for the rest of the archive.
    const std::string log = vesk::test::ReadFile(nginxWork / "access.log");
    // The protocol version is what the TLS connection settled on.
    const auto answered = [&log](const char* status) {
        for (const char* version : {"1.0", "1.1"}) {
            const std::string line =
                std::string("\"GET /1.0.1.zip HTTP/") + version + "\" " + status;
            if (log.find(line) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(answered("206")) << log;
    EXPECT_FALSE(answered("200")) << log;
}

TEST_F(WholeLaunchRecovery, KilledDuringTheUnpackingTheNextLaunchGoesOn) {
    const fs::path v101 = MakeDataDir("v101", {{"art/one.txt", "one"}}, "1.0.1");
    BuildPatch("1.0.1", MakeDataDir("empty", {}), v101);
    const std::string list = ListOf("1.0.1");
    BuildPatch("1.0.2", v101,
               MakeDataDir("v102", {{"art/one.txt", "one"}, {"data/two.txt", "two"}}, "1.0.2"),
               list);
    // The kill lands at the line or a little after it (the launcher runs on
    // meanwhile), so each case holds whatever the launcher had done by then:
    // the next launch installs what is left, never a patch twice once its
    // unpacking was reported, and ends at the newest code.
    struct Case {
        const char* line;
        bool firstDone;  // 1.0.1 reported installed before the kill
    };
    for (const Case c : {Case{"Launcher: unpacking 1.0.1", false},
                         Case{"Launcher: installed patch 1.0.1", true}}) {
        SCOPED_TRACE(c.line);
        fs::remove_all(Writable());
        fs::remove_all(Work() / "appdata");
        fs::remove_all(fs::path(Writable().string() + "-prefs"));
        const std::string line = c.line;
        const LaunchRun killed = Launch(
            {},
            [&line](const std::string& output) { return output.find(line) != std::string::npos; },
            SIGKILL);
        ASSERT_TRUE(killed.signalled) << killed.output;
        EXPECT_EQ(killed.exitCode, -1);

        const LaunchRun run = Launch();
        ExpectPatchedGame(run, "1.0.2");
        const Json installed = Report()["installed"];
        const std::vector<Json> allowed =
            c.firstDone ? std::vector<Json>{Json::array(), Json::array({"1.0.2"})}
                        : std::vector<Json>{Json::array(), Json::array({"1.0.2"}),
                                            Json::array({"1.0.1", "1.0.2"})};
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), installed), allowed.end())
            << installed << run.output;
        EXPECT_EQ(WritableFile("art/one.txt"), "one");
        EXPECT_EQ(WritableFile("data/two.txt"), "two");
        EXPECT_EQ(WritableFile("art/package_code.bundle"),
                  vesk::test::ReadFile(Work() / "data/v102/art/package_code.bundle"));

        // The stored hot version agrees with what is on disk.
        ExpectPatchedGame(Launch({"--reachability", "none"}), "1.0.2");
    }
}

}  // namespace
