// Whole launches of the real vesk-launcher (no network: the shipped game)
// about what the player keeps: records an older build left in files, a
// preferences folder that is read-only or fills up while the game runs, and
// a second launcher started on the same folders. Exit code 0 only when the
// game ran and everything it had to keep was saved.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game/PlayerRecordStore.h"
#include "framework/data/AESHelper.h"
#include "framework/data/FileHelper.h"
#include "framework/platform/CryptoConfig.h"
#include "runtime/Application.h"
#include "runtime/PreferenceStore.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LauncherProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"

namespace {

namespace fs = std::filesystem;
using vesk::test::LaunchRun;
using vesk::test::RunLauncher;
using vesk::test::StopCondition;

// The game's own start line in the launcher output. Two stop conditions below wait for it, and two
// tests check that it is absent to prove that no game ran.
constexpr const char* kStarted = "block puzzle 1.0.0 started";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The launches of one test share the folders under m_tmp, so what one launch saves is what the
// next one finds. With reachability "none" no patches come in, and the shipped game is what runs.
class WholeLaunchSaving : public vesk::test::EngineFixture {
protected:
    // Launches that overlap need different `report` names, or the later one would overwrite the
    // report of the other. The arguments in `more` go after the common ones.
    std::vector<std::string> Args(const std::string& report = "report.json",
                                  const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args = {
            "--shipped-dir",  std::string(VESK_BINARY_DIR) + "/shipped",
            "--writable-dir", Writable(),
            "--app-data-dir", (m_tmp.path() / "appdata").string(),
            "--report",       (m_tmp.path() / report).string(),
            "--reachability", "none",
            "--frames",       "20000"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string Writable() const { return (m_tmp.path() / "writable").string(); }
    // Asks the runtime's own lookup for the store's location, so the tests prepare the same folder
    // that the launcher derives from the writable folder and the application identifier.
    fs::path PrefsFolder() {
        return rt::PreferenceStore::LocationFor(Writable(), engine().application().identifier)
            .parent_path();
    }
    nlohmann::json Report(const std::string& name = "report.json") const {
        return nlohmann::json::parse(vesk::test::ReadFile(m_tmp.path() / name));
    }

    vesk::test::TempDir m_tmp;
};

TEST_F(WholeLaunchSaving, AnOlderBuildsRecordsCarryOverToTheGame) {
    // This process writes the old record file itself, so the key and the record types have to be
    // set up before SaveFile.
    Engine::Framework::AESHelper::Instance().SetKey(Engine::Framework::BuildConfig::kAesPassphrase);
    PlayerRecordStore::Instance();  // registers the record types
    Game::Record::ClassicRecord legacy;
    legacy.maxScore = 500;
    fs::create_directories(Writable());
    ASSERT_TRUE(Engine::Framework::FileHelper::Instance().SaveFile(
        Writable() + "/" + PlayerRecordStore::CLASSIC_RECORD_FILE, legacy));

    // No launch has run on these folders yet, so a best score of 500 can only come from the file
    // written above.
    const LaunchRun first = RunLauncher(Args());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(Contains(first.output, "best score 500")) << first.output;
    // Migrated once: the game's own saves are what the next launch reads.
    const LaunchRun second = RunLauncher(Args());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(Contains(second.output, "best score 500")) << second.output;
    EXPECT_TRUE(Report()["saved"].get<bool>());
}

TEST_F(WholeLaunchSaving, AReadOnlyPreferencesFolderStopsTheLaunchAtStart) {
    fs::create_directories(PrefsFolder());
    std::unique_ptr<vesk::test::TmpfsMount> mount;
    // Root is not held back by permission bits, so as root the folder becomes a mount instead. For
    // other users, dropping the write bit is enough.
    if (::geteuid() == 0) {
        mount = std::make_unique<vesk::test::TmpfsMount>(PrefsFolder(), 1 << 20, true);
        if (!mount->ok()) {
            GTEST_SKIP() << mount->error();
        }
    } else {
        fs::permissions(PrefsFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    const LaunchRun run = RunLauncher(Args());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Contains(run.output,
                         "the preferences folder " + PrefsFolder().string() + " is not writable"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, kStarted)) << "no game that cannot keep its records";
    // A refused launch still leaves a report, which is written outside the preferences folder.
    EXPECT_EQ(Report()["exit"], "error");
    // `mount` is null only when the permissions were changed. They are given back because entries
    // of a folder without the write bit cannot be removed. The checks above are EXPECTs, so a
    // failed one does not skip this.
    if (!mount) {
        fs::permissions(PrefsFolder(), fs::perms::owner_all);
    }
}

TEST_F(WholeLaunchSaving, AFullDiskDuringTheGameIsToldToTheGameTheReportAndTheExitCode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a full disk needs a tmpfs mount (root)";
    }
    // Mounted before the launch, so the launcher starts with a writable folder and passes its
    // check at start. The size, 256 << 10 = 262144, keeps the disk quick to fill.
    vesk::test::TmpfsMount disk(PrefsFolder(), 256 << 10);
    if (!disk.ok()) {
        GTEST_SKIP() << disk.error();
    }
    // The disk fills once the game is on screen; it ends 2 s later.
    bool filled = false;
    // Used only as a hook on the output: it always returns false, so the SIGTERM passed below is
    // not sent and the game ends by itself. The flag keeps the disk from being filled again when
    // the condition is asked once more.
    const StopCondition fillWhenStarted = [&](const std::string& output) {
        if (!filled && Contains(output, kStarted)) {
            disk.Fill();
            filled = true;
        }
        return false;
    };
    const LaunchRun run =
        RunLauncher(Args("report.json", {"--game-arg", "moves=0", "--game-arg", "delay=2"}),
                    fillWhenStarted, SIGTERM);
    ASSERT_TRUE(filled) << run.output;
    // Code 3 sets a game that ran but could not save apart from a launch refused at start, which
    // ends with 2 for the preferences folder and 1 for a second launcher.
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_TRUE(Contains(run.output, "(not saved: the records could not be written)"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "vesk-launcher: not everything was saved")) << run.output;
    const nlohmann::json report = Report();
    EXPECT_EQ(report["saved"], false);
    EXPECT_EQ(report["exit"], "quit") << "the game ran to its end";
}

TEST_F(WholeLaunchSaving, ASecondLauncherOnTheSameFoldersRefusesToRun) {
    LaunchRun second;
    bool startedSecond = false;
    // The second launcher runs to its end inside the first one's condition, so the first still
    // holds the folders all that time. Only then does returning true let the signal go out.
    const StopCondition secondWhenFirstPlays = [&](const std::string& output) {
        if (!startedSecond && Contains(output, kStarted)) {
            startedSecond = true;
            second = RunLauncher(Args("second.json"));
            return true;  // the first one is ended by the signal
        }
        return false;
    };
    // The delay of 3600 seconds keeps the first game from ending by itself while the second
    // launcher is tried.
    const LaunchRun first = RunLauncher(Args("report.json", {"--game-arg", "delay=3600"}),
                                        secondWhenFirstPlays, SIGTERM);
    ASSERT_TRUE(startedSecond) << first.output;
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_TRUE(Contains(second.output, "another vesk-launcher is running on the writable folder"))
        << second.output;
    EXPECT_FALSE(Contains(second.output, kStarted)) << second.output;
    EXPECT_EQ(Report("second.json")["exit"], "error");
    // Being ended by SIGTERM is a normal end: the exit code is 0 and only the report tells it from
    // "quit". It also shows that the refused second launcher did not disturb the first.
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(Report()["exit"], "signal");

    // Once the first has ended the folders are free again.
    const LaunchRun third = RunLauncher(Args());
    EXPECT_EQ(third.exitCode, 0) << third.output;
}

}  // namespace
