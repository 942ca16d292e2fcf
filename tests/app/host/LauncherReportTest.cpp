// The real vesk-launcher with the launcher flags: the report file on every
// exit once the flags parsed (its members, exit kinds and exit codes), bad
// --version-server and --app-version values, and a whole launch that installs
// a patch from a loopback HTTPS version server and CDN.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/launcher/LauncherController.h"
#include "framework/report/ServerEnvelopeCodec.h"
#include "framework/report/ServerNetData.h"
#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/DownloadTestServer.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

namespace fs = std::filesystem;
using vesk::test::ReadFile;

using vesk::test::LaunchRun;
using vesk::test::RunLauncher;

// Every test gets a fresh fixture and with it a temporary directory of its own, which holds the
// writable folder, the app data and the report. A launch therefore starts with no patches
// installed unless its own test installs some.
class LauncherReport : public ::testing::Test {
protected:
    // The shipped folder comes from the build tree and is shared by all tests; the other three
    // paths lie below m_tmp. Tests add their own flags behind these through With.
    std::vector<std::string> Base() const {
        return {"--shipped-dir",  std::string(VESK_BINARY_DIR) + "/shipped",
                "--writable-dir", Writable(),
                "--app-data-dir", (m_tmp.path() / "appdata").string(),
                "--report",       ReportPath()};
    }
    std::string Writable() const { return (m_tmp.path() / "writable").string(); }
    std::string ReportPath() const { return (m_tmp.path() / "report.json").string(); }
    // Reads and parses the file again at each call, so it belongs after RunLauncher has returned.
    // Text that is not JSON throws, which gtest counts as a failure of the test.
    nlohmann::json Report() const { return nlohmann::json::parse(ReadFile(ReportPath())); }
    // Takes `args` by value and appends to that copy: With({"a"}, {"b", "c"}) gives {"a", "b",
    // "c"}.
    static std::vector<std::string> With(std::vector<std::string> args,
                                         const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    vesk::test::TempDir m_tmp;
};

TEST_F(LauncherReport, WithoutNetworkTheShippedGameRunsAndQuits) {
    const LaunchRun run = RunLauncher(With(Base(), {"--reachability", "none", "--frames", "600"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json report = Report();
    // States are recorded as numbers. Offline, the run goes from the first straight to the last,
    // with no download, unpacking or repair in between.
    EXPECT_EQ(report["states"], nlohmann::json::array({1, 8}));
    EXPECT_EQ(report["exit"], "quit");
    EXPECT_EQ(report["installed"], nlohmann::json::array());
    EXPECT_EQ(report["repaired"], nlohmann::json::array());
    EXPECT_EQ(report["gameModule"], "Game.GameEntry");
    EXPECT_EQ(report["gameCode"], "shipped");
    EXPECT_EQ(report["storeOpened"], false);
    // Nothing was ever installed in this fresh writable folder, so the hot version is still the
    // application's.
    EXPECT_EQ(report["appVersion"], report["hotVersion"]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(report["update"], "offline");
    EXPECT_EQ(report["saved"], true);
    // The assertions above name eleven members, so a member added to the report or dropped from it
    // fails here.
    EXPECT_EQ(keys.size(), 11u);
}

TEST_F(LauncherReport, ASignalEndsTheRunWithExitSignal) {
    // The game waits an hour between moves, so only the signal can end the run.
    const LaunchRun run =
        RunLauncher(With(Base(), {"--reachability", "none", "--game-arg", "delay=3600"}),
                    "block puzzle 1.0.0 started");
    // A run ended by a signal also exits with 0; the report's "exit" member is what tells it from
    // a quit.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Report()["exit"], "signal");
}

// Two kinds of bad input both exit with 2. A value that parses but breaks a rule still leaves a
// report with exit "error"; a command line that does not parse leaves none.
TEST_F(LauncherReport, BadLauncherFlagsExitTwoAndStillReport) {
    struct Case {
        std::vector<std::string> flags;
        const char* message;
    };
    // Each value breaks one rule: http instead of https, no slash at the end, no host, a part with
    // a leading zero ("02"), and two version parts instead of three.
    const std::vector<Case> cases = {
        {{"--version-server", "http://127.0.0.1:6601/api/v1/"}, "--version-server must be"},
        {{"--version-server", "https://127.0.0.1:6601/api/v1"}, "--version-server must be"},
        {{"--version-server", "https:///api/v1/"}, "--version-server must be"},
        {{"--app-version", "1.02.0"}, "--app-version must be"},
        {{"--app-version", "1.2"}, "--app-version must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags[1]);
        // The cases share one report path. Without this, the report of the case before would pass
        // for one written by this run.
        fs::remove(ReportPath());
        const LaunchRun run = RunLauncher(With(Base(), c.flags));
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(Report()["exit"], "error");
    }
    // Flags that do not parse leave no report.
    fs::remove(ReportPath());
    EXPECT_EQ(RunLauncher(With(Base(), {"--answer", "maybe"})).exitCode, 2);
    EXPECT_FALSE(fs::exists(ReportPath()));
}

TEST_F(LauncherReport, AWholeLaunchInstallsAPatchFromAnHttpsVersionServer) {
    // Both loopback servers present the same certificate. The launcher process gets the matching
    // CA through --ca-file below.
    const auto certs = vesk::test::TestCertificates::Make(m_tmp.path() / "certs");
    vesk::test::DownloadTestServer cdn(certs.serverCert, certs.serverKey);
    const auto archive = m_tmp.path() / "1.0.1.zip";
    vesk::test::MakeZipWithPython(
        archive, {{"art/new.txt", "new"},
                  {LauncherController::PATCH_FILE_LIST_NAME, "art/new.txt|1.0.1\n"}});
    const auto bytes = vesk::test::ReadBytes(archive);
    // The capacity, the MD5 and the served body all come from these same bytes, so the record
    // agrees with the download.
    const std::string content(bytes.begin(), bytes.end());
    cdn.AddFile("/1.0.1.zip", content);
    // The innermost braces form one patch object and the pair around them makes the list, so
    // "patchlist" is an array of one. The capacity travels as decimal text, not as a number.
    nlohmann::json record = {{"state", 1},
                             {"patchlist",
                              {{{"capacity", std::to_string(content.size())},
                                {"cdnurl", cdn.Url("/1.0.1.zip")},
                                {"clientversion", "1.0.1"},
                                {"md5", vesk::test::Md5Hex(content)}}}}};
    // The reply is nested: the record becomes JSON text in BBuff, the response around it becomes
    // JSON text again, and the codec wraps that in the envelope.
    Engine::Framework::Net::CommonResponse response;
    response.BBuff = record.dump();
    const std::string body =
        Engine::Framework::ServerEnvelopeCodec::Encode(response.ToJson().dump());
    vesk::test::LoopbackServer versionServer(certs.serverCert, certs.serverKey);
    versionServer.server().Post("/api/v1/check_version",
                                [&](const httplib::Request&, httplib::Response& res) {
                                    // The handler holds `body` by reference. `body` is declared
                                    // before the server and so outlives it.
                                    res.set_content(body, "text/plain");
                                });
    versionServer.Start();

    // The scheme's letter case does not matter to the https requirement.
    const std::string upperCaseBase = "HTTPS" + versionServer.base().substr(5);
    const LaunchRun run =
        RunLauncher(With(Base(), {"--version-server", upperCaseBase + "/api/v1/", "--app-version",
                                  "1.0.0", "--ca-file", certs.caCert}),
                    "Launcher: entering the game");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json report = Report();
    // All steps of an install in order, without the update-failed state in between.
    EXPECT_EQ(report["states"], nlohmann::json::array({1, 2, 3, 4, 7, 8})) << run.output;
    EXPECT_EQ(report["installed"], nlohmann::json::array({"1.0.1"}));
    EXPECT_EQ(report["appVersion"], "1.0.0");
    // Installing a patch raises the hot version only; the application version stays what
    // --app-version said.
    EXPECT_EQ(report["hotVersion"], "1.0.1");
    EXPECT_EQ(ReadFile(fs::path(Writable()) / "art/new.txt"), "new");
    // The downloaded archive is deleted once its files are in place.
    EXPECT_FALSE(fs::exists(fs::path(Writable()) / "patchs/1.0.1.zip"));
}

}  // namespace
