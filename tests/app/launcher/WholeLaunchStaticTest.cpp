// Whole launches of the real vesk-launcher against nginx alone, configured
// as docs/nginx-patches.conf says, serving what `vesk patch build --record`
// and `vesk patch publish` wrote: a fresh chain of three patches, a repair
// from the published repair record, a launch killed with SIGKILL in the
// middle of a download and resumed with a byte range, and new patches
// published while launches run (each launch takes the old reply or the new
// one, and finds every file the reply it took names).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/fixtures/StaticLaunchFixture.h"
#include "tests/support/Shell.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;
using vesk::test::PatchedCodeLine;

class WholeLaunchStatic : public vesk::test::StaticLaunchFixture {
protected:
    void SetUp() override {
        if (vesk::test::NginxServer::Binary().empty()) {
            GTEST_SKIP() << "nginx is not installed";
        }
        StaticLaunchFixture::SetUp();
    }
    // Patch `version` over `from`: art/<version>.txt, `files` and game code
    // of its own, keeping every other file of `from`.
    fs::path AddPatch(const std::string& version, const fs::path& from,
                      const std::string& baseUrl = {},
                      std::map<std::string, std::string> files = {}) {
        files["art/" + version + ".txt"] = "file of " + version;
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            const std::string relative = entry.path().lexically_relative(from).generic_string();
            if (entry.is_regular_file() && relative != "art/package_code.bundle" &&
                !files.contains(relative)) {
                files[relative] = vesk::test::ReadFile(entry.path());
            }
        }
        const fs::path to = MakeDataDir("v" + version, files, version);
        BuildPatch(version, from, to, m_lastList, baseUrl);
        m_lastList = ListOf(version);
        return to;
    }
    void ExpectGameAt(const LaunchRun& run, const std::string& version) const {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, PatchedCodeLine(version))) << run.output;
        const Json report = Report();
        EXPECT_EQ(report["hotVersion"], version) << report;
        EXPECT_EQ(report["gameCode"], version) << report;
        EXPECT_EQ(report["exit"], "quit") << report;
    }
    void FreshFolders() const {
        fs::remove_all(Writable());
        fs::remove_all(Work() / "appdata");
    }
    fs::path Empty() const { return MakeDataDir("empty", {}); }

    std::string m_lastList;
};

TEST_F(WholeLaunchStatic, AFreshChainOfThreePatchesComesFromStaticFilesAlone) {
    fs::path last = Empty();
    for (const char* version : {"1.0.1", "1.0.2", "1.0.3"}) {
        last = AddPatch(version, last);
    }
    const LaunchRun run = Launch();
    ExpectGameAt(run, "1.0.3");
    EXPECT_EQ(Report()["installed"], Json::array({"1.0.1", "1.0.2", "1.0.3"}));
    for (const char* version : {"1.0.1", "1.0.2", "1.0.3"}) {
        EXPECT_EQ(WritableFile(std::string("art/") + version + ".txt"),
                  std::string("file of ") + version);
    }
    const std::string log = AccessLog();
    // The POST was answered from the reply file (nginx logs the GET it turned into).
    EXPECT_NE(log.find(" /api/v1/check_version 200"), std::string::npos) << log;
    for (const char* version : {"1.0.1", "1.0.2", "1.0.3"}) {
        EXPECT_NE(log.find(std::string("GET /files/") + version + ".zip 200"), std::string::npos)
            << log;
    }
}

TEST_F(WholeLaunchStatic, DeletedPatchFilesAreRepairedFromThePublishedRepairRecord) {
    const fs::path v101 = AddPatch("1.0.1", Empty(), {}, {{"data/keep.txt", "keep"}});
    AddPatch("1.0.2", v101);
    ExpectGameAt(Launch(), "1.0.2");
    fs::remove(Writable() / "art/1.0.1.txt");
    fs::remove(Writable() / "data/keep.txt");

    const LaunchRun run = Launch();
    ExpectGameAt(run, "1.0.2");
    EXPECT_TRUE(Has(run, "Launcher: 2 patch files of 1 versions are missing")) << run.output;
    EXPECT_EQ(Report()["installed"], Json::array());
    EXPECT_EQ(WritableFile("art/1.0.1.txt"), "file of 1.0.1");
    EXPECT_EQ(WritableFile("data/keep.txt"), "keep");
    EXPECT_NE(AccessLog().find("GET /repair 200"), std::string::npos);
}

class WholeLaunchStaticSlow : public WholeLaunchStatic {
protected:
    // /slow/ trickles the archives out, so a launch is still downloading
    // when it is killed; the documented locations are as they stand.
    void StartServers() override {
        StaticLaunchFixture::StartServers();
        StartNginx("location /slow/ {\n        alias " + CdnRoot().string() +
                   "/;\n        limit_rate 16k;\n    }\n\n    ");
    }
};

TEST_F(WholeLaunchStaticSlow, KilledMidDownloadTheNextLaunchResumesWithARange) {
    const std::string big = vesk::test::Incompressible(512 * 1024);
    AddPatch("1.0.1", Empty(), m_origin + "/slow", {{"art/big.bin", big}});
    const fs::path partial = Writable() / "patchs/1.0.1.zip.download";
    const auto downloading = [&partial](const std::string&) {
        std::error_code ec;
        return fs::file_size(partial, ec) > 0 && !ec;
    };
    const LaunchRun killed = Launch({}, downloading, SIGKILL);
    ASSERT_TRUE(killed.signalled) << killed.output;
    const std::uintmax_t kept = fs::file_size(partial);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, std::stoull(Record()["patchlist"][0]["capacity"].get<std::string>()));

    // The studio moves the archive to its usual address and republishes.
    Json record = Record();
    record["patchlist"][0]["cdnurl"] = FilesUrl() + "/1.0.1.zip";
    WriteRecord(record);
    Publish();
    const LaunchRun run = Launch();
    ExpectGameAt(run, "1.0.1");
    EXPECT_EQ(WritableFile("art/big.bin"), big);
    EXPECT_FALSE(fs::exists(partial));
    const std::string log = AccessLog();
    EXPECT_NE(log.find("GET /files/1.0.1.zip 206"), std::string::npos) << log;
    EXPECT_EQ(log.find("GET /files/1.0.1.zip 200"), std::string::npos) << log;
}

TEST_F(WholeLaunchStatic, PatchesPublishedWhileALaunchRunsGiveItTheOldReplyOrTheNew) {
    fs::path last = AddPatch("1.0.1", Empty());
    // Each launch starts from fresh folders; the next patch is published
    // (archive, repair record, replies) at a different moment of it.
    const struct {
        const char* moment;
        std::function<bool(const std::string&)> reached;
    } moments[] = {
        {"at the start", [](const std::string&) { return true; }},
        {"once the version is being checked",
         [](const std::string& output) {
             return output.find("Launcher: checking the version") != std::string::npos;
         }},
        {"once the archives download",
         [](const std::string& output) {
             return output.find("Launcher: downloading") != std::string::npos;
         }},
    };
    std::string before = "1.0.1";
    int minor = 1;
    for (const auto& m : moments) {
        FreshFolders();
        const std::string next = "1.0." + std::to_string(++minor);
        bool published = false;
        const LaunchRun run = Launch(
            {},
            [&](const std::string& output) {
                if (!published && m.reached(output)) {
                    last = AddPatch(next, last);
                    published = true;
                }
                return false;
            },
            SIGTERM);
        EXPECT_TRUE(published) << m.moment;
        const Json report = Report();
        const std::string hot = report["hotVersion"].get<std::string>();
        EXPECT_TRUE(hot == before || hot == next) << m.moment << ": " << report;
        ExpectGameAt(run, hot);
        for (const Json& state : report["states"]) {
            EXPECT_NE(state, 9) << m.moment << ": the launch failed: " << run.output;
        }
        for (int k = 1; k <= minor; ++k) {
            const std::string version = "1.0." + std::to_string(k);
            const bool wanted = k < minor || hot == next;
            EXPECT_EQ(WritableFile("art/" + version + ".txt"),
                      wanted ? "file of " + version : std::string())
                << m.moment;
        }
        before = next;
    }
    // No reply ever named an archive that was not there yet.
    EXPECT_EQ(AccessLog().find(".zip 404"), std::string::npos) << AccessLog();
}

}  // namespace
