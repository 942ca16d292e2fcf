/*
 * Checks how game records are found by id and when their table files are read. Each test writes
 * encrypted JSON tables into temporary folders and then asks the shared DataManager for records,
 * which loads what it needs on demand. Split tables pick a file through the id ranges in
 * IdArray.json, while whole tables have one file named after the type's path. Tests rewrite the
 * files or call Release between lookups to tell kept records from freshly read ones.
 */
#include "framework/data/DataManager.h"

#include <gtest/gtest.h>

#include "framework/platform/GlobalTools.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/DataTableFiles.h"

namespace Game::Data {

// A game table stored whole.
class ItemData : public Engine::Framework::Data::DataBase {
public:
    int DataType() const override { return 500; }
    // Gives the name of the table file: the tests write this table as Item.json.
    std::string GetResPath() const override { return "Item"; }
    std::string Name;
    // Members absent from the JSON keep their default values, but a value of the wrong type
    // throws, which the damaged table test relies on.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(ItemData, Id, Name)
};

}  // namespace Game::Data

namespace {

using Engine::Framework::AESHelper;
using Engine::Framework::Data::DataManager;
using Engine::Framework::Data::DataWrap;
using Engine::Framework::Data::LanguageData;
using Engine::Framework::Data::ResourceData;
using Game::Data::ItemData;
using nlohmann::json;
using vesk::test::WriteTable;

class DataManagerTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The flag must be set before Init, which is handed its value; several tests look for log
        // messages in the console.
        Engine::Framework::GlobalTools::bIsOpenDebugLog = true;
        Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        // Tables are encrypted with the key in force when they are written, so it has to be set
        // before any test writes a file.
        AESHelper::Instance().SetKey(vesk::test::kTableKey);
    }
    // The split index must be in place before the manager's first use.
    void WriteIndex(const json& records) { WriteTable(m_writable, "IdArray.json", records); }
    // Fills in only the id and the English text; the tests read no other member.
    static json Language(std::initializer_list<std::pair<int, const char*>> texts) {
        json list = json::array();
        for (const auto& [id, text] : texts) {
            list.push_back({{"Id", id}, {"En", text}});
        }
        return list;
    }
};

TEST_F(DataManagerTest, SplitTableLoadsOnlyTheRangeThatHoldsTheId) {
    // Each index record maps an id range of a table type to one file, and the range ends become
    // part of the file name: 1 to 1000 is read from Language_1_1000.json.
    WriteIndex(json::array({{{"Id", 1}, {"TableType", 113}, {"StartId", 1}, {"EndId", 1000}},
                            {{"Id", 2}, {"TableType", 113}, {"StartId", 1001}, {"EndId", 2000}}}));
    WriteTable(m_writable, "Language_1_1000.json", Language({{5, "five"}, {6, "six"}}));
    WriteTable(m_writable, "Language_1001_2000.json", Language({{1500, "far"}}));
    const auto record = DataManager::Instance().Get<LanguageData>(5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->En, "five");
    // Asking for id 5 loads its whole file, so id 6 is present as well, while the file with id
    // 1500 has not been read.
    EXPECT_EQ(DataWrap<LanguageData>::Instance().DictData().size(), 2u);
    EXPECT_FALSE(DataWrap<LanguageData>::Instance().DictData().Contains(1500));
    // An id from the other range loads the second file when it is first asked for.
    EXPECT_EQ(DataManager::Instance().Get<LanguageData>(1500)->En, "far");
}

TEST_F(DataManagerTest, TheFirstMatchingIndexRecordDecides) {
    // Id 10 lies in both ranges. The record that comes first in the index wins, even though the
    // second range is narrower.
    WriteIndex(json::array({{{"Id", 1}, {"TableType", 117}, {"StartId", 1}, {"EndId", 100}},
                            {{"Id", 2}, {"TableType", 117}, {"StartId", 1}, {"EndId", 50}}}));
    WriteTable(m_writable, "ResourceData_1_100.json",
               json::array({{{"Id", 10}, {"ResPath", "wide"}}}));
    WriteTable(m_writable, "ResourceData_1_50.json",
               json::array({{{"Id", 10}, {"ResPath", "narrow"}}}));
    EXPECT_EQ(DataManager::Instance().Get<ResourceData>(10)->ResPath, "wide");
}

TEST_F(DataManagerTest, IdsOutsideEveryRangeFindNothing) {
    WriteIndex(json::array({{{"Id", 1}, {"TableType", 113}, {"StartId", 1}, {"EndId", 10}}}));
    // 11 is just past the end of the only range, so no file can be chosen and the lookup returns
    // null with a log message.
    EXPECT_EQ(DataManager::Instance().Get<LanguageData>(11), nullptr);
    EXPECT_TRUE(m_console.Contains("file path not exist:"));
    // Clears the earlier message, so the check below sees only what the two invalid ids produce.
    m_console.Clear();
    EXPECT_EQ(DataManager::Instance().Get<LanguageData>(0), nullptr);
    EXPECT_EQ(DataManager::Instance().Get<LanguageData>(-3), nullptr);
    EXPECT_FALSE(m_console.Contains("file path not exist:"));  // no load below id 1
}

TEST_F(DataManagerTest, WholeTableMissesReadTheFileAgainAndTheFirstDuplicateWins) {
    WriteIndex(json::array());
    WriteTable(m_writable, "Item.json",
               json::array({{{"Id", 1}, {"Name", "sword"}}, {{"Id", 1}, {"Name", "duplicate"}}}));
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(1)->Name, "sword");
    // Id 2 is not in the file yet; a miss returns null and must not be remembered as final.
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(2), nullptr);
    WriteTable(m_writable, "Item.json",
               json::array({{{"Id", 1}, {"Name", "renamed"}}, {{"Id", 2}, {"Name", "bow"}}}));
    // Reading the file again adds only ids not yet loaded: id 2 arrives as bow, while id 1 keeps
    // its first record although the file now says renamed.
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(2)->Name,
              "bow");  // the miss read the file again
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(1)->Name,
              "sword");  // loaded ids keep their records
}

TEST_F(DataManagerTest, ReleaseDropsRegisteredTablesAndTheyReload) {
    WriteIndex(json::array());
    WriteTable(m_writable, "Item.json", json::array({{{"Id", 1}, {"Name", "old"}}}));
    // Holds the record across the Release, to show that clearing the table does not destroy
    // records still in use.
    const auto before = DataManager::Instance().Get<ItemData>(1);
    auto* dict = DataManager::Instance().GetDict<ItemData>();
    ASSERT_EQ(dict->size(), 1u);
    // The file changes before the Release, so the last lookup can return the new name only by
    // reading it again.
    WriteTable(m_writable, "Item.json", json::array({{{"Id", 1}, {"Name", "patched"}}}));
    DataManager::Instance().Release();
    EXPECT_TRUE(dict->empty());      // the same dictionary, cleared
    EXPECT_EQ(before->Name, "old");  // records handed out stay valid
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(1)->Name, "patched");
}

TEST_F(DataManagerTest, GetDictGivesThePartialTableWithoutLoading) {
    WriteIndex(json::array());
    WriteTable(m_writable, "Item.json", json::array({{{"Id", 1}, {"Name", "a"}}}));
    ASSERT_NE(DataManager::Instance().Get<ItemData>(1), nullptr);
    WriteTable(m_writable, "Item.json",
               json::array({{{"Id", 1}, {"Name", "a"}}, {{"Id", 2}, {"Name", "b"}}}));
    // The file now has two records, but the dictionary already holds one and is returned as it is.
    EXPECT_EQ(DataManager::Instance().GetDict<ItemData>()->size(), 1u);
    // A split table may be only partly loaded, so no dictionary is handed out: the result is null
    // and a message is logged.
    EXPECT_EQ(DataManager::Instance().GetDict<LanguageData>(), nullptr);
    EXPECT_TRUE(m_console.Contains("data is split not support GetDict"));
}

TEST_F(DataManagerTest, TablesOnlyReachedThroughGetDictSurviveRelease) {
    WriteIndex(json::array());
    WriteTable(m_writable, "Item.json", json::array({{{"Id", 3}, {"Name", "kept"}}}));
    // Nothing is loaded yet, so this call reads the file itself. Only a lookup through Get
    // registers a table for Release, which is why the record is still there afterwards.
    auto* dict = DataManager::Instance().GetDict<ItemData>();
    DataManager::Instance().Release();
    EXPECT_EQ(dict->size(), 1u);
}

TEST_F(DataManagerTest, WritableCopyWinsOverTheShippedOne) {
    WriteIndex(json::array());
    WriteTable(m_shipped, "Item.json",
               json::array({{{"Id", 1}, {"Name", "shipped"}}, {{"Id", 2}, {"Name", "s2"}}}));
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(2)->Name, "s2");
    // The lookup of id 2 also loaded the shipped record 1. Without this Release it would be kept,
    // and the writable file would not be read.
    DataManager::Instance().Release();
    WriteTable(m_writable, "Item.json", json::array({{{"Id", 1}, {"Name", "patched"}}}));
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(1)->Name, "patched");
}

TEST_F(DataManagerTest, DamagedTablesRaiseToTheCaller) {
    WriteIndex(json::array());
    // Writes the table under a different key and then puts the usual key back, so the file cannot
    // be decrypted properly when it is read.
    AESHelper::Instance().SetKey("some other key");
    WriteTable(m_writable, "Item.json", json::array({{{"Id", 1}}}));
    AESHelper::Instance().SetKey(vesk::test::kTableKey);
    EXPECT_ANY_THROW((void)DataManager::Instance().Get<ItemData>(1));
    // This file decrypts correctly but has the wrong shape. The failed load before it must leave
    // nothing behind, or this lookup would not read the new file.
    WriteTable(m_writable, "Item.json", json::object({{"Id", 1}}));  // not an array
    EXPECT_ANY_THROW((void)DataManager::Instance().Get<ItemData>(1));
    WriteTable(m_writable, "Item.json", json::array({{{"Id", "one"}}}));  // wrong member type
    EXPECT_ANY_THROW((void)DataManager::Instance().Get<ItemData>(1));
}

TEST_F(DataManagerTest, MissingTableFileIsLoggedWithItsPath) {
    WriteIndex(json::array());
    EXPECT_EQ(DataManager::Instance().Get<ItemData>(1), nullptr);
    // The message names the shipped path, although a writable copy would have been preferred.
    EXPECT_TRUE(m_console.Contains("file path not exist:" + m_shipped + "/data/Item.json"));
}

}  // namespace
