// The preference store across real launches of vesk-launcher: the hot
// version saved at the first start makes the second launch a normal start,
// and a store file damaged by hand falls back to the last good one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/PreferenceStore.h"
#include "tests/support/TempDir.h"

namespace {

class LauncherPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("shipped/info/gameinfo.txt", R"({"infos":[{"channel":"test"}]})");
        m_dir.Write("shipped/data/checklist.json", R"({"checkList":[]})");
        // The launch ends in the game code, which comes in the shipped archives.
        std::filesystem::copy(std::string(VESK_BINARY_DIR) + "/shipped/art", m_dir.path() / "shipped/art",
                              std::filesystem::copy_options::recursive);
    }
    // Runs the launcher for a few frames; returns its standard output.
    std::string Launch() {
        const std::string out = (m_dir.path() / "out.txt").string();
        const std::string command =
            std::string(VESK_BINARY_DIR) + "/bin/vesk-launcher --window none --frames 5 --reachability none" +
            " --shipped-dir " + m_dir.str() + "/shipped --writable-dir " + Writable() +
            " --app-data-dir " + m_dir.str() + "/appdata > " + out + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << vesk::test::ReadFile(out);
        return vesk::test::ReadFile(out);
    }
    std::string Writable() const { return m_dir.str() + "/writable"; }
    std::filesystem::path StoreFile() const {
        return rt::PreferenceStore::LocationFor(Writable(), "com.lumenfold.tessel.gp");
    }

    vesk::test::TempDir m_dir;
};

TEST_F(LauncherPreferencesTest, TheHotVersionSurvivesARestart) {
    EXPECT_NE(Launch().find("first start"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(StoreFile()));
    EXPECT_EQ(rt::PreferenceStore(StoreFile()).GetString("tessel_game_version"), "1.0.0");
    const std::string second = Launch();
    EXPECT_NE(second.find("normal start"), std::string::npos) << second;
}

TEST_F(LauncherPreferencesTest, AStoreDamagedByHandFallsBackToTheLastGoodFile) {
    Launch();
    {
        // A second good save, so that the previous good file exists beside the current one.
        rt::PreferenceStore store(StoreFile());
        store.SetInt("launches", 1);
        ASSERT_TRUE(store.Save());
    }
    {
        std::fstream file(StoreFile(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(20);
        file.put('#');
    }
    const std::string output = Launch();
    EXPECT_NE(output.find("normal start"), std::string::npos)
        << "the hot version came from the last good file\n"
        << output;
    EXPECT_NE(output.find("is damaged"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(StoreFile().string() + ".damaged"));
    const std::string third = Launch();
    EXPECT_EQ(third.find("is damaged"), std::string::npos) << "reported once";
}

}  // namespace
