// The JSON form of the player records: initial values, nulls for empty
// references, dictionaries keyed by decimal text, and what reading refuses.
#include "app/game/PlayerRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/data/PlayerPrefsTool.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using namespace Game::Record;
using Json = nlohmann::ordered_json;

// Checks the conversion of record types to and from JSON, mostly on plain values without an
// engine. Assigning a record to Json writes it and get reads it back; ordered_json keeps member
// order, so dumps can be compared as exact text. Only the last test needs the engine fixture,
// because it goes through the preference helpers.
TEST(PlayerRecordsTest, NewRecordsWriteTheirInitialValues) {
    const Json classic = ClassicRecord{};
    EXPECT_EQ(classic.at("tileArray"), Json(std::vector<Json>(64, nullptr)));
    EXPECT_EQ(classic.at("blockArray"), Json(std::vector<Json>(3, nullptr)));
    EXPECT_EQ(classic.at("gameReviveNum"), 2);
    EXPECT_EQ(classic.at("getBlockDifficultyState"), false);
    EXPECT_EQ(
        Json(EvaluateRecord{}).dump(),
        R"({"evaluateStarCount":-1,"evaluateShowCount":0,"winStreakCount":0,"breakRecordCount":0})");
    const Json adventure = AdventureRecord{};
    // Four base members plus eleven adventure ones.
    EXPECT_EQ(adventure.size(), 4u + 11u);  // the two private fields stay out
    EXPECT_TRUE(adventure.at("cueValue").is_null());
    EXPECT_TRUE(adventure.at("targetGem").is_null());
    EXPECT_EQ(
        Json(Game::DataCollectionData{}).dump(),
        R"({"CollectionCountDic":null,"FinishCollectionDic":null,"UpLoadCollectionCountDic":null,)"
        R"("UpLoadCollectionCountDicRank":null,"UpLoadCollectionCountDicAchievement":null})");
}

TEST(PlayerRecordsTest, RecordsRoundTripThroughTheirJsonForm) {
    ClassicRecord classic;
    classic.score = 10;
    // Too large for 32 bits, so a narrowed field would show up in the dump below.
    classic.getRemainingDifficultyTimestamp = 9'000'000'000'000LL;
    (*classic.tileArray)[63] = TileRecord{5};
    BlockRecord block;
    block.BlockId = 7;
    // The dictionary starts out empty as an optional and must be given a value before it is
    // indexed; the tile and block arrays already hold theirs.
    block.blockTileDic.emplace();
    (*block.blockTileDic)[-2] = BlockTileRecord{7, 3};
    (*block.blockTileDic)[10] = std::nullopt;
    (*classic.blockArray)[1] = block;
    const Json form = classic;
    // Negative keys become text with their sign, and an empty entry stays as a null instead of
    // being dropped.
    EXPECT_EQ(form.at("blockArray").at(1).at("blockTileDic").dump(),
              R"({"-2":{"BlockId":7,"SpriteColor":3},"10":null})");
    EXPECT_EQ(form.at("getRemainingDifficultyTimestamp").dump(), "9000000000000");
    EXPECT_EQ(form.get<ClassicRecord>(), classic);
    // The plain (unordered) JSON of the preference helpers reads the same.
    EXPECT_EQ(nlohmann::json::parse(form.dump()).get<ClassicRecord>(), classic);
}

TEST(PlayerRecordsTest, ReadingRefusesWhatDoesNotFit) {
    for (const char* text : {
             R"({"score":"ten"})",
             R"({"tileArray":{"0":null}})",
             R"({"blockArray":[{"blockTileDic":{"x1":null}}]})",
             R"({"blockArray":[{"blockTileDic":{"99999999999":null}}]})",
             R"({"blockArray":[{"blockTileDic":[1]}]})",
             R"([1,2])",
         }) {
        // Each text is valid JSON, so the exception comes from the conversion and not from the
        // parser. The key 99999999999, for instance, is a proper decimal number but exceeds the
        // 32-bit limit of 2147483647.
        EXPECT_ANY_THROW((void)Json::parse(text).get<ClassicRecord>()) << text;
    }
    // Missing members keep their initial values.
    const ClassicRecord partial = Json::parse(R"({"score":3})").get<ClassicRecord>();
    EXPECT_EQ(partial.score, 3);
    EXPECT_EQ(partial.gameReviveNum, 2);
    // An absent array keeps its 64 slots, whereas one of the wrong shape is refused above.
    EXPECT_EQ(partial.tileArray->size(), 64u);
}

// A separate suite name is needed because GoogleTest does not allow TEST and TEST_F to share one.
class PlayerRecordsPrefsTest : public vesk::test::EngineFixture {};

TEST_F(PlayerRecordsPrefsTest, TheGameCodeReadsARecordBackFromItsPreference) {
    SettingRecord setting;
    setting.vibrate = true;
    setting.tutorialStep = 4;
    Engine::Framework::PlayerPrefsTool::SetObject("k", setting);
    EXPECT_EQ(Engine::Framework::PlayerPrefsTool::GetObject<SettingRecord>("k"), setting);
}

}  // namespace
