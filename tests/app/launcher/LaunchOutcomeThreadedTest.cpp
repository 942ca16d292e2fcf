// How a whole launcher run ends up in the launch record's update outcome,
// the hot-update reports it sends to the game server (types 2 to 4), the
// plain-http patch addresses it refuses, and the store dialog nobody can
// answer. Manual clock, loopback version server and HTTPS CDN.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/LauncherController.h"
#include "app/launcher/PatchWindowSource.h"
#include "framework/data/PathTools.h"
#include "framework/net/AsyncFileManager.h"
#include "framework/report/ServerNetManager.h"
#include "tests/app/launcher/LauncherFixture.h"

namespace {

using Json = nlohmann::json;
using T = LauncherStateType;

// Looks for `key` in a value whose members may be JSON texts themselves
// (the envelope's "bBuff", the event's properties).
std::optional<Json> FindMember(const Json& value, const std::string& key) {
    // Text is parsed and searched like any other value, which lets one call reach through several
    // layers: in {"bBuff": "{\"hot_type\":\"3\"}"} the search for hot_type enters the string and
    // returns "3".
    if (value.is_string()) {
        // The last argument turns exceptions off: ordinary text that is not JSON gives a discarded
        // value, and the search goes on with the next member.
        const Json inner = Json::parse(value.get<std::string>(), nullptr, false);
        return inner.is_discarded() || inner.is_string() ? std::nullopt : FindMember(inner, key);
    }
    // A member of the object itself wins over one of the same name further down.
    if (value.is_object() && value.contains(key)) {
        return value[key];
    }
    // Depth first, in the order of the members; the first match ends the search. For an object the
    // loop visits the values, not the keys.
    if (value.is_object() || value.is_array()) {
        for (const auto& member : value) {
            if (auto found = FindMember(member, key)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

class LaunchOutcomeThreaded : public vesk::test::LauncherFixture {
protected:
    // The base set-up runs first, because the address below is taken from the fixture's version
    // server.
    void SetUp() override {
        LauncherFixture::SetUp();
        // The game server is the same loopback server: its event_log requests are recorded.
        Engine::Framework::Net::ServerNetManager::Instance().SetRemoteServerGameAddress(
            m_versionServer.base() + "/api/v1/");
    }
    // Both patches deliver the same file and lie above the installed 1.2.0, so a complete run ends
    // at 1.2.2.
    void ServeTwoPatches() {
        m_p121 = Serve("1.2.1", {{"art/a.txt", "a1"}}, "art/a.txt|1.2.1\n");
        m_p122 = Serve("1.2.2", {{"art/a.txt", "a2"}}, "art/a.txt|1.2.2\n");
        ReplyVersion(UpdateRecord({Record(m_p121), Record(m_p122)}));
    }
    // With `retries`: the version reply first (no clock time: it must not
    // time out), then seconds per frame, so the downloader's back-off passes.
    std::string RunAndOutcome(bool retries = false) {
        // A function that returns a value cannot use the ASSERT macros, hence EXPECT throughout:
        // after a failed wait it still returns whatever outcome the record holds.
        Launcher().StartLauncher();
        if (!retries) {
            EXPECT_TRUE(RunToGame());
            return Launcher().launchRecord.UpdateOutcome();
        }
        EXPECT_TRUE(FramesUntil([&] { return Launcher().GetLauncherState() != T::VersionCheck; }));
        // The step sits inside the condition, so each check moves the clock on by one second
        // before it looks whether the launcher is done.
        EXPECT_TRUE(FramesUntil([&] {
            Step(std::chrono::seconds(1));
            return Launcher().IsLauncherDone();
        }));
        return Launcher().launchRecord.UpdateOutcome();
    }
    // The (hot version, type) of every hot-update report sent so far.
    std::vector<std::pair<std::string, std::string>> HotUpdateReports() {
        std::vector<std::pair<std::string, std::string>> reports;
        const auto paths = VersionPaths();
        const auto requests = VersionRequests();
        // The two lists are fetched one after the other while the server may still be recording,
        // so they can differ in length. The loop stops at the shorter one and pairs only entries
        // present in both.
        for (std::size_t i = 0; i < paths.size() && i < requests.size(); ++i) {
            const auto type = FindMember(requests[i], "hot_type");
            const auto hot = FindMember(requests[i], "m_hot_update");
            // The same server also records the version checks; only event_log requests that carry
            // both members count as hot-update reports.
            if (paths[i] == "event_log" && type && hot) {
                reports.emplace_back(hot->get<std::string>(), type->get<std::string>());
            }
        }
        return reports;
    }
    // Reports can reach the server after the launch is already in the game, so tests run further
    // frames until enough have arrived.
    bool UntilReports(std::size_t count) {
        return FramesUntil([&] { return HotUpdateReports().size() >= count; });
    }

    vesk::test::ServedPatch m_p121, m_p122;
};

TEST_F(LaunchOutcomeThreaded, NothingNewIsCurrentAndAnInstallIsUpdated) {
    ReplyVersion(UpdateRecord(Json::array()));
    EXPECT_EQ(RunAndOutcome(), "current");
    // The second launch needs a stopped launcher and an empty record; otherwise the outcome could
    // be left over from the first.
    Launcher().StopLauncher();
    Launcher().launchRecord = {};
    ServeTwoPatches();
    EXPECT_EQ(RunAndOutcome(), "updated");
}

TEST_F(LaunchOutcomeThreaded, AnInstallReportsTheUpdateStartAndItsEnd) {
    ServeTwoPatches();
    EXPECT_EQ(RunAndOutcome(), "updated");
    // If the wait fails, the message prints the reports that did arrive.
    ASSERT_TRUE(UntilReports(2)) << ::testing::PrintToString(HotUpdateReports());
    // Type 3 when the downloads start (still at the old hot version), 4 once
    // the installed patches are reloaded.
    const std::vector<std::pair<std::string, std::string>> expected = {{"1.2.0", "3"},
                                                                       {"1.2.2", "4"}};
    EXPECT_EQ(HotUpdateReports(), expected);
}

TEST_F(LaunchOutcomeThreaded, TooOldAnApplicationReportsLowVersionAndWithoutInputPassesTheDialog) {
    Json record = UpdateRecord(Json::array());
    // The application's version is below this minimum, which leads to the store dialog instead of
    // a patch download.
    record["mincsversion"] = "3";
    record["appstoreurl"] = "https://store.example/app";
    ReplyVersion(record);
    // Nobody can answer the dialog in this run. The launcher logs how to answer it and goes on to
    // the game instead of waiting.
    Launcher().dialogInput = false;
    EXPECT_EQ(RunAndOutcome(), "store");
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::StoreUpdate, T::ReadyToEnter, T::EnterGame}));
    EXPECT_TRUE(m_console.Contains("answer it with --answer confirm")) << "the log says how";
    EXPECT_FALSE(Launcher().launchRecord.storeOpened);
    ASSERT_TRUE(UntilReports(1));
    // The hot version in the report is still the installed 1.2.0, since no patch was involved.
    EXPECT_EQ(HotUpdateReports().front(), (std::pair<std::string, std::string>{"1.2.0", "2"}));
}

TEST_F(LaunchOutcomeThreaded, FailuresNameTheirReasonAndKeepTheInstalledVersion) {
    struct Case {
        const char* name;
        // Runs inside the loop and not when the table is built, so each case sets the server's
        // reply just before its own launch.
        std::function<void()> arrange;
        std::string outcome;
        // True only where the clock has to move during the download; the version failures end with
        // the clock standing still.
        bool retries = false;
    };
    const std::vector<Case> cases = {
        {"the version server fails",
         [&] { ReplyVersionText(UpdateRecord(Json::array()).dump(), 0, 500); },
         "failed: the version check had no answer"},
        {"the reply holds no record", [&] { ReplyVersionText("[1,2,3]"); },
         "failed: the version reply holds no version record"},
        {"a wrong MD5",
         [&] {
             Json patch = Record(m_p121);
             patch["md5"] = std::string(32, '0');
             ReplyVersion(UpdateRecord({patch}));
         },
         "failed: the patch download failed", true},
    };
    // Must come before the loop: the MD5 case builds its record from m_p121 when it is run.
    ServeTwoPatches();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // `cases` share one launcher. Emptying the record here and stopping the launcher at the
        // end of the pass keeps an earlier outcome out of the next one.
        Launcher().launchRecord = {};
        EXPECT_EQ(RunAndOutcome(c.retries), c.outcome);
        EXPECT_EQ(Versions().HotVersion.StrVersion(), "1.2.0");
        Launcher().StopLauncher();
    }
}

TEST_F(LaunchOutcomeThreaded, APlainHttpPatchAddressIsRefusedBeforeAnyDownload) {
    ServeTwoPatches();
    Json plain = Record(m_p122);
    // Names the CDN's own host and port and changes only the scheme, so the refusal can rest on
    // nothing but the plain http.
    plain["cdnurl"] = "http://127.0.0.1:" + std::to_string(m_cdn.port()) + "/1.2.2.zip";
    ReplyVersion(UpdateRecord({Record(m_p121), plain}));
    const std::string outcome = RunAndOutcome();
    // The outcome carries the refused address in full, so the record alone shows which patch was
    // at fault.
    EXPECT_EQ(outcome, "failed: patch address not https: " + plain["cdnurl"].get<std::string>());
    EXPECT_TRUE(m_console.Contains("patch address from the version record refused (not https)"));
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::ReadyToEnter, T::EnterGame}));
    EXPECT_TRUE(m_cdn.Requests("/1.2.1.zip").empty()) << "not even the https one: the chain is one";
    EXPECT_EQ(Versions().HotVersion.StrVersion(), "1.2.0");
}

TEST_F(LaunchOutcomeThreaded, AResumedDownloadStartsTheBarAtTheBytesAlreadyOnDisk) {
    std::string big;
    // A generator with a fixed start, so the bytes are the same in every run. The unsigned
    // arithmetic wraps at 32 bits, and the top byte is taken: x = 1 gives 0, the next x =
    // 1103527590 gives 65. The loop ends at 262144 bytes.
    for (std::uint32_t x = 1; big.size() < 256 * 1024; x = x * 1103515245u + 12345u) {
        big.push_back(static_cast<char>(x >> 24));  // deflate cannot shrink it
    }
    m_p121 = Serve("1.2.1", {{"art/big.bin", big}}, "art/big.bin|1.2.1\n");
    ReplyVersion(UpdateRecord({Record(m_p121)}));
    // Half the archive from a launch that was killed, with the validator it was fetched under.
    const std::string partial =
        Engine::Framework::PathTools::PatchsDownloadPath() + "1.2.1.zip.download";
    std::filesystem::create_directories(Engine::Framework::PathTools::PatchsDownloadPath());
    // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
    // before the launcher starts.
    std::ofstream(partial, std::ios::binary) << m_p121.content.substr(0, m_p121.content.size() / 2);
    // Holds the server's current ETag for the archive, which marks the partial file as belonging
    // to the file still being served.
    std::ofstream(Engine::Framework::Net::AsyncFileManager::ValidatorPathOf(partial))
        << m_cdn.ETagOf("/1.2.1.zip");
    vesk::test::ServeBehaviour stall;
    // The server holds the answer back before the first body byte, which keeps both progress
    // values still while they are compared.
    stall.stallAfter = 0;
    m_cdn.SetBehaviour("/1.2.1.zip", stall);

    Launcher().StartLauncher();
    ASSERT_TRUE(FramesUntil([&] { return m_cdn.StalledCount() == 1; }));
    ASSERT_FALSE(m_cdn.Requests("/1.2.1.zip").front().range.empty()) << "resumed";
    const auto window = MakeLauncherPatchWindowSource();
    // Just below a half, because the integer division above may have rounded the partial file
    // down.
    EXPECT_GE(window->GetDownloadProgress(), 0.49f) << "the half on disk counts";
    EXPECT_LT(Launcher().GetDownloadProgress(), 0.01f) << "what this attempt fetched: nothing yet";
    // The behaviour is cleared before the stall is released, so any later request for this archive
    // is served normally.
    m_cdn.SetBehaviour("/1.2.1.zip", {});
    m_cdn.ReleaseStalls();
}

TEST_F(LaunchOutcomeThreaded, WithoutNetworkTheLaunchIsOffline) {
    // Forces the reachability the launcher sees; the servers keep running, so the outcome comes
    // from this setting alone.
    rt::Reachability::Force(rt::NetworkReachability::NotReachable);
    EXPECT_EQ(RunAndOutcome(), "offline");
}

}  // namespace
