// LauncherController without servers: the version decisions (review,
// minimum version, patch selection, repair records), progress, run data,
// the state ids, the window's life, clearing installed patches, and the two
// launcher modules' hand-overs.
#include "app/launcher/LauncherController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/host/AppController.h"
#include "app/launcher/LauncherModule.h"
#include "app/launcher/PatchModule.h"
#include "app/launcher/PatchWindow.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/net/AsyncFileManager.h"
#include "runtime/ui/RectTransform.h"
#include "tests/app/launcher/LauncherFixture.h"

namespace {

namespace fs = std::filesystem;
using T = LauncherStateType;

// The fields are filled by position, so their order matters: the third is the clientversion that
// VersionsOf reads back. The last one merely has the length of an MD5 in hex; the tests that use
// these records decide on versions and download nothing from them.
PatchVersionInfo Patch(const std::string& version) {
    return {"10", "https://cdn.example/" + version + ".zip", version, std::string(32, 'a')};
}

// Keeps order and duplicates, so comparing its result with an expected list checks the sorting and
// the removal of duplicates as well as the contents.
std::vector<std::string> VersionsOf(const std::vector<PatchVersionInfo>& patches) {
    std::vector<std::string> out;
    for (const auto& p : patches) {
        out.push_back(p.clientversion);
    }
    return out;
}

// Each test starts from the fixture's app and hot version 1.2.0; a test that needs another hot
// version saves it first.
class LauncherControllerTest : public vesk::test::LauncherFixture {};

TEST_F(LauncherControllerTest, EvaluateVersionDecidesInItsOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> examine;
        // Text, not a number, so malformed input can be tried too. For app 1.2.0 the boundary lies
        // between "2", which is met, and "3", which is not.
        std::string mincs;
        std::string store;
        int expected;
    };
    // App 1.2.0, hot 1.2.5; patches 1.2.6 and 1.2.7 are available in every case.
    const std::vector<Case> cases = {
        {"review wins over everything", {"1.2.0"}, "9", "s", T::ReadyToEnter},
        {"review compares versions, not texts", {"bad", "1.2.1"}, "", "", T::PatchDownload},
        {"review versions are strict", {"01.2.0", "1.2.0.0"}, "", "", T::PatchDownload},
        {"below the minimum with a store", {}, "3", "s", T::StoreUpdate},
        {"minimum without a store is ignored", {}, "3", "", T::PatchDownload},
        {"minimum met", {}, "2", "s", T::PatchDownload},
        {"minimum not a number", {}, "abc", "s", T::PatchDownload},
        {"minimum zero", {}, "0", "s", T::PatchDownload},
        {"minimum negative", {}, "-4", "s", T::PatchDownload},
        {"minimum with a sign", {}, "+3", "s", T::StoreUpdate},
    };
    // Above the app's own 1.2.0 but below both patches, so a case that passes the review and
    // minimum checks must end in PatchDownload.
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionJson record;
        record.examineversions = c.examine;
        record.mincsversion = c.mincs;
        record.appstoreurl = c.store;
        record.patchlist = {Patch("1.2.6"), Patch("1.2.7")};
        // The controller is shared by all cases. Without this reset, the versionInfo of the
        // previous case would satisfy the check at the end of the loop.
        Launcher().ClearRunData();
        EXPECT_EQ(Launcher().EvaluateVersion(record), c.expected);
        // The record is stored whatever the decision, even when review or the store ends the
        // evaluation before any patch is needed.
        ASSERT_TRUE(Launcher().versionInfo);
    }
}

TEST_F(LauncherControllerTest, PatchesAboveTheHotVersionAreKeptAscendingWithoutDuplicates) {
    struct Case {
        std::vector<std::string> served;
        std::vector<std::string> kept;
    };
    // Versions compare number by number. In the third case the second 1.2.6 is dropped and 1.2.10
    // lands after 1.2.9, where a text sort would put it first. A patch equal to the hot version
    // 1.2.5 counts as installed and is left out.
    const std::vector<Case> cases = {
        {{"1.2.4", "1.2.6", "1.2.7"}, {"1.2.6", "1.2.7"}},
        {{"1.2.7", "1.2.6"}, {"1.2.6", "1.2.7"}},
        {{"1.2.6", "1.2.6", "1.3.0", "1.2.10", "1.2.9"}, {"1.2.6", "1.2.9", "1.2.10", "1.3.0"}},
        {{"1.2.5", "1.2.4"}, {}},
        {{}, {}},
    };
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    for (const Case& c : cases) {
        VersionJson record;
        for (const auto& v : c.served) {
            record.patchlist.push_back(Patch(v));
        }
        Launcher().ClearRunData();
        const int next = Launcher().EvaluateVersion(record);
        // With no patch left to install the launch moves on to the repair check instead of
        // entering an empty download.
        EXPECT_EQ(next, c.kept.empty() ? T::RepairCheck : T::PatchDownload);
        EXPECT_EQ(VersionsOf(Launcher().patchList), c.kept);
        // The stored record is narrowed together with the controller's own list, so both must give
        // the same versions in the same order.
        EXPECT_EQ(VersionsOf(Launcher().versionInfo->patchlist), c.kept);
    }
}

TEST_F(LauncherControllerTest, ARefusedVersionIsSkippedUntilANewerOneIsListed) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    // The refusal is kept in the player prefs, not in the run data, so the ClearRunData calls in
    // the loop below leave it in force.
    ASSERT_TRUE(LauncherController::RememberRefusedVersion("1.2.7"));
    const struct {
        std::vector<std::string> served;
        std::vector<std::string> kept;
    } cases[] = {
        // The patches below the refused one are installed again.
        {{"1.2.6", "1.2.7"}, {"1.2.6"}},
        {{"1.2.7"}, {}},
        // A newer version ends the refusal: the whole chain again.
        {{"1.2.6", "1.2.7", "1.2.8"}, {"1.2.6", "1.2.7", "1.2.8"}},
        {{"1.2.6", "1.2.7"}, {"1.2.6", "1.2.7"}},
    };
    // The order of the cases matters because they share the stored refusal. The first two run
    // under it, 1.2.8 in the third lifts it, and the fourth serves the same list as the first but
    // now gets 1.2.7 as well.
    for (const auto& c : cases) {
        VersionJson record;
        for (const auto& v : c.served) {
            record.patchlist.push_back(Patch(v));
        }
        Launcher().ClearRunData();
        (void)Launcher().EvaluateVersion(record);
        EXPECT_EQ(VersionsOf(Launcher().patchList), c.kept);
    }
    EXPECT_FALSE(
        Engine::Framework::PlayerPrefsTool::HasKey(LauncherController::REFUSED_VERSION_KEY));
}

TEST_F(LauncherControllerTest, RepairRecordsTakeTheirWholeListOrEnterTheGame) {
    VersionJson empty;
    // An empty patch list means there is nothing to repair, so the launch goes straight to the
    // game, yet the record itself is still stored.
    EXPECT_EQ(Launcher().EvaluateRepairVersion(empty), T::EnterGame);
    EXPECT_TRUE(Launcher().repairVersionInfo);
    VersionJson record;
    // 1.0.0 lies below the hot version 1.2.0 and would be dropped by EvaluateVersion; a repair has
    // to keep it.
    record.patchlist = {Patch("1.2.7"), Patch("1.0.0")};  // no filtering, record order
    EXPECT_EQ(Launcher().EvaluateRepairVersion(record), T::RepairDownload);
    EXPECT_EQ(VersionsOf(Launcher().repairPatchList), (std::vector<std::string>{"1.2.7", "1.0.0"}));
}

TEST_F(LauncherControllerTest, ProgressStaysWithinZeroAndOne) {
    Launcher().StartLauncher();
    // No sizes are known yet, so this must come out as zero and not as a division by zero.
    EXPECT_EQ(Launcher().GetDownloadProgress(), 0.0f);
    Launcher().totalBytes = 100;
    Launcher().finishedBytes = 40;
    EXPECT_FLOAT_EQ(Launcher().GetDownloadProgress(), 0.4f);
    Launcher().finishedBytes = 250;  // a server that understated the sizes
    EXPECT_FLOAT_EQ(Launcher().GetDownloadProgress(), 1.0f);
    // -5 of 100 would be -0.05 and is raised to 0, just as 250 of 100, or 2.5, was lowered to 1
    // above.
    Launcher().finishedBytes = -5;
    EXPECT_FLOAT_EQ(Launcher().GetDownloadProgress(), 0.0f);
}

TEST_F(LauncherControllerTest, ClearRunDataKeepsTheMachineTheWindowAndTheSubscriber) {
    Launcher().StartLauncher();
    // Going through a whole launch first makes sure that the machine, the downloader and the
    // window exist, so their survival can be checked after the clear.
    ASSERT_TRUE(RunToGame());
    int notified = 0;
    Launcher().onStateChanged = [&](int) { ++notified; };
    Launcher().patchList = {Patch("1.2.7")};
    Launcher().repairFiles = {RepairFileEntry{"a", "1.2.7"}};
    Launcher().repairPatchList = {Patch("1.2.7")};
    Launcher().versionInfo = VersionJson{};
    Launcher().repairVersionInfo = VersionJson{};
    Launcher().installedAny = true;
    Launcher().totalBytes = Launcher().finishedBytes = 9;
    Launcher().unzipIndex = 2;
    Launcher().ClearRunData();
    EXPECT_TRUE(Launcher().patchList.empty() && Launcher().repairFiles.empty() &&
                Launcher().repairPatchList.empty());
    EXPECT_FALSE(Launcher().versionInfo || Launcher().repairVersionInfo || Launcher().installedAny);
    // Before the clear these add up to 9 + 9 + 2 = 20.
    EXPECT_EQ(Launcher().totalBytes + Launcher().finishedBytes + Launcher().unzipIndex, 0);
    EXPECT_TRUE(Launcher().stateMachine && Launcher().downloader && Launcher().patchWindow);
    ASSERT_TRUE(Launcher().onStateChanged);
}

TEST_F(LauncherControllerTest, EveryIdMapsToItsStateAndOthersToTheVersionCheck) {
    // The loops below drive stateMachine directly, so the launcher has to be started first.
    Launcher().StartLauncher();
    const Engine::Framework::Event e(Engine::Framework::EventType::Reset);
    for (int id = 1; id <= 10; ++id) {
        Launcher().stateMachine->ChangeState(id, e);
        EXPECT_EQ(Launcher().GetLauncherState(), id);
        EXPECT_NE(Launcher().GetCurrentLauncherState(), nullptr);
    }
    // 0 and 11 sit just outside the valid range of 1 to 10; the other two are a negative and a far
    // larger id.
    for (int id : {0, 11, -3, 10001}) {
        Launcher().stateMachine->ChangeState(id, e);
        EXPECT_EQ(Launcher().GetLauncherState(), T::VersionCheck);
    }
}

TEST_F(LauncherControllerTest, TheWindowLoadsOnceAndOutlivesTheLauncher) {
    int opened = 0;
    // The launcher is not started yet: opening the window does not depend on it. The second call
    // finds the window loaded and just runs its callback, and a null callback is accepted.
    Launcher().OpenPatchWindow([&] { ++opened; });
    Launcher().OpenPatchWindow([&] { ++opened; });
    Launcher().OpenPatchWindow(nullptr);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(m_services->windowLoads_count, 1);
    ASSERT_NE(Launcher().patchWindow, nullptr);
    rt::GameObject* window = engine().world().Find("ui_patch_window");
    ASSERT_NE(window, nullptr);
    // The fake only creates and names the object, so the layer, parent and rect checked here have
    // to come from OpenPatchWindow.
    EXPECT_EQ(window->layer(), 5);
    rt::GameObject* parent = engine().world().Find(LauncherController::PATCH_WINDOW_PARENT_NAME);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(window->transform().parent(), &parent->transform());
    const auto* rect = window->GetComponent<rt::RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchorMax, rt::Vector2::one());

    Launcher().StartLauncher();
    // Stopping drops the downloader and the state machine but leaves the window; removing that
    // takes a separate ClosePatchWindow, as the fixture's TearDown does.
    Launcher().StopLauncher();
    EXPECT_NE(Launcher().patchWindow, nullptr);
    EXPECT_EQ(Launcher().downloader, nullptr);
    EXPECT_EQ(Launcher().stateMachine, nullptr);
    Launcher().ClosePatchWindow();
    EXPECT_EQ(Launcher().patchWindow, nullptr);
    Launcher().ClosePatchWindow();  // nothing left to close
}

TEST_F(LauncherControllerTest, AWindowThatFailsToLoadStillLetsTheLaunchGoOn) {
    m_services->windowLoads = false;
    bool opened = false;
    Launcher().OpenPatchWindow([&] { opened = true; });
    // The callback has to run even without a window, or a launch waiting for it would never
    // continue. Code after it must therefore cope with a null patchWindow.
    EXPECT_TRUE(opened);
    EXPECT_EQ(Launcher().patchWindow, nullptr);
}

class ClearInstalledPatchesTest : public vesk::test::LauncherFixture {
protected:
    // Takes paths relative to the patch folder. The parent folders are made first because ofstream
    // does not create them, and the temporary stream closes at the end of its statement, so the
    // text is on disk when the call returns.
    void Write(const std::string& relative, const std::string& text = "x") {
        const fs::path path = fs::path(Root()) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
};

TEST_F(ClearInstalledPatchesTest, DeletesThePatchFoldersTheListedFilesAndTheList) {
    Write("art/a.bundle");
    Write("script/zscript/game.lua");
    Write("meta/lib.lua");
    Write("data/t.bytes");                 // listed: a patch put it there
    Write("data/player.dat");              // not listed: the player's own
    Write("cg/intro.txt");                 // listed
    Write("patchs/1.2.7.zip");             // downloads are not installed files
    Write("patchstaging/complete", "{}");  // a staged install goes whatever its marker
    Write("patchstaging/files/art/b.bundle");
    fs::create_directories(m_root.path() / "outside");
    std::ofstream(m_root.path() / "outside" / "victim.txt") << "keep";
    // Each line is a path, a bar and a version. The last three entries must delete nothing: one
    // climbs out of the folder, one is absolute, and "data" names a directory whose removal would
    // take player.dat along.
    Write(LauncherController::PATCH_FILE_LIST_NAME,
          "art/a.bundle|1.2.7\ndata/t.bytes|1.2.6\ncg/intro.txt|1.2.7\n"
          "../outside/victim.txt|1.2.7\n/etc/passwd|1.2.7\ndata|1.2.7\n");
    Launcher().ClearInstalledPatches();
    // art, script and meta go as whole folders, including the script and meta files that the list
    // does not name, while data and cg lose just their listed files.
    for (const char* gone : {"art", "script", "meta", "data/t.bytes", "cg/intro.txt",
                             LauncherController::PATCH_FILE_LIST_NAME, "patchstaging"}) {
        EXPECT_FALSE(Exists(gone)) << gone;
    }
    EXPECT_TRUE(Exists("data/player.dat"));
    EXPECT_TRUE(Exists("patchs/1.2.7.zip"));
    EXPECT_EQ(vesk::test::ReadFile(m_root.path() / "outside" / "victim.txt"), "keep");
}

TEST_F(ClearInstalledPatchesTest, ALinkInsideTheFolderIsNotFollowedOutOfIt) {
    fs::create_directories(m_root.path() / "elsewhere");
    std::ofstream(m_root.path() / "elsewhere" / "v.txt") << "keep";
    // The patch folder must exist before the link is made, since creating a symlink does not
    // create its parent.
    fs::create_directories(Root());
    fs::create_directory_symlink(m_root.path() / "elsewhere", fs::path(Root()) / "link");
    // As text this path is harmless, being relative and without "..". Only resolving the link
    // shows that the file lies elsewhere, so checking the string alone would not protect it.
    Write(LauncherController::PATCH_FILE_LIST_NAME, "link/v.txt|1.2.7\n");
    Launcher().ClearInstalledPatches();
    EXPECT_EQ(vesk::test::ReadFile(m_root.path() / "elsewhere" / "v.txt"), "keep");
}

TEST_F(ClearInstalledPatchesTest, NothingInstalledIsNothingToDo) {
    Launcher().ClearInstalledPatches();
    // Clearing must not create the folders it looks for.
    EXPECT_FALSE(Exists("art"));
}

class LauncherModulesTest : public vesk::test::LauncherFixture {};

TEST_F(LauncherModulesTest, TheLauncherModuleLastsTwoFramesThenThePatchModuleRuns) {
    auto& app = AppController::Instance();
    app.ChangeModule(std::make_unique<LauncherModule>(), nullptr);
    // ChangeModule took ownership, so the test reaches the module through a plain pointer.
    auto* launcher = dynamic_cast<LauncherModule*>(app.CurrentModule());
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(launcher->Inited());
    EXPECT_EQ(launcher->StateMachine()->GetStateType(), 0);
    // The first update moves from state 0 to LauncherBegin and keeps the module; the second one
    // makes the switch.
    launcher->Update(0.016f);
    EXPECT_EQ(launcher->StateMachine()->GetStateType(), LauncherModuleStateType::LauncherBegin);
    EXPECT_EQ(app.CurrentModule(), launcher);
    launcher->Update(0.016f);
    auto* patch = dynamic_cast<PatchModule*>(app.CurrentModule());
    ASSERT_NE(patch, nullptr);
    // The old pointer may still be read here because destruction waits for the end of the frame;
    // stepping a frame before this check would leave it dangling.
    EXPECT_FALSE(launcher->Inited());  // released, destroyed at the end of the frame
    EXPECT_TRUE(patch->Inited());
    EXPECT_EQ(Launcher().GetLauncherState(), T::VersionCheck);  // entered at once
}

TEST_F(LauncherModulesTest, ThePatchModuleHandsOverOnceTheLauncherIsDone) {
    // With the network forced off, a single update is enough to finish the launch without a
    // server. The fixture's SetUp restores a reachable network for the next test.
    rt::Reachability::Force(rt::NetworkReachability::NotReachable);
    auto& app = AppController::Instance();
    app.ChangeModule(std::make_unique<PatchModule>(), nullptr);
    app.CurrentModule()->Update(0.016f);
    EXPECT_TRUE(Launcher().IsLauncherDone());
    // This build's fake services have no game module: the patch module stays and says so.
    EXPECT_NE(dynamic_cast<PatchModule*>(app.CurrentModule()), nullptr);
    EXPECT_TRUE(m_console.Contains("no game module"));
    // Releasing the module also stops the launcher, which the missing state machine shows.
    app.CurrentModule()->Release();
    EXPECT_EQ(Launcher().stateMachine, nullptr);
}

}  // namespace
