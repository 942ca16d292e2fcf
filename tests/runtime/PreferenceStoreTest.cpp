// The preference store's file: round trips, damage detection and fallback,
// and a process killed with SIGKILL at every stage of a save.
#include "runtime/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tests/fixtures/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using rt::PreferenceStore;

// File() is a store path under the test's own root, so a test can open, damage and reopen the file
// without going through the default store.
class PreferenceStoreTest : public vesk::test::EngineFixture {
protected:
    fs::path File() const { return m_root.path() / "writable-prefs" / "app.prefs"; }
    // Replaces a file behind the store's back. Binary mode keeps the bytes as given; the folder
    // has to exist, since the stream does not create it.
    static void Overwrite(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
};

TEST_F(PreferenceStoreTest, LivesBesideTheWritableFolderPerApplication) {
    // The folder is the writable path with "-prefs" added, so it lies beside that folder and not
    // in it.
    EXPECT_EQ(PreferenceStore::LocationFor("/data/writable", "com.a.b"),
              fs::path("/data/writable-prefs/com.a.b.prefs"));
    // The closing slash is dropped before "-prefs" is added, and slashes in the name become "_",
    // so "x/../y" stays one file name and cannot lead to another folder.
    EXPECT_EQ(PreferenceStore::LocationFor("/data/writable/", "x/../y"),
              fs::path("/data/writable-prefs/x_.._y.prefs"));
    PreferenceStore& store = PreferenceStore::Default();
    store.SetInt("k", 1);
    ASSERT_TRUE(store.Save());
    const fs::path file = store.file();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(file.parent_path(), fs::path(m_writable + "-prefs"));
    EXPECT_TRUE(fs::is_empty(m_writable)) << "nothing of the store lies inside the writable folder";
}

TEST_F(PreferenceStoreTest, ValuesOfEveryKindSurviveAReload) {
    // The length 26 is given because the text contains a zero byte, where construction from the
    // bare literal would stop. The line break and "3:" resemble the separators and length prefixes
    // of the file format, and the last three bytes are UTF-8 beyond ASCII.
    const std::string awkward = std::string("line\nbreak: 3:colon \0 zero", 26) + "\xE4\xB8\xAD";
    {
        PreferenceStore store(File());
        EXPECT_EQ(store.loadOutcome(), PreferenceStore::LoadOutcome::NoFile);
        // Written as a subtraction because 2147483648 does not fit an int, so the smallest int has
        // no direct literal.
        store.SetInt("int", -2147483647 - 1);
        store.SetInt("max", 2147483647);
        store.SetFloat("float", 0.1f);
        // The smallest positive float, which turns into zero if the file keeps too little
        // precision.
        store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        store.SetFloat("negzero", -0.0f);
        store.SetString(awkward, awkward);
        store.SetString("", "");
        store.SetString("gone", "x");
        store.DeleteKey("gone");
        ASSERT_TRUE(store.Save());
    }
    // A new store on the same path, so everything read below comes from the file.
    PreferenceStore again(File());
    EXPECT_EQ(again.loadOutcome(), PreferenceStore::LoadOutcome::Loaded);
    EXPECT_EQ(again.GetInt("int"), -2147483647 - 1);
    EXPECT_EQ(again.GetInt("max"), 2147483647);
    EXPECT_EQ(again.GetFloat("float"), 0.1f);
    EXPECT_EQ(again.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    // -0.0f == 0.0f is true, so only the sign bit shows whether the minus was kept.
    EXPECT_TRUE(std::signbit(*again.GetFloat("negzero")));
    EXPECT_EQ(again.GetString(awkward), awkward);
    EXPECT_EQ(again.GetString(""), "");
    EXPECT_FALSE(again.HasKey("gone"));
    // Each value keeps its kind: reading it as another kind finds nothing.
    EXPECT_FALSE(again.GetString("int").has_value());
    EXPECT_FALSE(again.GetInt("float").has_value());
    EXPECT_TRUE(again.HasKey("int"));
}

TEST_F(PreferenceStoreTest, SaveWritesOnlyChangesAndKeepsThePreviousFile) {
    PreferenceStore store(File());
    // Having nothing to write counts as success.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(fs::exists(File())) << "nothing changed, nothing written";
    store.SetInt("v", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("v", 2);
    ASSERT_TRUE(store.Save());
    // The backup has the same format and can be opened as a store. After two saves it holds the
    // first value and the current file the second.
    EXPECT_EQ(PreferenceStore(File().string() + ".bak").GetInt("v"), 1);
    EXPECT_EQ(PreferenceStore(File()).GetInt("v"), 2);
    // The temporary file must be gone after a successful save.
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

TEST_F(PreferenceStoreTest, EveryDamageIsDetected) {
    PreferenceStore::Values values{{"a", 1}, {"b", 2.5f}, {"c", std::string("text")}};
    const std::string good = PreferenceStore::Encode(values);
    // Without this check, a Decode that refused everything would pass the rest of the test.
    ASSERT_EQ(PreferenceStore::Decode(good), values);
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string flipped = good;
        // Changes the lowest bit of a single byte, and the loop does so at each position in turn,
        // header and digest included.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
        EXPECT_FALSE(PreferenceStore::Decode(flipped).has_value()) << "byte " << i;
    }
    // Cuts to nothing, inside the header, in the middle and just before the last byte.
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, good.size() / 2, good.size() - 1}) {
        EXPECT_FALSE(PreferenceStore::Decode(good.substr(0, length)).has_value())
            << "cut at " << length;
    }
    // A single byte too many has to be refused as well.
    EXPECT_FALSE(PreferenceStore::Decode(good + "x").has_value());
}

TEST_F(PreferenceStoreTest, ADamagedFileIsReportedOnceSetAsideAndTheLastGoodOneUsed) {
    {
        PreferenceStore store(File());
        store.SetString("tessel_game_version", "1.2.3");
        ASSERT_TRUE(store.Save());
        store.SetString("tessel_game_version", "1.2.4");
        // The second save moves 1.2.3 into the backup, which the fallback below needs.
        ASSERT_TRUE(store.Save());
    }
    // The lengths 19 and 5 fit the key and the value, so the entry itself is well formed and only
    // the missing digest gives the edit away.
    Overwrite(File(),
              "VESKPREFS 1\ns 19:tessel_game_version 5:9.9.9\n");  // edited by hand, digest gone
    {
        PreferenceStore store(File());
        EXPECT_EQ(store.loadOutcome(), PreferenceStore::LoadOutcome::FromBackup);
        // The fallback is one save old: 1.2.4 was in the overwritten file, and 9.9.9 must not be
        // believed.
        EXPECT_EQ(store.GetString("tessel_game_version"), "1.2.3");
        EXPECT_TRUE(fs::exists(File().string() + ".damaged"));
        EXPECT_EQ(m_console.Count(rt::LogType::Error), 1u);
        EXPECT_TRUE(m_console.Contains("is damaged"));
        // No value was set since loading, yet this save must write, because no good current file
        // is left. Skipping it as unchanged would make the next launch use the backup again.
        ASSERT_TRUE(store.Save()) << "restores a current file";
    }
    // Cleared so that the count below covers only the later load.
    m_console.Clear();
    PreferenceStore later(File());
    EXPECT_EQ(later.loadOutcome(), PreferenceStore::LoadOutcome::Loaded);
    EXPECT_EQ(later.GetString("tessel_game_version"), "1.2.3");
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 0u) << "reported once only";
}

TEST_F(PreferenceStoreTest, NothingGoodLeftGivesAnEmptyStore) {
    // Overwrite does not create folders, so without this neither file would exist and the store
    // would find no damage.
    fs::create_directories(File().parent_path());
    Overwrite(File(), "garbage");
    Overwrite(File().string() + ".bak", "more garbage");
    PreferenceStore store(File());
    EXPECT_EQ(store.loadOutcome(), PreferenceStore::LoadOutcome::DamagedNoBackup);
    EXPECT_FALSE(store.HasKey("anything"));
    // One error for the current file and one for the backup.
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 2u);
}

TEST_F(PreferenceStoreTest, AFailedSaveLeavesThePreviousFileAlone) {
    // A plain file stands where the store needs a folder, which makes the save fail whatever
    // rights the user has.
    const fs::path blocked = m_root.path() / "blocked";
    Overwrite(blocked, "a file where the folder should be");
    PreferenceStore store(blocked / "app.prefs");
    store.SetInt("v", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(m_console.Contains("cannot write"));
    // The value stays in memory although it could not be written.
    EXPECT_EQ(store.GetInt("v"), 1);
}

TEST_F(PreferenceStoreTest, QuitSavesTheDefaultStore) {
    PreferenceStore::Default().SetInt("saved_at_quit", 5);
    const fs::path file = PreferenceStore::Default().file();
    engine().loop().RunFrame();
    // The test never calls Save, so the value can reach the file only through Quit.
    engine().loop().Quit();
    EXPECT_EQ(PreferenceStore(file).GetInt("saved_at_quit"), 5);
}

// A child process saves new values and is killed with SIGKILL at one stage of
// the save; the parent then reads the store like the next launch would.
class PreferenceStoreKill : public PreferenceStoreTest,
                            public ::testing::WithParamInterface<PreferenceStore::SaveStage> {};

// Two saves leave 1.0.1 with 2 in the current file and 1.0.0 with 1 in the backup. The child then
// tries to save 1.0.2 with 3 and is stopped at the stage given as parameter.
TEST_P(PreferenceStoreKill, KilledWhileSavingLeavesACompleteStore) {
    {
        PreferenceStore store(File());
        store.SetString("hot", "1.0.0");
        store.SetInt("n", 1);
        ASSERT_TRUE(store.Save());
        store.SetString("hot", "1.0.1");
        store.SetInt("n", 2);
        ASSERT_TRUE(store.Save());
    }
    const PreferenceStore::SaveStage stage = GetParam();
    // The child writes one byte into ready[1] when it has reached the stage, and the parent waits
    // for it on ready[0].
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so only the child has the hook; the parent's store below is not held
        // up.
        PreferenceStore::SetSaveStageHook([&](PreferenceStore::SaveStage at) {
            if (at == stage) {
                const char byte = 1;
                (void)!write(ready[1], &byte, 1);
                // pause returns after a handled signal, hence the loop. The hook must not return,
                // or the save would go on past the stage under test.
                for (;;) {
                    pause();  // wait for the SIGKILL
                }
            }
        });
        PreferenceStore store(File());
        store.SetString("hot", "1.0.2");
        store.SetInt("n", 3);
        (void)store.Save();
        // Ends the child without destructors or exit handlers, which would otherwise run the
        // fixture's cleanup a second time.
        _exit(0);
    }
    char byte = 0;
    // Blocks until the child stands at the stage, so the kill cannot come too early.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone before the files are read, and reaps it.
    waitpid(child, &status, 0);
    // Shows that the child died from the signal and did not finish its save and exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    close(ready[0]);
    close(ready[1]);

    PreferenceStore after(File());
    const std::optional<std::string> hot = after.GetString("hot");
    const std::optional<std::int32_t> n = after.GetInt("n");
    // Stops the test here if a value is missing, since reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(hot && n) << "the values saved before are readable";
    // Only a save that got as far as the rename counts as made. At the earlier stages the values
    // of the last full save are expected, and both must come from the same save, never a new one
    // beside an old one.
    if (stage == PreferenceStore::SaveStage::Renamed) {
        EXPECT_EQ(*hot, "1.0.2");
        EXPECT_EQ(*n, 3);
    } else {
        EXPECT_EQ(*hot, "1.0.1");
        EXPECT_EQ(*n, 2);
    }
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 0u) << "an interrupted save is not damage";
}

INSTANTIATE_TEST_SUITE_P(EveryStage, PreferenceStoreKill,
                         ::testing::Values(PreferenceStore::SaveStage::TempHalfWritten,
                                           PreferenceStore::SaveStage::TempSynced,
                                           PreferenceStore::SaveStage::CurrentMovedToBackup,
                                           PreferenceStore::SaveStage::Renamed),
                         [](const auto& info) {
                             // Gives each case a readable name; test names must be unique and may
                             // hold only letters, digits and underscores. The default branch falls
                             // back on the index, so a stage added later still gets a name.
                             switch (info.param) {
                                 case PreferenceStore::SaveStage::TempHalfWritten:
                                     // Wrapped in std::string because all returns of the lambda
                                     // must have the same type, and the default branch yields a
                                     // std::string.
                                     return std::string("TempHalfWritten");
                                 case PreferenceStore::SaveStage::TempSynced:
                                     return std::string("TempSynced");
                                 case PreferenceStore::SaveStage::CurrentMovedToBackup:
                                     return std::string("CurrentMovedToBackup");
                                 case PreferenceStore::SaveStage::Renamed:
                                     return std::string("Renamed");
                                 default:
                                     return "Stage" + std::to_string(info.index);
                             }
                         });

}  // namespace
