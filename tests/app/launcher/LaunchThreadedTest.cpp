// Whole launcher runs on the manual clock against a loopback version server
// and CDN with real archives: the patch chain, archives already on disk,
// failed, damaged and corrupt downloads, failed version and repair requests,
// store review and the store dialog, repair of deleted files, the patches-gone
// reset, a -451 answer that arrives after its state is gone, and errors
// raised inside a state. Every run must end in EnterGame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/launcher/LauncherController.h"
#include "framework/data/StagedInstall.h"
#include "framework/platform/EndpointOverrides.h"
#include "framework/report/ServerNetManager.h"
#include "runtime/PreferenceStore.h"
#include "tests/app/launcher/LauncherFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vesk::test::ReadFile;
using vesk::test::ServedPatch;
using vesk::test::ZipEntrySpec;
using T = LauncherStateType;

// Adds the patch chain and its checks to the shared launcher fixture. The repair tests derive from
// this class and start from a chain installed by it.
class LaunchThreaded : public vesk::test::LauncherFixture {
protected:
    // Two patches above 1.2.5 (served out of order, one twice) and one below.
    void ServeChain() {
        m_p124 = Serve("1.2.4", {{"art/old.txt", "old"}}, "art/old.txt|1.2.4\n");
        m_p126 = Serve("1.2.6", {{"art/a.txt", "a6"}, {"data/t.txt", "t6"}},
                       "art/a.txt|1.2.6\ndata/t.txt|1.2.6\n");
        m_p127 = Serve("1.2.7", {{"art/a.txt", "a7"}, {"art/b.txt", "b7"}},
                       "art/a.txt|1.2.7\ndata/t.txt|1.2.6\nart/b.txt|1.2.7\n");
        // Tests that need another selection call ReplyVersion again after ServeChain; the archives
        // stay on the CDN and only the record changes.
        ReplyVersion(
            UpdateRecord({Record(m_p127), Record(m_p124), Record(m_p126), Record(m_p126)}));
    }
    // Runs frames with `dt` of clock time each until the launch is in the game.
    bool RunToGameStepping(std::chrono::microseconds dt) {
        // Needed wherever a retry back-off or a time-out has to pass, since those wait for the
        // manual clock. The clock moves first, then the launcher is asked whether it is done.
        return FramesUntil(
            [&] {
                Step(dt);
                return Launcher().IsLauncherDone();
            },
            120s);
    }
    static std::string Hot() { return Versions().HotVersion.StrVersion(); }
    // 1.2.6 then 1.2.7 of ServeChain went through every state into place.
    void ExpectBothInstalledInOrder() const {
        // The whole state list is compared, so a detour through UpdateFailed or a second version
        // check would show up even if the files came out right.
        EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::PatchDownload, T::PatchUnzip,
                                              T::RepairCheck, T::ReadyToEnter, T::EnterGame}));
        EXPECT_EQ(Launcher().launchRecord.installed, (std::vector<std::string>{"1.2.6", "1.2.7"}));
        EXPECT_EQ(Hot(), "1.2.7");
        // "a6" here would mean that 1.2.6 was installed after 1.2.7. The other two files each come
        // from one archive only and show that both were unpacked.
        EXPECT_EQ(ReadFile(Root() + "art/a.txt"), "a7");
        EXPECT_EQ(ReadFile(Root() + "art/b.txt"), "b7");
        EXPECT_EQ(ReadFile(Root() + "data/t.txt"), "t6");
    }

    ServedPatch m_p124, m_p126, m_p127;
};

TEST_F(LaunchThreaded, WithoutNetworkTheFirstTickEntersTheGameWithoutWindowOrRequest) {
    rt::Reachability::Force(rt::NetworkReachability::NotReachable);
    Launcher().StartLauncher();
    // A single frame has to be enough: with no network there is nothing to wait for.
    Frame();
    EXPECT_TRUE(Launcher().IsLauncherDone());
    EXPECT_EQ(Launcher().patchWindow, nullptr);
    // The window is not merely closed again, it is never asked for.
    EXPECT_EQ(m_services->windowLoads_count, 0);
    EXPECT_TRUE(VersionPaths().empty());
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::EnterGame}));
}

TEST_F(LaunchThreaded, ThePatchChainAboveTheHotVersionInstallsInAscendingOrder) {
    // Puts the installed version between the served ones: 1.2.4 is behind it, 1.2.6 and 1.2.7 are
    // ahead. Without this line the fixture stands at 1.2.0.
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());

    ExpectBothInstalledInOrder();
    EXPECT_FALSE(Exists("art/old.txt"));  // 1.2.4 is below the hot version
    EXPECT_FALSE(Exists("patchs/1.2.6.zip"));
    EXPECT_FALSE(Exists("patchs/1.2.7.zip"));
    EXPECT_TRUE(m_cdn.Requests("/1.2.4.zip").empty());
    EXPECT_EQ(m_cdn.Requests("/1.2.6.zip").size(), 1u);  // the duplicate record is dropped
    // One reload serves the whole chain, not one for each archive.
    EXPECT_EQ(m_services->reloads, 1);
    // The flag is back to false once the reload is done, so nothing carries over to a later
    // launch.
    EXPECT_FALSE(Launcher().installedAny);

    ASSERT_EQ(VersionPaths(), (std::vector<std::string>{"check_version"}));
    const nlohmann::json buff = VersionRequests()[0]["buff"];
    // The server is told the installed hot version, not the application's.
    EXPECT_EQ(buff["cur_version"], "1.2.5");
    EXPECT_EQ(buff["app_id"], LauncherController::APP_ID);
}

TEST_F(LaunchThreaded, GrayBuildsAskTheGrayReleasePath) {
    Engine::Framework::GlobalTools::bIsGray = true;
    ReplyVersion(UpdateRecord(nlohmann::json::array()));
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(VersionPaths(), (std::vector<std::string>{"check_version_gray"}));
    // A process-wide flag: left on, it would send the version checks of later tests to the gray
    // path.
    Engine::Framework::GlobalTools::bIsGray = false;
}

TEST_F(LaunchThreaded, ArchivesAlreadyOnDiskWithTheirMd5AreNotFetchedAgain) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    // 1.2.6 complete from an earlier launch (MD5 in upper case on the server);
    // 1.2.7 only a partial file of the right name.
    m_p126.md5 = "";
    // std::toupper is defined only for values of unsigned char, hence the cast. The digest in
    // capitals checks that the comparison ignores letter case.
    for (const char c : vesk::test::Md5Hex(m_p126.content)) {
        m_p126.md5 += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The record set by ServeChain still holds the lower-case digest, so the reply has to be built
    // again after the change.
    ReplyVersion(UpdateRecord({Record(m_p126), Record(m_p127)}));
    // No launch has run yet, so the folder for the archives must be made by hand.
    fs::create_directories(Root() + "patchs");
    std::ofstream(Root() + "patchs/1.2.6.zip", std::ios::binary) << m_p126.content;
    std::ofstream(Root() + "patchs/1.2.7.zip", std::ios::binary)
        << m_p127.content.substr(0, m_p127.content.size() / 2);
    Launcher().StartLauncher();
    ASSERT_TRUE(UntilState(T::PatchDownload));
    // The complete archive counts as finished as soon as the download state is entered. The half
    // file of 1.2.7 adds nothing, although it has the right name.
    EXPECT_EQ(Launcher().finishedBytes, static_cast<std::int64_t>(m_p126.content.size()));
    EXPECT_LE(Launcher().GetDownloadProgress(), 1.0f);
    ASSERT_TRUE(RunToGame());
    EXPECT_TRUE(m_cdn.Requests("/1.2.6.zip").empty());
    // One request replaces the half file; its name alone did not make it count as present.
    EXPECT_EQ(m_cdn.Requests("/1.2.7.zip").size(), 1u);
    EXPECT_EQ(Hot(), "1.2.7");
}

TEST_F(LaunchThreaded, EveryArchiveOnDiskGoesToUnpackingAtTheNextTickWithFullProgress) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    ReplyVersion(UpdateRecord({Record(m_p126)}));
    fs::create_directories(Root() + "patchs");
    std::ofstream(Root() + "patchs/1.2.6.zip", std::ios::binary) << m_p126.content;
    Launcher().StartLauncher();
    ASSERT_TRUE(UntilState(T::PatchDownload));
    // There is nothing left to fetch, so the bar is full and not at zero while the state lasts.
    EXPECT_FLOAT_EQ(Launcher().GetDownloadProgress(), 1.0f);
    // The state is left one tick after it was entered, not during its own entry.
    Frame();
    EXPECT_EQ(Launcher().GetLauncherState(), T::PatchUnzip);
    EXPECT_TRUE(m_cdn.Requests("/1.2.6.zip").empty());
}

TEST_F(LaunchThreaded, AnArchiveDamagedOnDiskWhileOthersDownloadFailsTheCheck) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    ReplyVersion(UpdateRecord({Record(m_p126), Record(m_p127)}));
    fs::create_directories(Root() + "patchs");
    std::ofstream(Root() + "patchs/1.2.6.zip", std::ios::binary) << m_p126.content;
    vesk::test::ServeBehaviour stall;
    // Stalling 1.2.7 after ten bytes holds the launcher in the download state. That leaves time to
    // damage 1.2.6 after it was accepted and before the downloads are complete.
    stall.stallAfter = 10;
    m_cdn.SetBehaviour("/1.2.7.zip", stall);
    Launcher().StartLauncher();
    ASSERT_TRUE(FramesUntil([&] { return m_cdn.StalledCount() == 1; }));
    // Appending changes both the size and the digest of an archive that was already found good, so
    // an earlier result alone must not let it through.
    std::ofstream(Root() + "patchs/1.2.6.zip", std::ios::binary | std::ios::app) << "tail";
    m_cdn.ReleaseStalls();  // the response breaks off; the retry completes it
    ASSERT_TRUE(RunToGameStepping(1s));
    // Looks only for the failure state among those passed, not for the exact list.
    EXPECT_TRUE(std::find(States().begin(), States().end(), T::UpdateFailed) != States().end());
    // 1.2.7 arrived whole but is not installed either: it comes after 1.2.6 in the chain.
    EXPECT_TRUE(Launcher().launchRecord.installed.empty());
    EXPECT_EQ(Hot(), "1.2.5");
}

// The first archive's staging, once it lies complete on the worker while a
// later archive still downloads.
bool StagedWhileDownloading(const std::string& version) {
    auto& launcher = LauncherController::Instance();
    // The marker is read from disk at each call, which lets a test poll this until the worker has
    // finished staging.
    const auto marker = Engine::Framework::StagedInstall().ReadMarker();
    // All three conditions matter: a marker exists, it names this version, and the downloads are
    // not over. The marker is tested first because it may be empty.
    return marker && marker->version == version && launcher.GetLauncherState() == T::PatchDownload;
}

TEST_F(LaunchThreaded, TheFirstArchiveUnpacksWhileTheNextDownloadsAndInstallsInOrder) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    ReplyVersion(UpdateRecord({Record(m_p126), Record(m_p127)}));
    vesk::test::ServeBehaviour stall;
    // Keeps the second download open, so the staging of the first must happen while the launcher
    // is still downloading.
    stall.stallAfter = 10;
    m_cdn.SetBehaviour("/1.2.7.zip", stall);
    Launcher().StartLauncher();
    ASSERT_TRUE(FramesUntil([&] { return StagedWhileDownloading("1.2.6"); }));
    // The second archive is still stuck, so the staging cannot have waited for it.
    EXPECT_EQ(m_cdn.StalledCount(), 1);
    EXPECT_EQ(Hot(), "1.2.5");  // staged only: nothing is in place yet
    EXPECT_FALSE(Exists("art/a.txt"));
    // Cleared before the release, so the request that follows gets the whole archive at normal
    // speed.
    m_cdn.SetBehaviour("/1.2.7.zip", {});
    m_cdn.ReleaseStalls();  // the response breaks off; the retry completes it
    ASSERT_TRUE(RunToGameStepping(100ms));

    ExpectBothInstalledInOrder();
    // The marker goes away with the install. One left behind would describe staged files that are
    // already in place.
    EXPECT_FALSE(Engine::Framework::StagedInstall().ReadMarker());
    EXPECT_FALSE(Exists("patchs/1.2.6.zip"));
    EXPECT_FALSE(Exists("patchs/1.2.7.zip"));
}

TEST_F(LaunchThreaded, AFailedLaterDownloadDiscardsTheStagedFirstArchive) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    // Works on a copy, so m_p127 keeps its true digest. The replacement is a well-formed MD5, only
    // of other bytes, so the record itself is acceptable and the failure comes from comparing it
    // with the download.
    ServedPatch wrong = m_p127;
    wrong.md5 = vesk::test::Md5Hex("other bytes");
    ReplyVersion(UpdateRecord({Record(m_p126), Record(wrong)}));
    vesk::test::ServeBehaviour stall;
    stall.stallAfter = 10;
    m_cdn.SetBehaviour("/1.2.7.zip", stall);
    Launcher().StartLauncher();
    // Makes sure 1.2.6 is already staged when the failure comes; otherwise there would be nothing
    // to discard.
    ASSERT_TRUE(FramesUntil([&] { return StagedWhileDownloading("1.2.6"); }));
    m_cdn.SetBehaviour("/1.2.7.zip", {});
    m_cdn.ReleaseStalls();  // the whole file comes next and fails its digest for good
    ASSERT_TRUE(RunToGameStepping(100ms));

    EXPECT_TRUE(std::find(States().begin(), States().end(), T::UpdateFailed) != States().end());
    EXPECT_TRUE(Launcher().launchRecord.installed.empty());
    EXPECT_EQ(Hot(), "1.2.5");
    // Staged files never reached their place, so dropping them leaves the installed version as it
    // was.
    EXPECT_FALSE(Exists("art/a.txt"));
    EXPECT_TRUE(Exists("patchs/1.2.6.zip"));  // kept for the next launch
    const std::string staging = Engine::Framework::StagedInstall().stagingFolder();
    // Waited for over further frames, because the folder may still be there when the game is
    // entered.
    EXPECT_TRUE(FramesUntil([&] { return !fs::exists(staging); }));
}

TEST_F(LaunchThreaded, AWrongMd5FailsTheUpdateAndKeepsTheInstalledVersion) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    m_p126.md5 = std::string(32, '0');
    ReplyVersion(UpdateRecord({Record(m_p126)}));
    Launcher().StartLauncher();
    ASSERT_TRUE(
        UntilState(T::PatchDownload));  // no clock time yet: the version reply is not timed out
    ASSERT_TRUE(RunToGameStepping(1s));
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::PatchDownload, T::UpdateFailed,
                                          T::ReadyToEnter, T::EnterGame}));
    EXPECT_EQ(Hot(), "1.2.5");
    EXPECT_FALSE(Exists("art/a.txt"));
    // No file in place changed, so there is nothing to reload.
    EXPECT_EQ(m_services->reloads, 0);
}

// A failure another attempt would only repeat ends the update at once: no
// back-off passes (the clock stands still), every archive is asked for once
// at most, and the installed version is played.
TEST_F(LaunchThreaded, DefinitiveDownloadFailuresEndTheUpdateWithoutBackOff) {
    struct Case {
        const char* name;
        // Either edits the record or changes how the CDN answers; the loop treats both alike.
        std::function<void(nlohmann::json&)> spoil;  // of 1.2.6's record
    };
    const std::vector<Case> cases = {
        {"wrong md5", [](nlohmann::json& r) { r["md5"] = std::string(32, '0'); }},
        {"not found",
         [this](nlohmann::json&) { m_cdn.SetBehaviour("/1.2.6.zip", {.status = 404}); }},
        {"capacity too small",
         [](nlohmann::json& r) {
             // The capacity is text, so it is converted, lowered by one and converted back: "200"
             // becomes "199". The archive is then one byte longer than announced.
             r["capacity"] = std::to_string(std::stoll(r["capacity"].get<std::string>()) - 1);
         }},
    };
    ServeChain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same installed version, with 1.2.6 and 1.2.7 both still to be
        // fetched.
        Versions().SaveHotVersion("1.2.5");
        nlohmann::json record = Record(m_p126);
        c.spoil(record);
        ReplyVersion(UpdateRecord({record, Record(m_p127)}));
        // The CDN keeps its requests over all cases. Only the difference from these counts belongs
        // to the current one.
        const std::size_t asked6 = m_cdn.Requests("/1.2.6.zip").size();
        const std::size_t asked7 = m_cdn.Requests("/1.2.7.zip").size();
        Launcher().launchRecord = {};
        Launcher().StartLauncher();
        // Uses the plain run, which does not step the clock: a back-off would never end and the
        // wait would fail.
        ASSERT_TRUE(RunToGame());
        EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::PatchDownload, T::UpdateFailed,
                                              T::ReadyToEnter, T::EnterGame}));
        // Exactly one more request: the failure is recognised at the first answer.
        EXPECT_EQ(m_cdn.Requests("/1.2.6.zip").size() - asked6, 1u);
        // Whether 1.2.7 was asked for before 1.2.6 failed depends on timing, so none and one are
        // both right.
        EXPECT_LE(m_cdn.Requests("/1.2.7.zip").size() - asked7, 1u);
        EXPECT_EQ(Hot(), "1.2.5");
        EXPECT_FALSE(Exists("patchs/1.2.6.zip.download"));
        Launcher().StopLauncher();
        m_cdn.SetBehaviour("/1.2.6.zip", {});
        // Archives that did arrive would count as already on disk in the next case and change its
        // requests.
        std::filesystem::remove_all(Root() + "patchs");
    }
}

TEST_F(LaunchThreaded, ACorruptArchiveWithItsOwnMd5FailsToUnpackAndStays) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    // Starts with the signature of a zip entry, but no archive follows. Its own MD5 is put in the
    // record below, so the download passes its check and the error can only appear while
    // unpacking.
    const std::string broken = "PK\x03\x04 this is not a zip archive at all";
    m_cdn.AddFile("/1.2.6.zip", broken);
    ServedPatch bad{"1.2.6", broken, vesk::test::Md5Hex(broken)};
    ReplyVersion(UpdateRecord({Record(bad), Record(m_p127)}));
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::PatchDownload, T::PatchUnzip,
                                          T::UpdateFailed, T::ReadyToEnter, T::EnterGame}));
    EXPECT_EQ(Hot(), "1.2.5");
    // The archive stays on disk although it could not be unpacked.
    EXPECT_TRUE(Exists("patchs/1.2.6.zip"));
    EXPECT_TRUE(Launcher().launchRecord.installed.empty());
    // Nothing in place changed, so nothing is reloaded or reported as installed.
    EXPECT_EQ(m_services->reloads, 0);
    // A failed install leaves no staging folder behind.
    EXPECT_FALSE(Exists("patchstaging"));
}

TEST_F(LaunchThreaded, WhenTheSecondArchiveFailsTheHotVersionIsTheFirsts) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    // Unlike 1.2.6, the second archive cannot be unpacked, though its digest matches the record.
    const std::string broken = "not a zip";
    m_cdn.AddFile("/1.2.7.zip", broken);
    ServedPatch bad{"1.2.7", broken, vesk::test::Md5Hex(broken)};
    ReplyVersion(UpdateRecord({Record(m_p126), Record(bad)}));
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    // Archives are installed one at a time and the hot version follows each one, so a later
    // failure does not take back what is already in place.
    EXPECT_EQ(Hot(), "1.2.6");
    EXPECT_EQ(Launcher().launchRecord.installed, (std::vector<std::string>{"1.2.6"}));
    EXPECT_FALSE(Exists("patchs/1.2.6.zip"));
    // Only archives that were installed are deleted; the failed one stays.
    EXPECT_TRUE(Exists("patchs/1.2.7.zip"));
}

// The capacity is judged before anything is fetched. "0" means there is nothing to fetch or
// unpack, and the run goes on to the repair check. Text with trailing letters, a negative number
// and empty text each fail the update.
TEST_F(LaunchThreaded, CapacitiesDecideBetweenSkippingAndFailing) {
    struct Case {
        const char* capacity;
        std::vector<int> states;
    };
    const std::vector<Case> cases = {
        {"0", {T::VersionCheck, T::PatchDownload, T::RepairCheck, T::ReadyToEnter, T::EnterGame}},
        {"12abc",
         {T::VersionCheck, T::PatchDownload, T::UpdateFailed, T::ReadyToEnter, T::EnterGame}},
        {"-5", {T::VersionCheck, T::PatchDownload, T::UpdateFailed, T::ReadyToEnter, T::EnterGame}},
        {"", {T::VersionCheck, T::PatchDownload, T::UpdateFailed, T::ReadyToEnter, T::EnterGame}},
    };
    ServeChain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        nlohmann::json record = Record(m_p126);
        record["capacity"] = c.capacity;
        ReplyVersion(UpdateRecord({record}));
        Launcher().launchRecord = {};
        Launcher().StartLauncher();
        ASSERT_TRUE(RunToGame());
        EXPECT_EQ(States(), c.states);
        // Holds for every case, the skipped one included: no capacity in the table leads to a
        // request.
        EXPECT_TRUE(m_cdn.Requests("/1.2.6.zip").empty());
        Launcher().StopLauncher();
    }
}

TEST_F(LaunchThreaded, AFailedOrEmptyVersionReplyEntersTheGameWithTheInstalledVersions) {
    struct Case {
        const char* name;
        std::string bBuff;
        std::int64_t code;
        int status;
    };
    // The failures sit at different depths: the HTTP status, the code inside the answer, JSON that
    // is no record, text that is no JSON, and no text at all. None of them counts as a failed
    // update, so the launch goes on without the UpdateFailed state.
    const std::vector<Case> cases = {
        {"HTTP 500", UpdateRecord(nlohmann::json::array()).dump(), 0, 500},
        {"error code", UpdateRecord(nlohmann::json::array()).dump(), 17, 200},
        {"no record in the reply", "[1,2,3]", 0, 200},
        {"garbage record", "{{{", 0, 200},
        {"empty reply", "", 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyVersionText(c.bBuff, c.code, c.status);
        Launcher().launchRecord = {};
        Launcher().StartLauncher();
        ASSERT_TRUE(RunToGame());
        EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::ReadyToEnter, T::EnterGame}));
        Launcher().StopLauncher();
    }
    // Checked once after all cases: none of the replies may have moved the installed version.
    EXPECT_EQ(Hot(), "1.2.0");
}

TEST_F(LaunchThreaded, AGarbageHttpBodyIsAFailedRequest) {
    {
        // The server reads the body on its own thread, hence the lock. The inner block gives it
        // back before the launcher starts, so that the server can answer.
        std::lock_guard lock(m_mutex);
        m_versionBody = "<html>not an envelope</html>";
    }
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::ReadyToEnter, T::EnterGame}));
}

TEST_F(LaunchThreaded, ASilentVersionServerTimesOutIntoTheGame) {
    // Takes the place of the version server for this launch. No answer ever comes from it, so only
    // the request's time-out can end the version check.
    vesk::test::SilentListener silent;
    Engine::Framework::Net::ServerNetManager::Instance().SetRemoteServerVersionAddress(
        silent.base() + "/api/v1/");
    Launcher().StartLauncher();
    // The time-out runs on the manual clock, so the frames must step it.
    ASSERT_TRUE(RunToGameStepping(1s));
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::ReadyToEnter, T::EnterGame}));
}

TEST_F(LaunchThreaded, TheReviewedVersionEntersTheGameUnchanged) {
    ServeChain();
    nlohmann::json record = UpdateRecord({Record(m_p126)});
    // The list contains the running version 1.2.0. That outranks everything else in the record:
    // the minimum of 9 would call for the store and the patch for a download, yet neither happens.
    record["examineversions"] = {"1.1.0", "1.2.0"};
    record["mincsversion"] = "9";
    record["appstoreurl"] = "https://store.example/app";
    ReplyVersion(record);
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::ReadyToEnter, T::EnterGame}));
    EXPECT_TRUE(m_cdn.Requests("/1.2.6.zip").empty());
}

TEST_F(LaunchThreaded, TooOldAnApplicationWaitsInTheStoreDialogUntilDismissed) {
    nlohmann::json record = UpdateRecord(nlohmann::json::array());
    record["mincsversion"] = "3";
    record["appstoreurl"] = "https://store.example/app";
    ReplyVersion(record);
    Launcher().StartLauncher();
    ASSERT_TRUE(UntilState(T::StoreUpdate));
    // With a window on screen there is somebody to answer the dialog, and the launcher waits. The
    // next test shows the same record without a window.
    ASSERT_NE(Launcher().patchWindow, nullptr);
    // Thirty frames of 100 ms are three seconds on the manual clock, enough to show that no short
    // timer passes the dialog.
    for (int i = 0; i < 30; ++i) {
        Frame(100ms);  // only the user ends this wait
    }
    EXPECT_EQ(Launcher().GetLauncherState(), T::StoreUpdate);
    // Confirming opens the store but does not end the state, so the user still finds the dialog
    // after coming back. Only dismissing it leads on to the game.
    Launcher().GetCurrentLauncherState()->ConfirmAction();
    Frame();
    EXPECT_TRUE(Launcher().launchRecord.storeOpened);
    EXPECT_EQ(Launcher().GetLauncherState(), T::StoreUpdate);
    Launcher().GetCurrentLauncherState()->DismissAction();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::StoreUpdate, T::ReadyToEnter, T::EnterGame}));
}

TEST_F(LaunchThreaded, WithoutAWindowTheStoreDialogIsPassedBy) {
    // The template gives no window, so no one could ever dismiss the dialog; waiting for it would
    // keep the player out of the game.
    m_services->windowLoads = false;
    nlohmann::json record = UpdateRecord(nlohmann::json::array());
    record["mincsversion"] = "3";
    record["appstoreurl"] = "https://store.example/app";
    ReplyVersion(record);
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(Launcher().patchWindow, nullptr);
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::StoreUpdate, T::ReadyToEnter, T::EnterGame}));
    EXPECT_TRUE(m_console.Contains("did not load"));
}

// Every test here uses two launches: the first installs the chain, the second finds the damage.
// The checks look at the second one only.
class LaunchRepairThreaded : public LaunchThreaded {
protected:
    // Installs 1.2.6 and 1.2.7, then deletes two files they delivered.
    void InstallAndDelete() {
        InstallAndDamage([] {
            fs::remove(Root() + "art/b.txt");
            fs::remove(Root() + "data/t.txt");
        });
    }
    template <typename Damage>
    void InstallAndDamage(const Damage& damage) {
        ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
        ServeChain();
        Launcher().StartLauncher();
        ASSERT_TRUE(RunToGame());
        // Stops the first launch and clears its record and reload count, so the numbers a test
        // reads later come from the repair launch alone.
        Launcher().StopLauncher();
        Launcher().launchRecord = {};
        m_services->reloads = 0;
        // Runs between the launches, when the files are in place and no launcher is using them.
        damage();
        // Both patches are still offered, but the hot version is already 1.2.7. The next launch
        // therefore goes from the version check straight to the repair check.
        ReplyVersion(UpdateRecord({Record(m_p126), Record(m_p127)}));  // nothing newer
    }
    // A repair archive for 1.2.7 with b.txt (and an extra file that must stay put).
    nlohmann::json RepairRecord(int state, bool withB = true) {
        // The extra file is in the archive but was not found damaged, so a repair must leave it
        // out.
        std::vector<ZipEntrySpec> entries = {{"art/extra.txt", "extra"}};
        if (withB) {
            entries.push_back({"art/b.txt", "b7-repaired"});
        }
        // The "r" gives the repair archive a CDN address of its own, apart from the patch of that
        // version. The contents differ from the patch's too, so a test can tell a repaired file
        // from the original.
        m_repair127 = Serve("r1.2.7", entries);
        nlohmann::json patch = Record(m_repair127);
        // Puts back the real version: the record has to name the version whose files are repaired,
        // not "r1.2.7".
        patch["clientversion"] = "1.2.7";
        m_repair126 = Serve("r1.2.6", {{"data/t.txt", "t6-repaired"}});
        nlohmann::json patch126 = Record(m_repair126);
        patch126["clientversion"] = "1.2.6";
        return {{"state", state}, {"patchlist", {patch126, patch}}};
    }
    ServedPatch m_repair126, m_repair127;
};

TEST_F(LaunchRepairThreaded, DeletedPatchFilesAreRepairedFromTheRepairArchives) {
    InstallAndDelete();
    ReplyRepair(RepairRecord(1).dump());
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::RepairCheck, T::RepairDownload,
                                          T::RepairUnzip, T::ReadyToEnter, T::EnterGame}));
    EXPECT_EQ(ReadFile(Root() + "art/b.txt"), "b7-repaired");
    EXPECT_EQ(ReadFile(Root() + "data/t.txt"), "t6-repaired");
    // This file was not damaged and is in neither repair archive, so it keeps the patch's content.
    EXPECT_EQ(ReadFile(Root() + "art/a.txt"), "a7");
    EXPECT_FALSE(Exists("art/extra.txt"));
    // The working folder of the repair is removed at the end.
    EXPECT_FALSE(Exists("repair"));
    EXPECT_EQ(Launcher().launchRecord.repaired, (std::vector<std::string>{"1.2.6", "1.2.7"}));
    EXPECT_EQ(Hot(), "1.2.7");
    // One request covers both damaged versions.
    EXPECT_EQ(RepairRequests(), 1);
    EXPECT_EQ(m_services->reloads, 1);
}

TEST_F(LaunchRepairThreaded, WhatIsNoPlainFileOfTheListedSizeIsRepaired) {
    const fs::path outside = m_root.path() / "outside-b.txt";
    // The link below leads to the same content as the patch's file. A check that followed it would
    // find nothing wrong, so the link itself has to be noticed.
    std::ofstream(outside) << "b7";  // the right bytes, but not inside the folder
    const struct {
        const char* name;
        std::function<void()> damageB;
    } cases[] = {
        {"a link", [&] { fs::create_symlink(outside, Root() + "art/b.txt"); }},
        {"a folder", [] { fs::create_directories(Root() + "art/b.txt/inner"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before left behind, so InstallAndDamage builds a complete
        // installation again.
        fs::remove_all(Root());
        InstallAndDamage([&] {
            // The plain file must go first, because neither the link nor the folder can be made
            // while its name is taken.
            fs::remove(Root() + "art/b.txt");
            c.damageB();
            // One byte instead of the two of "t6": the file exists and is readable, and only its
            // size gives it away.
            std::ofstream(Root() + "data/t.txt", std::ios::trunc) << "t";  // truncated
        });
        ReplyRepair(RepairRecord(1).dump());
        Launcher().StartLauncher();
        ASSERT_TRUE(RunToGame());
        EXPECT_EQ(Launcher().launchRecord.repaired, (std::vector<std::string>{"1.2.6", "1.2.7"}));
        // symlink_status looks at the entry itself and does not follow a link, so a link left in
        // place fails here even though its target is a plain file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Root() + "art/b.txt")));
        EXPECT_EQ(ReadFile(Root() + "art/b.txt"), "b7-repaired");
        EXPECT_EQ(ReadFile(Root() + "data/t.txt"), "t6-repaired");
        // Writing the repair through the link would have changed this file. The link has to be
        // replaced, not written to.
        EXPECT_EQ(ReadFile(outside), "b7");
        Launcher().StopLauncher();
    }
}

TEST_F(LaunchThreaded, AHotVersionThatCannotBeStoredFailsTheInstallAndKeepsTheArchive) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    // A folder where the preference store writes its temporary file.
    const fs::path blocker = rt::PreferenceStore::Default().file().string() + ".tmp";
    // A folder of that name keeps the store from writing its temporary file, so saving the new hot
    // version fails although the archive itself is good.
    fs::create_directory(blocker);
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    // Taken away before the checks, so the store can be written again from here on.
    fs::remove(blocker);
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::PatchDownload, T::PatchUnzip,
                                          T::UpdateFailed, T::ReadyToEnter, T::EnterGame}));
    EXPECT_EQ(Hot(), "1.2.5");
    EXPECT_TRUE(Launcher().launchRecord.installed.empty());
    EXPECT_TRUE(Exists("patchs/1.2.6.zip"));
    // The files are not left in place without their version: when it cannot be saved, the old
    // content and the old hot version stay together.
    EXPECT_FALSE(Exists("art/a.txt"));
    EXPECT_FALSE(Exists("patchstaging"));
    EXPECT_EQ(m_services->reloads, 0);
}

TEST_F(LaunchRepairThreaded, ARepairArchiveLackingAListedFileFailsTheUpdate) {
    InstallAndDelete();
    // The archive for 1.2.7 now holds only the extra file, while art/b.txt is the one that is
    // missing.
    ReplyRepair(RepairRecord(1, false).dump());
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::RepairCheck, T::RepairDownload, T::RepairUnzip,
                                T::UpdateFailed, T::ReadyToEnter, T::EnterGame}));
    EXPECT_FALSE(Exists("art/b.txt"));
    // The working folder goes away after a failed repair as well.
    EXPECT_FALSE(Exists("repair"));
}

TEST_F(LaunchRepairThreaded, RepairRepliesDecideTheNextState) {
    // Installed and damaged once for the whole table. No case delivers a file, so the damage is
    // still there for the next one.
    InstallAndDelete();
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::vector<int> tail;  // the states after RepairCheck
    };
    const std::vector<int> failed = {T::UpdateFailed, T::ReadyToEnter, T::EnterGame};
    // Anything but a usable answer fails the update, and so do the states 2 and 7. State 0 goes on
    // normally. State 1 asks for a repair, but with an empty list there is nothing to fetch, and
    // the run enters the game without passing ReadyToEnter.
    const std::vector<Case> cases = {
        {"HTTP 500", "{}", 500, failed},
        {"garbage", "not json", 200, failed},
        {"not an object", "[1]", 200, failed},
        {"refused", R"({"state":2})", 200, failed},
        {"unknown state", R"({"state":7})", 200, failed},
        {"nothing to do", R"({"state":0})", 200, {T::ReadyToEnter, T::EnterGame}},
        {"empty patch list", R"({"state":1,"patchlist":[]})", 200, {T::EnterGame}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyRepair(c.body, c.status);
        Launcher().launchRecord = {};
        Launcher().StartLauncher();
        ASSERT_TRUE(RunToGame());
        // The first two states are the same in every case; the table holds only what follows them.
        std::vector<int> expected = {T::VersionCheck, T::RepairCheck};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(States(), expected);
        Launcher().StopLauncher();
    }
}

TEST_F(LaunchThreaded, ALongListIsCheckedOnTheWorkerAndFindsWhatIsDamaged) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.7"));
    fs::create_directories(Root() + "art");
    std::ofstream list(Root() + LauncherController::PATCH_FILE_LIST_NAME);
    for (int i = 0; i < 1500; ++i) {
        const std::string name = "art/f" + std::to_string(i) + ".txt";
        std::ofstream(Root() + name) << "abc";
        // The third field is the file's size, here 3 for "abc". It lets a shortened file be found.
        list << name << "|1.2.7|3\n";
    }
    // Writes out what is still buffered; the launcher would otherwise read a list that is cut
    // short.
    list.close();
    // Two bytes where the list says three. Together with the file removed below, that makes two
    // damaged files, both of version 1.2.7, which is what the logged "2 patch files of 1 versions"
    // counts.
    std::ofstream(Root() + "art/f700.txt", std::ios::trunc) << "ab";
    fs::remove(Root() + "art/f1400.txt");
    ReplyVersion(UpdateRecord(nlohmann::json::array()));
    // The server answers that there is nothing to do, so the run ends normally and the test is
    // about finding the damage only.
    ReplyRepair(R"({"state":0})");
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::RepairCheck, T::ReadyToEnter, T::EnterGame}));
    // However many files are damaged, the launcher asks once.
    EXPECT_EQ(RepairRequests(), 1);
    EXPECT_TRUE(m_console.Contains("Launcher: 2 patch files of 1 versions are missing"));
}

TEST_F(LaunchThreaded, FilesThatCameWithTheApplicationOrLieOutsideAreNotRepaired) {
    fs::create_directories(Root());
    // None of the listed files exists, so every line would call for a repair if it were taken at
    // its word. Each is passed over for the reason noted beside it.
    std::ofstream(Root() + LauncherController::PATCH_FILE_LIST_NAME)
        << "art/shipped.txt|1.2.0\n"       // at the application version
        << "../outside.txt|1.2.7\n"        // outside the data folder
        << "patchstaging/files/x|1.2.7\n"  // where installs are staged
        << "/etc/hostname|1.2.7\n"         // absolute
        << "short line\n"
        << "art/bad.txt|1.02.x\n";  // not a version
    ReplyVersion(UpdateRecord(nlohmann::json::array()));
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::RepairCheck, T::ReadyToEnter, T::EnterGame}));
    // The state is passed, but with no line left to repair the server is not asked.
    EXPECT_EQ(RepairRequests(), 0);
}

TEST_F(LaunchThreaded, GoneUnpackedPatchesResetTheHotVersionAndFetchTheChainAgain) {
    // Claims an installation whose files were never there: the data folder has no file list.
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.7"));
    ServeChain();
    ReplyVersion(UpdateRecord({Record(m_p126), Record(m_p127)}));
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    // The first version check finds nothing above 1.2.7. The repair check then misses the file
    // list, sets the hot version back and returns to the version check, which now sees both
    // patches as new. The second repair check finds everything in place.
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::RepairCheck, T::VersionCheck, T::PatchDownload,
                                T::PatchUnzip, T::RepairCheck, T::ReadyToEnter, T::EnterGame}));
    EXPECT_EQ(Hot(), "1.2.7");
    EXPECT_EQ(ReadFile(Root() + "art/b.txt"), "b7");
}

TEST_F(LaunchThreaded, ThePatchesGoneResetRunsOncePerLaunch) {
    // A patch that delivers no file list: after installing it the list is
    // still missing, which would loop for ever. The second pass also fetches
    // the same url again, which only works when the downloader was cleared.
    ServedPatch bare = Serve("1.2.7", {{"art/a.txt", "a7"}});
    ReplyVersion(UpdateRecord({Record(bare)}));
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    // The first missing list sends the run back to the version check. When the list is missing
    // again after the second install, the update fails and the game starts, which is what ends the
    // loop.
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::PatchDownload, T::PatchUnzip, T::RepairCheck,
                                T::VersionCheck, T::PatchDownload, T::PatchUnzip, T::RepairCheck,
                                T::UpdateFailed, T::ReadyToEnter, T::EnterGame}));
    EXPECT_EQ(m_cdn.Requests("/1.2.7.zip").size(), 2u);
    // The patch itself did install, so its version stays even though the run went through
    // UpdateFailed.
    EXPECT_EQ(Hot(), "1.2.7");
}

TEST_F(LaunchThreaded, ASecondAnswerToALoggedOutReplyTouchesNothing) {
    // With this code the request is held for a later login, but the launch does not wait for that:
    // it goes on like any failed version check.
    ReplyVersion(UpdateRecord(nlohmann::json::array()), -451);
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::ReadyToEnter, T::EnterGame}));
    auto& net = Engine::Framework::Net::ServerNetManager::Instance();
    // The held request outlives the launcher state that sent it; the rest of the test is about its
    // late answer.
    ASSERT_EQ(net.HeldCount(), 1u);
    Launcher().StopLauncher();  // the version-check state object is long gone
    ServeChain();
    // The late answer offers a patch that could be installed, so a launcher that still listened
    // would show it in its patch list and at the CDN.
    ReplyVersion(UpdateRecord({Record(m_p126)}));
    // Sends the held request again; the second entry in the recorded paths shows that it reached
    // the server.
    net.ReLoginSuccess();
    ASSERT_TRUE(FramesUntil([&] { return VersionPaths().size() == 2; }));
    // The request was seen, but its answer still has to travel back. These frames give it time to
    // arrive and do harm, if it could.
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    EXPECT_EQ(States(), (std::vector<int>{T::VersionCheck, T::ReadyToEnter, T::EnterGame}));
    EXPECT_TRUE(Launcher().patchList.empty());
    EXPECT_TRUE(m_cdn.Requests("/1.2.6.zip").empty());
}

TEST_F(LaunchThreaded, TheGameServerFromTheRecordMustBeHttpsAndYieldsToTheHostsOwn) {
    auto& net = Engine::Framework::Net::ServerNetManager::Instance();
    struct Case {
        const char* url;
        std::string overrideBase;
        std::string expected;
    };
    // A distinct starting address, so a refused one can be told from one that was taken over.
    const std::string before = "https://before.example/api/v1/";
    // Upper-case HTTPS is accepted and kept as written. Both http and file are refused, and in the
    // last row the host's own setting wins although the record's address is fine.
    const std::vector<Case> cases = {
        {"https://game.example:6002/api/v1/", "", "https://game.example:6002/api/v1/"},
        {"HTTPS://game.example/api/v1/", "", "HTTPS://game.example/api/v1/"},
        {"http://game.example/api/v1/", "", before},
        {"file:///etc/passwd", "", before},
        {"https://game.example/api/v1/", "https://dev.example/api/v1/", before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Set again for each case, because an accepted address would otherwise remain for the next
        // one.
        net.SetRemoteServerGameAddress(before);
        // Empty means the host has set no address of its own.
        Engine::Framework::EndpointOverrides::gameServerBase = c.overrideBase;
        nlohmann::json record = UpdateRecord(nlohmann::json::array());
        record["product"] = {{"name", "s1"}, {"url", c.url}};
        ReplyVersion(record);
        Launcher().StartLauncher();
        ASSERT_TRUE(RunToGame());
        EXPECT_EQ(net.GameServerAddress(), c.expected);
        // The server's name is taken from the record in every case, even when its address is
        // refused.
        EXPECT_EQ(net.ServerName(), "s1");
        Launcher().StopLauncher();
    }
    // A static shared by the whole process, so it is emptied for the tests that follow.
    Engine::Framework::EndpointOverrides::gameServerBase.clear();
}

// Raises from inside the version check's entry (the window's template load).
struct ThrowingWindowServices final : ILauncherServices {
    rt::GameObject* InstantiatePatchWindowTemplate(const std::string&) override {
        throw std::runtime_error("template exploded");
    }
    void ReloadResources() override { throw std::runtime_error("reload exploded"); }
    std::unique_ptr<Engine::Framework::IModule> CreateGameModule() override { return nullptr; }
};

TEST_F(LaunchThreaded, AnErrorRaisedInsideAStateFailsTheUpdateInsteadOfStalling) {
    // Replaces the fixture's services before the launch, so the very first state meets the
    // exception while it is being entered.
    Launcher().SetServices(std::make_unique<ThrowingWindowServices>());
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    // The exception ends as an ordinary failed update: the run still reaches the game, and the log
    // keeps the text of the error.
    EXPECT_EQ(States(),
              (std::vector<int>{T::VersionCheck, T::UpdateFailed, T::ReadyToEnter, T::EnterGame}));
    EXPECT_TRUE(m_console.Contains("template exploded"));
}

TEST_F(LaunchThreaded, UpdateFailedReachesReadyAtTheNextTickAndTheGameAfterTheDelay) {
    Launcher().StartLauncher();
    // Puts the machine into the state directly, without a real failure before it, so the frames
    // below measure nothing but the way out.
    Launcher().stateMachine->ChangeState(
        T::UpdateFailed, Engine::Framework::Event(Engine::Framework::EventType::Reset));
    Frame();
    EXPECT_EQ(Launcher().GetLauncherState(), T::ReadyToEnter);
    // Still waiting after this step of 150 ms; the 100 ms of the next one bring the timer to its
    // end.
    Frame(150ms);
    EXPECT_EQ(Launcher().GetLauncherState(), T::ReadyToEnter);
    Frame(100ms);  // the timer fires in this frame; the change follows at the next tick
    Frame();
    EXPECT_EQ(Launcher().GetLauncherState(), T::EnterGame);
}

TEST_F(LaunchThreaded, TheGameClosesTheWindowAfterTheReloadTookItsInstance) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    ServeChain();
    // The reload takes the window's scene object away while the launcher still holds its own
    // patchWindow for it.
    m_services->reloadDestroysWindow = true;
    Launcher().StartLauncher();
    ASSERT_TRUE(RunToGame());
    Launcher().StopLauncher();
    for (int i = 0; i < 5; ++i) {
        Frame(100ms);  // the destroy completes; the window's refresh must not touch it
    }
    EXPECT_FALSE(m_services->window);
    // The launcher's side of the window remains after its instance is gone, until ClosePatchWindow
    // drops it.
    ASSERT_NE(Launcher().patchWindow, nullptr);
    Launcher().ClosePatchWindow();  // as the game's start-up callback does
    EXPECT_EQ(Launcher().patchWindow, nullptr);
    // One more frame after closing: nothing may still try to refresh the window.
    Frame();
}

}  // namespace
