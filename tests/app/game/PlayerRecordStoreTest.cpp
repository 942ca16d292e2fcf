// PlayerRecordStore: legacy record files written outside our code (a Python
// CBOR encoder following docs/formats.md, and openssl for the AES/Base64
// layer) move once into the preference store.
#include "app/game/PlayerRecordStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/data/AESHelper.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/PreferenceStore.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/Shell.h"

namespace {

namespace fs = std::filesystem;
using Engine::Framework::AESHelper;
using Engine::Framework::PlayerPrefsTool;
using Json = nlohmann::ordered_json;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

// Exercises the one-time move of encrypted record files into string preferences. The fixture sets
// the AES key, the helpers turn sample JSON into files through an embedded Python script, and the
// tests then run MigrateLegacyRecords and compare the preferences with the samples. Order matters:
// files have to exist before the first migration, because that run sets a flag which turns later
// runs into no-ops until the preferences are cleared. Running these tests needs python3 and
// openssl on the path.
constexpr const char* kPassphrase = "legacy records passphrase";

// Writes legacy record files: each the CBOR map {"type","assembly","value"}
// (RFC 8949, definite lengths), encrypted by openssl as AES-256-CBC with the
// SHA-256 of the passphrase as key and a zero IV, as one line of Base64.
// Argument: a JSON array of [passphrase, path, type name, value].
constexpr const char* kLegacyWriter = R"(
import hashlib, json, struct, subprocess, sys

def head(major, n):
    if n < 24: return bytes([major << 5 | n])
    for extra, fmt in ((24, ">B"), (25, ">H"), (26, ">I"), (27, ">Q")):
        if n < 1 << (8 * struct.calcsize(fmt)):
            return bytes([major << 5 | extra]) + struct.pack(fmt, n)

def cbor(v):
    if v is None: return b"\xf6"
    if v is True: return b"\xf5"
    if v is False: return b"\xf4"
    if isinstance(v, int): return head(0, v) if v >= 0 else head(1, -1 - v)
    if isinstance(v, str):
        data = v.encode("utf-8")
        return head(3, len(data)) + data
    if isinstance(v, list): return head(4, len(v)) + b"".join(cbor(x) for x in v)
    if isinstance(v, dict):
        return head(5, len(v)) + b"".join(cbor(k) + cbor(x) for k, x in v.items())
    raise TypeError(v)

for passphrase, path, type_name, value in json.loads(sys.argv[1]):
    plain = cbor({"type": type_name, "assembly": "Assembly-CSharp", "value": value})
    key = hashlib.sha256(passphrase.encode("utf-8")).hexdigest()
    text = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-e", "-a", "-A", "-K", key,
                           "-iv", "0" * 32], input=plain, capture_output=True, check=True).stdout
    open(path, "wb").write(text.strip())
)";

class PlayerRecordStoreTest : public vesk::test::EngineFixture {
public:  // the damage table reaches the writer and the records
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        // The script hashes this same passphrase for its key, so files written with the default
        // argument decrypt here and files written with another one do not.
        AESHelper::Instance().SetKey(kPassphrase);
    }
    // Builds one entry in the order the script's loop unpacks it. The path comes from LegacyPath,
    // so the script writes exactly where the store will look.
    static Json File(const char* file, const std::string& type, const Json& value,
                     const std::string& passphrase = kPassphrase) {
        return Json::array({passphrase, PlayerRecordStore::LegacyPath(file), type, value});
    }
    // Script and data both travel as command-line arguments. They contain quotes, spaces and
    // newlines, so each must be shell-quoted to arrive in one piece. A failed ASSERT leaves only
    // this helper; the calling test carries on.
    static void WriteLegacy(const Json& files) {
        const auto run = RunCommand(
            "python3 -c " + ShellQuote(kLegacyWriter) + " " + ShellQuote(files.dump()), true);
        // Because the script runs openssl with check=True, a failing openssl also ends Python with
        // a nonzero code, so this one check covers both programs.
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    // Writes a single file, replacing one already at that path. The damage cases rely on this to
    // overwrite the classic record after all five files are in place.
    void WriteLegacy(const char* file, const std::string& type, const Json& value,
                     const std::string& passphrase = kPassphrase) const {
        // The script loops over an outer list, so even one entry has to be wrapped in an array.
        WriteLegacy(Json::array({File(file, type, value, passphrase)}));
    }
    // Hands over the five entries in one array, so Python starts once instead of five times.
    void WriteAllFive() const {
        WriteLegacy(Json::array({
            File(PlayerRecordStore::SETTING_RECORD_FILE, "Game.Record.SettingRecord", m_setting),
            File(PlayerRecordStore::CLASSIC_RECORD_FILE, "Game.Record.ClassicRecord", m_classic),
            File(PlayerRecordStore::ADVENTURE_RECORD_FILE, "Game.Record.AdventureRecord",
                 m_adventure),
            File(PlayerRecordStore::EVALUATE_RECORD_FILE, "Game.Record.EvaluateRecord", m_evaluate),
            File(PlayerRecordStore::DATA_COLLECTION_FILE, "Game.DataCollectionData", m_collection),
        }));
    }
    // Parses into ordered_json, which keeps the stored member order; comparing two such objects
    // therefore checks their order as well as their values.
    static Json Stored(const char* key) { return Json::parse(PlayerPrefsTool::GetString(key)); }

    // Complete and in the store's own member order, because tests compare the stored text with
    // this value's dump character by character.
    const Json m_setting = Json::parse(
        R"({"bgm":true,"sound":false,"vibrate":true,"displayHelp":false,"tutorialFinish":true,"tutorialStep":7})");
    // Members in another order than ours, some missing: the JSON form is ours.
    const Json m_classic = [] {
        Json tiles = Json::array();
        // Indices divisible by 9 (0, 9, 18 up to 63) get a tile and the rest are null, so 8 of the
        // 64 slots are filled, including the first and the last.
        for (int i = 0; i < 64; ++i) {
            tiles.push_back(i % 9 == 0 ? Json{{"spriteColor", i}} : Json(nullptr));
        }
        // The block array covers three shapes: a block whose dictionary has a negative key and a
        // null entry, a null block, and a block with a null dictionary. Tiles spell spriteColor
        // with a small s and block tiles SpriteColor with a capital; both spellings belong to the
        // format.
        return Json{
            {"score", 1200},
            {"maxScore", 98765},
            {"getRemainingDeathTimestamp", 1767139200123LL},
            {"retry", true},
            {"tileArray", tiles},
            {"blockArray", Json::array({Json{{"BlockId", 4},
                                             {"blockTileDic",
                                              Json{{"0", Json{{"BlockId", 4}, {"SpriteColor", 2}}},
                                                   {"-3", nullptr}}}},
                                        nullptr, Json{{"BlockId", 9}, {"blockTileDic", nullptr}}})},
            {"saveNum", 3}};
    }();
    // targetGemNum is null here while targetGemMaxNum is absent; both must end up null. The cue
    // text checks that CBOR lengths count bytes: four characters of three UTF-8 bytes each give
    // length 12, so the header byte is 0x6c.
    const Json m_adventure = Json::parse(
        R"({"currTargetScore":50,"targetGem":[1,2,3],"targetGemNum":null,"cueValue":"寻找宝石","twoStage":1})");
    const Json m_evaluate = Json::parse(R"({"evaluateStarCount":4,"winStreakCount":11})");
    // Holds filled dictionaries, an empty one and, by omission, missing ones. Empty must stay {}
    // and missing must become null.
    const Json m_collection = Json::parse(
        R"({"CollectionCountDic":{"101":5,"102":0},"FinishCollectionDic":{"101":true},"UpLoadCollectionCountDicRank":{}})");
};

TEST_F(PlayerRecordStoreTest, EveryLegacyFileMovesIntoItsPreferenceOnce) {
    WriteAllFive();
    PlayerRecordStore& store = PlayerRecordStore::Instance();
    store.MigrateLegacyRecords();

    // Compares raw text, so member order and compact formatting count too.
    EXPECT_EQ(PlayerPrefsTool::GetString(PlayerRecordStore::SETTING_RECORD_KEY), m_setting.dump());

    const Json classic = Stored(PlayerRecordStore::CLASSIC_RECORD_KEY);
    std::vector<std::string> names;
    for (const auto& [name, value] : classic.items()) {
        names.push_back(name);
    }
    // Has to stop the test on a short list, since begin() + 5 below would otherwise run past the
    // end.
    ASSERT_GE(names.size(), 5u);
    // The base record's members come first, then the classic ones.
    EXPECT_EQ(
        (std::vector<std::string>(names.begin(), names.begin() + 5)),
        (std::vector<std::string>{"saveNum", "tileArray", "blockArray", "gameReviveNum", "score"}));
    // Four base members plus 22 classic ones: members missing from the file are written as well.
    EXPECT_EQ(names.size(), 4u + 22u);
    EXPECT_EQ(classic.at("saveNum"), 3);
    EXPECT_EQ(classic.at("gameReviveNum"), 2);  // missing in the file: the initial value
    EXPECT_EQ(classic.at("tileArray"), m_classic.at("tileArray"));
    // Dictionary members are compared without regard to their order.
    EXPECT_EQ(nlohmann::json::parse(classic.at("blockArray").dump()),
              nlohmann::json::parse(m_classic.at("blockArray").dump()));
    // This value needs more than 32 bits, so it travels in CBOR's eight-byte integer form and must
    // not be narrowed on the way.
    EXPECT_EQ(classic.at("getRemainingDeathTimestamp").get<std::int64_t>(), 1767139200123LL);
    EXPECT_EQ(classic.at("combo"), 0);

    const Json adventure = Stored(PlayerRecordStore::ADVENTURE_RECORD_KEY);
    EXPECT_EQ(adventure.at("targetGem"), Json::parse("[1,2,3]"));
    EXPECT_TRUE(adventure.at("targetGemNum").is_null());
    EXPECT_TRUE(adventure.at("targetGemMaxNum").is_null());
    EXPECT_EQ(adventure.at("cueValue"), "寻找宝石");
    EXPECT_EQ(adventure.at("tileArray").size(), 64u);

    EXPECT_EQ(
        Stored(PlayerRecordStore::EVALUATE_RECORD_KEY),
        Json::parse(
            R"({"evaluateStarCount":4,"evaluateShowCount":0,"winStreakCount":11,"breakRecordCount":0})"));
    // An ordered comparison, so the members absent from the file must appear as nulls at their own
    // places between the others.
    EXPECT_EQ(
        Stored(PlayerRecordStore::DATA_COLLECTION_KEY),
        Json::parse(R"({"CollectionCountDic":{"101":5,"102":0},"FinishCollectionDic":{"101":true},)"
                    R"("UpLoadCollectionCountDic":null,"UpLoadCollectionCountDicRank":{},)"
                    R"("UpLoadCollectionCountDicAchievement":null})"));

    ASSERT_TRUE(store.LastClassicRecord().has_value());
    EXPECT_EQ(store.LastClassicRecord()->maxScore, 98765);
    // The JSON key "101" becomes the integer key 101 in the record.
    ASSERT_TRUE(store.LastDataCollectionData()->FinishCollectionDic.has_value());
    EXPECT_TRUE(store.LastDataCollectionData()->FinishCollectionDic->at(101));
    EXPECT_TRUE(PlayerPrefsTool::GetBool(PlayerRecordStore::MIGRATION_FLAG_KEY));
    // The legacy files stay.
    EXPECT_TRUE(fs::exists(PlayerRecordStore::LegacyPath(PlayerRecordStore::SETTING_RECORD_FILE)));

    // Saved at once: the next launch reads the flag and the records from disk.
    const auto& app = engine().application();
    // A second store opened on the same location has to load from disk, so values held only in the
    // running engine's memory would not show up here.
    const rt::PreferenceStore onDisk(
        rt::PreferenceStore::LocationFor(app.persistentDataPath, app.identifier));
    // The boolean flag is stored as the integer 1.
    EXPECT_EQ(onDisk.GetInt(PlayerRecordStore::MIGRATION_FLAG_KEY), 1);
    EXPECT_EQ(onDisk.GetString(PlayerRecordStore::SETTING_RECORD_KEY), m_setting.dump());
}

TEST_F(PlayerRecordStoreTest, TheFlagStopsEveryLaterMigration) {
    // Even a run that finds no files sets the flag.
    PlayerRecordStore::Instance().MigrateLegacyRecords();  // nothing to move
    EXPECT_TRUE(PlayerPrefsTool::GetBool(PlayerRecordStore::MIGRATION_FLAG_KEY));
    for (const char* key :
         {PlayerRecordStore::SETTING_RECORD_KEY, PlayerRecordStore::CLASSIC_RECORD_KEY,
          PlayerRecordStore::ADVENTURE_RECORD_KEY, PlayerRecordStore::EVALUATE_RECORD_KEY,
          PlayerRecordStore::DATA_COLLECTION_KEY}) {
        EXPECT_FALSE(PlayerPrefsTool::HasKey(key)) << key;
    }
    // The files now exist, so only the flag can hold the second run back.
    WriteAllFive();
    PlayerRecordStore::Instance().MigrateLegacyRecords();
    EXPECT_FALSE(PlayerPrefsTool::HasKey(PlayerRecordStore::SETTING_RECORD_KEY));
    EXPECT_FALSE(PlayerRecordStore::Instance().LastSettingRecord().has_value());
}

TEST_F(PlayerRecordStoreTest, OnlyTheKindsWithAFileAreWritten) {
    // A classic preference without a classic file; the migration must leave it alone.
    PlayerPrefsTool::SetString(PlayerRecordStore::CLASSIC_RECORD_KEY, R"({"score":5})");
    WriteLegacy(PlayerRecordStore::SETTING_RECORD_FILE, "Game.Record.SettingRecord", m_setting);
    PlayerRecordStore::Instance().MigrateLegacyRecords();
    EXPECT_EQ(Stored(PlayerRecordStore::SETTING_RECORD_KEY), m_setting);
    // Had the record been read and written again, the text would hold all 26 members instead of
    // this one.
    EXPECT_EQ(PlayerPrefsTool::GetString(PlayerRecordStore::CLASSIC_RECORD_KEY), R"({"score":5})");
    EXPECT_FALSE(PlayerPrefsTool::HasKey(PlayerRecordStore::EVALUATE_RECORD_KEY));
}

// One unreadable file is skipped and logged; the others still move and the
// flag is set, so the game starts and the migration does not run again.
TEST_F(PlayerRecordStoreTest, AnUnreadableFileIsSkippedAndTheRestStillMove) {
    // Each damage step runs after the five good files are written and spoils only the classic one.
    const struct {
        const char* name;
        std::function<void(const PlayerRecordStoreTest&)> damage;
    } cases[] = {
        {"not Base64",
         [](const auto&) {
             // The temporary stream closes at the end of this statement, so the text is on disk
             // before the migration reads it.
             std::ofstream(PlayerRecordStore::LegacyPath(PlayerRecordStore::CLASSIC_RECORD_FILE),
                           std::ios::trunc)
                 << "%% not base64 %%";
         }},
        {"cut short",
         [](const auto&) {
             const std::string path =
                 PlayerRecordStore::LegacyPath(PlayerRecordStore::CLASSIC_RECORD_FILE);
             // Eight Base64 characters are two whole groups, so the rest still decodes, but 4 to 6
             // bytes of ciphertext are gone and its length is no longer a multiple of the 16-byte
             // AES block.
             fs::resize_file(path, fs::file_size(path) - 8);
         }},
        {"another key",
         [](const auto& t) {
             t.WriteLegacy(PlayerRecordStore::CLASSIC_RECORD_FILE, "Game.Record.ClassicRecord",
                           t.m_classic, "another passphrase");
         }},
        {"another record type",
         [](const auto& t) {
             // Decrypts and decodes without trouble; only the type name shows that a setting
             // record lies in the classic file.
             t.WriteLegacy(PlayerRecordStore::CLASSIC_RECORD_FILE, "Game.Record.SettingRecord",
                           t.m_setting);
         }},
        {"an unknown type",
         [](const auto& t) {
             // Missing members are allowed, so the empty value is no ground for refusal; the type
             // name has to be.
             t.WriteLegacy(PlayerRecordStore::CLASSIC_RECORD_FILE, "System.Diagnostics.Process",
                           Json::object());
         }},
        {"a member of the wrong type",
         [](const auto& t) {
             // The type name is right, so this fails only when the value is converted to the
             // record.
             t.WriteLegacy(PlayerRecordStore::CLASSIC_RECORD_FILE, "Game.Record.ClassicRecord",
                           Json{{"score", "high"}});
         }},
        {"a dictionary key that is no number",
         [](const auto& t) {
             // One bad key deep inside a block rejects the whole record, not just that entry.
             t.WriteLegacy(PlayerRecordStore::CLASSIC_RECORD_FILE, "Game.Record.ClassicRecord",
                           Json::parse(R"({"blockArray":[{"blockTileDic":{"one":null}}]})"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the migration flag; without this, each case after the first would stop at
        // the flag.
        PlayerPrefsTool::DeleteAll();
        // Otherwise the message of an earlier case would satisfy the log check below.
        m_console.Clear();
        WriteAllFive();
        c.damage(*this);
        PlayerRecordStore::Instance().MigrateLegacyRecords();
        // A skipped record leaves no preference at all, rather than one filled with initial
        // values.
        EXPECT_FALSE(PlayerPrefsTool::HasKey(PlayerRecordStore::CLASSIC_RECORD_KEY));
        EXPECT_EQ(Stored(PlayerRecordStore::SETTING_RECORD_KEY), m_setting);
        EXPECT_TRUE(PlayerPrefsTool::HasKey(PlayerRecordStore::ADVENTURE_RECORD_KEY));
        EXPECT_TRUE(PlayerPrefsTool::HasKey(PlayerRecordStore::DATA_COLLECTION_KEY));
        EXPECT_TRUE(PlayerPrefsTool::GetBool(PlayerRecordStore::MIGRATION_FLAG_KEY));
        EXPECT_TRUE(m_console.Contains(
            "legacy record skipped, it cannot be read: " +
            PlayerRecordStore::LegacyPath(PlayerRecordStore::CLASSIC_RECORD_FILE)));
    }
}

// The names the migration looks for are the ones documented for tools and
// older builds.
TEST_F(PlayerRecordStoreTest, TheFixedNamesAreTheDocumentedOnes) {
    const std::string formats = vesk::test::ReadFile(fs::path(VESK_SOURCE_DIR) / "docs/formats.md");
    for (const char* name :
         {PlayerRecordStore::SETTING_RECORD_FILE, PlayerRecordStore::CLASSIC_RECORD_FILE,
          PlayerRecordStore::ADVENTURE_RECORD_FILE, PlayerRecordStore::EVALUATE_RECORD_FILE,
          PlayerRecordStore::DATA_COLLECTION_FILE, PlayerRecordStore::SETTING_RECORD_KEY,
          PlayerRecordStore::CLASSIC_RECORD_KEY, PlayerRecordStore::ADVENTURE_RECORD_KEY,
          PlayerRecordStore::EVALUATE_RECORD_KEY, PlayerRecordStore::DATA_COLLECTION_KEY,
          PlayerRecordStore::MIGRATION_FLAG_KEY}) {
        // The surrounding backticks make the name match only as a complete code span, not as part
        // of a longer name.
        EXPECT_NE(formats.find(std::string("`") + name + "`"), std::string::npos) << name;
    }
}

}  // namespace
