// PlayerPrefsTool's encodings over the engine's preference store.
#include "framework/data/PlayerPrefsTool.h"

#include <gtest/gtest.h>

#include "runtime/PreferenceStore.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::PlayerPrefsTool;

// The initializers matter to the tests: they are what GetObject returns for an absent key without
// a fallback, and what fills members missing from stored text.
struct Settings {
    int volume = 5;
    std::string name = "anon";
    bool operator==(const Settings&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Settings, volume, name)

class PlayerPrefsToolTest : public vesk::test::EngineFixture {};

// Writing stores exactly 1 or 0, but reading takes any non-zero integer as true, -1 included. The
// default applies to absent keys alone: a stored 0 stays false even when the default is true.
TEST_F(PlayerPrefsToolTest, BooleansAreTheIntegersOneAndZero) {
    PlayerPrefsTool::SetBool("b", true);
    EXPECT_EQ(PlayerPrefsTool::GetInt("b"), 1);
    PlayerPrefsTool::SetBool("b", false);
    EXPECT_EQ(PlayerPrefsTool::GetInt("b"), 0);
    PlayerPrefsTool::SetInt("seven", 7);
    EXPECT_TRUE(PlayerPrefsTool::GetBool("seven"));
    PlayerPrefsTool::SetInt("minus", -1);
    EXPECT_TRUE(PlayerPrefsTool::GetBool("minus"));
    EXPECT_TRUE(PlayerPrefsTool::GetBool("absent", true));
    PlayerPrefsTool::SetInt("zero", 0);
    EXPECT_FALSE(PlayerPrefsTool::GetBool("zero", true));
}

TEST_F(PlayerPrefsToolTest, AbsentKeysGiveTheDefaults) {
    EXPECT_EQ(PlayerPrefsTool::GetInt("none"), 0);
    EXPECT_EQ(PlayerPrefsTool::GetInt("none", 9), 9);
    EXPECT_EQ(PlayerPrefsTool::GetFloat("none"), 0.0f);
    EXPECT_EQ(PlayerPrefsTool::GetFloat("none", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefsTool::GetString("none"), "");
    EXPECT_EQ(PlayerPrefsTool::GetString("none", "d"), "d");
    EXPECT_FALSE(PlayerPrefsTool::GetBool("none"));
    EXPECT_FALSE(PlayerPrefsTool::HasKey("none"));
    // A value of another kind reads as absent.
    PlayerPrefsTool::SetString("text", "12");
    EXPECT_EQ(PlayerPrefsTool::GetInt("text", -3), -3);
    // The key still exists although GetInt could not read it, so HasKey says nothing about the
    // kind of the value.
    EXPECT_TRUE(PlayerPrefsTool::HasKey("text"));
}

TEST_F(PlayerPrefsToolTest, ObjectsAreCompactJsonText) {
    PlayerPrefsTool::SetObject("s", Settings{8, "ann"});
    // nlohmann::json orders object keys by name, so "name" comes before "volume" despite the order
    // of declaration.
    EXPECT_EQ(PlayerPrefsTool::GetString("s"), R"({"name":"ann","volume":8})");
    EXPECT_EQ(PlayerPrefsTool::GetObject<Settings>("s"), (Settings{8, "ann"}));

    const Settings fallback{1, "fallback"};
    PlayerPrefsTool::SetString("empty", "");
    // An empty string counts as no object and gives the fallback, unlike broken text, which throws
    // further down.
    EXPECT_EQ(PlayerPrefsTool::GetObject<Settings>("empty", fallback), fallback);
    EXPECT_EQ(PlayerPrefsTool::GetObject<Settings>("absent", fallback), fallback);
    EXPECT_EQ(PlayerPrefsTool::GetObject<Settings>("absent"), Settings{});
    // Members missing from the text keep their defaults.
    PlayerPrefsTool::SetString("partial", R"({"volume":2})");
    EXPECT_EQ(PlayerPrefsTool::GetObject<Settings>("partial"), (Settings{2, "anon"}));

    PlayerPrefsTool::SetString("broken", "{not json");
    // Malformed text is not replaced by a default; the parser's exception reaches the caller.
    EXPECT_THROW(PlayerPrefsTool::GetObject<Settings>("broken"), nlohmann::json::exception);
}

TEST_F(PlayerPrefsToolTest, DeleteAndSaveReachTheStoreFile) {
    PlayerPrefsTool::SetInt("keep", 1);
    PlayerPrefsTool::SetFloat("f", 2.25f);
    PlayerPrefsTool::SetInt("drop", 2);
    PlayerPrefsTool::DeleteKey("drop");
    ASSERT_TRUE(PlayerPrefsTool::Save());
    // A second store built on the same file sees what Save put on disk, not what the default store
    // holds in memory.
    rt::PreferenceStore reread(rt::PreferenceStore::Default().file());
    EXPECT_EQ(reread.GetInt("keep"), 1);
    // 2.25 has an exact binary form, so comparing for equality holds if the value survives the
    // file.
    EXPECT_EQ(reread.GetFloat("f"), 2.25f);
    EXPECT_FALSE(reread.HasKey("drop"));

    PlayerPrefsTool::DeleteAll();
    EXPECT_FALSE(PlayerPrefsTool::HasKey("keep"));
    // The removal must be saved as well before a new store can show it on disk.
    ASSERT_TRUE(PlayerPrefsTool::Save());
    EXPECT_FALSE(rt::PreferenceStore(rt::PreferenceStore::Default().file()).HasKey("keep"));
}

}  // namespace
