// Whole launches of the real vesk-launcher when something is wrong: a
// version server that refuses, answers 500, answers garbage or stays silent;
// an archive whose MD5 does not match; an archive that does not unpack
// though its MD5 matches (and the fixed server on the next launch); patched
// game code that is unsigned or signed with another key. Every one of them
// must still reach a game, with the hot version and the files on disk
// telling the truth.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "framework/report/ServerEnvelopeCodec.h"
#include "framework/report/ServerNetData.h"
#include "tests/fixtures/WholeLaunchFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Shell.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;
using vesk::test::PatchedCodeLine;

// A loopback port bound but never listening: every connection is refused,
// and no other program can take the port while the object lives.
class RefusingPort {
public:
    RefusingPort() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    ~RefusingPort() { close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class WholeLaunchFault : public vesk::test::WholeLaunchFixture {
protected:
    // The shipped game ran at the shipped hot version, nothing installed.
    void ExpectShippedGame(const LaunchRun& run) const {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, vesk::test::kShippedCodeLine)) << run.output;
        const Json report = Report();
        EXPECT_EQ(report["gameCode"], "shipped");
        EXPECT_EQ(report["gameModule"], "Game.GameEntry");
        EXPECT_EQ(report["hotVersion"], "1.0.0");
        EXPECT_EQ(report["installed"], Json::array());
        EXPECT_EQ(report["exit"], "quit");
        EXPECT_EQ(WritableFile("art/one.txt"), "");
    }
    // Patch 1.0.1 (art/one.txt and game code 1.0.1) on the patch server.
    Json MakePatch101(Signing signing = Signing::Good, const std::string& luaCode = {}) {
        m_v101 = MakeDataDir("v101", {{"art/one.txt", "one"}}, "1.0.1", signing, luaCode);
        return BuildPatch("1.0.1", MakeDataDir("empty", {}), m_v101);
    }
    fs::path m_v101;
};

TEST_F(WholeLaunchFault, ABrokenVersionServerLeadsToTheShippedGame) {
    // Each must leave the patch uninstalled, so the shipped game must run.
    MakePatch101();
    const auto certs = Work() / "tls";
    vesk::test::LoopbackServer failing((certs / "server.pem").string(),
                                       (certs / "server.key").string());
    failing.server().Post("/api/v1/check_version", [](const auto&, auto& res) {
        res.status = 500;
        res.set_content("internal error", "text/plain");
    });
    failing.server().Post("/garbage/check_version", [](const auto&, auto& res) {
        res.set_content("this is no envelope {", "text/plain");
    });
    // A well-formed envelope whose code says no, though its record offers the patch.
    Engine::Framework::Net::CommonResponse refusal;
    refusal.Code = 7;
    refusal.Message = "maintenance";
    refusal.BBuff = Record().dump();
    const std::string refusalBody =
        Engine::Framework::ServerEnvelopeCodec::Encode(refusal.ToJson().dump());
    failing.server().Post("/refusal/check_version", [&refusalBody](const auto&, auto& res) {
        res.set_content(refusalBody, "text/plain");
    });
    failing.Start();
    const RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    const vesk::test::SilentListener silent;
    struct Case {
        const char* name;
        std::string server;
    };
    const std::vector<Case> cases = {
        {"refused", "https://127.0.0.1:" + std::to_string(refusing.port()) + "/api/v1/"},
        {"500", failing.base() + "/api/v1/"},
        {"garbage", failing.base() + "/garbage/"},
        {"error code", failing.base() + "/refusal/"},
        {"silent", "https://127.0.0.1:" + std::to_string(silent.port()) + "/api/v1/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchRun run = LaunchAgainst(c.server);
        ExpectShippedGame(run);
        EXPECT_TRUE(Has(run, "Launcher: version request failed") ||
                    Has(run, "Launcher: the version reply holds no version record"))
            << run.output;
    }
}

TEST_F(WholeLaunchFault, AWrongMd5InstallsNothing) {
    MakePatch101();
    Json record = Record();
    record["patchlist"][0]["md5"] = std::string(32, '0');
    WriteRecord(record);
    const LaunchRun run = Launch();
    ExpectShippedGame(run);
    EXPECT_FALSE(fs::exists(Writable() / "patchs/1.0.1.zip"));
}

TEST_F(WholeLaunchFault, ACorruptArchiveStopsTheChainAndTheFixedServerSendsOnlyTheRest) {
    const Json p101 = MakePatch101();
    const fs::path v102 =
        MakeDataDir("v102", {{"art/one.txt", "one"}, {"data/two.txt", "two"}}, "1.0.2");
    const std::string list101 = ListOf("1.0.1");
    BuildPatch("1.0.2", m_v101, v102, list101);
    const Json good = Record();
    // The served 1.0.2 is damaged after its end of central directory moved
    // away; its record carries the MD5 of the damaged bytes, so the download
    // verifies and only unpacking can tell.
    const fs::path archive = CdnRoot() / "1.0.2.zip";
    const fs::path kept = Work() / "1.0.2.zip.good";
    fs::copy_file(archive, kept);
    const std::string bytes = vesk::test::ReadFile(archive);
    const std::string damaged = bytes.substr(0, bytes.size() / 2);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << damaged;
    Json bad = good;
    for (Json& patch : bad["patchlist"]) {
        if (patch["clientversion"] == "1.0.2") {
            patch["md5"] =
                vesk::test::RunCommand("md5sum " + archive.string()).output.substr(0, 32);
            patch["capacity"] = std::to_string(damaged.size());
        }
    }
    WriteRecord(bad);

    const LaunchRun first = Launch();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(Has(first, "Launcher: patch archive 1.0.2 failed to unpack")) << first.output;
    Json report = Report();
    EXPECT_EQ(report["installed"], Json::array({"1.0.1"}));
    EXPECT_EQ(report["hotVersion"], "1.0.1");
    EXPECT_EQ(report["gameCode"], "1.0.1");
    EXPECT_TRUE(Has(first, PatchedCodeLine("1.0.1"))) << first.output;
    EXPECT_EQ(WritableFile("art/one.txt"), "one");
    EXPECT_EQ(WritableFile("data/two.txt"), "");

    fs::copy_file(kept, archive, fs::copy_options::overwrite_existing);
    WriteRecord(good);
    const LaunchRun second = Launch();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    report = Report();
    EXPECT_EQ(report["installed"], Json::array({"1.0.2"})) << second.output;
    EXPECT_TRUE(Has(second, "Launcher: downloading 1 archives")) << second.output;
    EXPECT_EQ(report["hotVersion"], "1.0.2");
    EXPECT_EQ(report["gameCode"], "1.0.2");
    EXPECT_TRUE(Has(second, PatchedCodeLine("1.0.2"))) << second.output;
    EXPECT_EQ(WritableFile("data/two.txt"), "two");
    (void)p101;
}

TEST_F(WholeLaunchFault, RefusedPatchedCodeFallsBackToTheShippedCode) {
    const fs::path marker = Work() / "forbidden-ran";
    struct Case {
        const char* name;
        Signing signing;
        std::string code;  // the patched game code; the standard module when empty
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"unsigned", Signing::Unsigned, "", "is not signed"},
        {"other key", Signing::OtherKey, "", "does not verify"},
        {"throws in new()", Signing::Good,
         "local E = {}\nfunction E.new() error('constructor broke') end\n"
         "function E:Init() end\nfunction E:Update() end\n"
         "return { Game = { GameEntry = E } }\n",
         "Game.GameEntry could not be created: Assets/Code/package_code/game.lua:2: constructor "
         "broke"},
        // Signed, so it runs; the sandbox has no os.execute, so the chunk
        // fails before it could touch the machine.
        {"calls a forbidden function", Signing::Good,
         "os.execute('touch " + marker.string() + "')\nreturn {}\n",
         "attempt to call a nil value (field 'execute')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Work() / "data");
        fs::remove_all(Work() / "code");
        fs::remove_all(Writable());
        fs::remove_all(Work() / "appdata");
        fs::remove_all(fs::path(Writable().string() + "-prefs"));
        // Each case is its own release: a published archive is never rebuilt.
        fs::remove(CdnRoot() / "1.0.1.zip");
        MakePatch101(c.signing, c.code);
        const LaunchRun run = Launch();
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, "falling back to the shipped game code")) << run.output;
        EXPECT_TRUE(Has(run, c.reason)) << run.output;
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_TRUE(Has(run, vesk::test::kShippedCodeLine)) << run.output;
        EXPECT_FALSE(Has(run, PatchedCodeLine("1.0.1")));
        const Json report = Report();
        EXPECT_EQ(report["installed"], Json::array({"1.0.1"}));
        EXPECT_EQ(report["gameCode"], "shipped");
        EXPECT_EQ(report["hotVersion"], "1.0.0");
        EXPECT_EQ(report["exit"], "quit");
        // The installed patch is cleared: nothing of it shadows the shipped files.
        EXPECT_FALSE(fs::exists(Writable() / "art/one.txt"));
        EXPECT_NE(WritableFile("art/package_code.bundle"),
                  vesk::test::ReadFile(m_v101 / "art/package_code.bundle"));

        // The reset hot version was stored.
        const LaunchRun offline = Launch({"--reachability", "none"});
        ASSERT_EQ(offline.exitCode, 0) << offline.output;
        EXPECT_EQ(Report()["hotVersion"], "1.0.0");
        EXPECT_EQ(Report()["gameCode"], "shipped");
    }
}

TEST_F(WholeLaunchFault, ARefusedVersionIsNotFetchedAgainUntilANewerOneIsListed) {
    MakePatch101(Signing::Unsigned);
    const LaunchRun refused = Launch();
    ASSERT_EQ(refused.exitCode, 0) << refused.output;
    ASSERT_TRUE(Has(refused, "falling back to the shipped game code")) << refused.output;

    const LaunchRun again = Launch();
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(Has(again, "Launcher: skipping patch 1.0.1")) << again.output;
    EXPECT_EQ(Report()["installed"], Json::array());
    EXPECT_EQ(Report()["gameCode"], "shipped");

    // A fixed 1.0.2 on top: the chain below it is installed again.
    BuildPatch("1.0.2", m_v101, MakeDataDir("v102", {{"art/one.txt", "one"}}, "1.0.2"),
               ListOf("1.0.1"));
    const LaunchRun fixed = Launch();
    ASSERT_EQ(fixed.exitCode, 0) << fixed.output;
    EXPECT_EQ(Report()["installed"], Json::array({"1.0.1", "1.0.2"}));
    EXPECT_EQ(Report()["gameCode"], "1.0.2");
    EXPECT_TRUE(Has(fixed, PatchedCodeLine("1.0.2"))) << fixed.output;
}

}  // namespace
