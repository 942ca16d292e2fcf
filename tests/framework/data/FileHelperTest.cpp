/*
 * Checks saving a record to disk and reading it back, with and without an encryption key, and how
 * failures are reported. A save serialises the record, encrypts the bytes with the key currently
 * set in AESHelper and writes the file; reading runs the same steps backwards. The key is shared
 * state, so a test sets it before saving and changes it to provoke a failed read.
 */
#include "framework/data/FileHelper.h"
#include "framework/platform/GlobalTools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/util/LogUtils.h"
#include "tests/fixtures/EngineFixture.h"

// Stand-ins for the game's records, in their own namespace: the real ones
// (app/game/PlayerRecords.h) must never meet these in one program.
namespace serialize_fixture::Record {

struct EvaluateRecord {
    int evaluateStarCount = -1;
    int evaluateShowCount = 0;
    int winStreakCount = 0;
    int breakRecordCount = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(EvaluateRecord, evaluateStarCount,
                                                evaluateShowCount, winStreakCount, breakRecordCount)
    bool operator==(const EvaluateRecord&) const = default;
};

}  // namespace serialize_fixture::Record

namespace {

using Engine::Framework::AESHelper;
using Engine::Framework::BinarySerializer;
using Engine::Framework::FileHelper;
using serialize_fixture::Record::EvaluateRecord;

class FileHelperTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The type is registered under its name before any test serialises or reads it.
        BinarySerializer::Register<EvaluateRecord>("Game.Record.EvaluateRecord");
        m_path = (m_root.path() / "records" / "evaluate.dat").string();
    }
    std::string m_path;
    // Four different values, none of them a default, so a lost or swapped member shows up after
    // reading.
    const EvaluateRecord m_record{4, 2, 9, 1};
};

TEST_F(FileHelperTest, EncryptedRecordRoundTrips) {
    AESHelper::Instance().SetKey("user data key");
    ASSERT_TRUE(FileHelper::Instance().SaveFile(m_path, m_record));
    const std::string text = vesk::test::ReadFile(m_path);
    // The file holds Base64 on a single line, and Base64 comes in groups of four characters.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(FileHelper::Instance().ReadFile<EvaluateRecord>(m_path), m_record);
}

TEST_F(FileHelperTest, WithoutAKeyTheSerialisedBytesAreWrittenPlain) {
    ASSERT_TRUE(FileHelper::Instance().SaveFile(m_path, m_record));
    // No key is set here, so encryption passes the bytes through and the file equals the
    // serialiser's output exactly.
    const std::vector<std::uint8_t> expected = BinarySerializer::ToBytes(m_record);
    EXPECT_EQ(vesk::test::ReadFile(m_path), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(FileHelper::Instance().ReadFile<EvaluateRecord>(m_path), m_record);
}

TEST_F(FileHelperTest, ReadErrorsReachTheCaller) {
    AESHelper::Instance().SetKey("right key");
    // Nothing has been saved yet, so this checks that a missing file throws instead of returning a
    // default record.
    EXPECT_THROW((void)FileHelper::Instance().ReadFile<EvaluateRecord>(m_path), FileHelper::Error);
    ASSERT_TRUE(FileHelper::Instance().SaveFile(m_path, m_record));
    AESHelper::Instance().SetKey("wrong key");
    // Accepts any exception type: a wrong key may break the padding or yield bytes that the
    // serialiser cannot read.
    EXPECT_ANY_THROW((void)FileHelper::Instance().ReadFile<EvaluateRecord>(m_path));
    // The damaged text fails while it is being decoded, so the error comes from AESHelper and
    // reaches the caller unchanged.
    m_root.Write("records/damaged.dat", "%%% not base64 %%%");
    EXPECT_THROW((void)FileHelper::Instance().ReadFile<EvaluateRecord>(
                     (m_root.path() / "records/damaged.dat").string()),
                 AESHelper::Error);
}

TEST_F(FileHelperTest, SavingReplacesTheRecordWithoutTouchingTheOldFile) {
    AESHelper::Instance().SetKey("k");
    ASSERT_TRUE(FileHelper::Instance().SaveFile(m_path, m_record));
    const std::string previous = m_path + ".previous";
    // A hard link is a second name for the same data. Writing into the existing file would change
    // what both names show, while putting a new file in its place leaves the old record readable
    // through the link.
    std::filesystem::create_hard_link(m_path, previous);  // shares the old data
    ASSERT_TRUE(FileHelper::Instance().SaveFile(m_path, EvaluateRecord{5, 5, 5, 5}));
    EXPECT_EQ(FileHelper::Instance().ReadFile<EvaluateRecord>(previous), m_record);
    EXPECT_EQ(FileHelper::Instance().ReadFile<EvaluateRecord>(m_path),
              (EvaluateRecord{5, 5, 5, 5}));
}

TEST_F(FileHelperTest, DebugLogNamesThePathAndSize) {
    // Init is handed the flag's value, so the flag has to be set first for the messages to appear.
    Engine::Framework::GlobalTools::bIsOpenDebugLog = true;
    Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    ASSERT_TRUE(FileHelper::Instance().SaveFile(m_path, m_record));
    EXPECT_TRUE(m_console.Contains("Save encrypted user data to file: " + m_path));
    // The logged size is the number of bytes on disk, not the size of the record in memory.
    EXPECT_TRUE(m_console.Contains("Save complete size: " +
                                   std::to_string(std::filesystem::file_size(m_path))));
}

TEST_F(FileHelperTest, ClearAndPlainReads) {
    m_root.Write("plain.txt", "plain text");
    // Returns the file's text as it stands, without turning it into a record.
    EXPECT_EQ(FileHelper::Instance().ReadFileNormal((m_root.path() / "plain.txt").string()),
              "plain text");
    // Clearing deletes the file; it does not leave an empty one behind.
    EXPECT_TRUE(FileHelper::Instance().ClearFile((m_root.path() / "plain.txt").string()));
    EXPECT_FALSE(std::filesystem::exists(m_root.path() / "plain.txt"));
}

}  // namespace
