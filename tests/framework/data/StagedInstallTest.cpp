// StagedInstall: an archive installed all or nothing, and what start-up
// makes of each state an interrupted install can leave behind.
#include "framework/data/StagedInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/data/GameVersion.h"
#include "framework/data/PatchFileList.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/Shell.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

namespace fs = std::filesystem;
using Engine::Framework::GameVersion;
using Engine::Framework::PatchFileList;
using Engine::Framework::StagedInstall;
using vesk::test::MakeZipWithPython;
using vesk::test::ReadFile;
using vesk::test::ZipEntrySpec;
using Recovery = StagedInstall::Recovery;

// Uses the writable folder as the place of installation, with the staging folder and the archives
// inside it. The helpers lay down version 1.0.1, build patch 1.0.2 and compare the files in place
// with either version. Since everything shares one root, emptying it also removes leftovers of an
// earlier install.
class StagedInstallTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_unpack = fs::path(m_writable);
        m_staged = std::make_unique<StagedInstall>(m_writable, m_writable + "/patchstaging");
        PutInstalled101();
    }
    // The files of hot version 1.0.1 in place, and nothing else.
    void PutInstalled101() const {
        for (const auto& entry : fs::directory_iterator(m_unpack)) {
            fs::remove_all(entry.path());
        }
        Put("art/old.txt", "old");
        // The list gives art/a.txt 9 bytes although its text has 10, so a size of 10 after the
        // patch must come from the staged file and not from this line.
        Put(PatchFileList::FILE_NAME, "art/old.txt|1.0.1|3\nart/a.txt|1.0.1|9\n");
        Put("art/a.txt", "a of 1.0.1");
    }
    void Put(const std::string& relative, const std::string& text) const {
        fs::create_directories((m_unpack / relative).parent_path());
        std::ofstream(m_unpack / relative, std::ios::binary) << text;
    }
    // Gives an empty string for a missing path or a folder, so a file that was never installed can
    // be compared like any other.
    std::string Text(const std::string& relative) const {
        std::error_code ec;
        return fs::is_regular_file(m_unpack / relative, ec) ? ReadFile(m_unpack / relative) : "";
    }
    // Patch 1.0.2: a new art/a.txt and data/b.txt, and the cumulative list.
    std::string Archive102(std::vector<ZipEntrySpec> extra = {}) const {
        const fs::path archive = m_unpack / "patchs/1.0.2.zip";
        fs::create_directories(archive.parent_path());
        std::vector<ZipEntrySpec> entries{
            {"art/a.txt", "a of 1.0.2"},
            {"data/b.txt", "b of 1.0.2"},
            {PatchFileList::FILE_NAME, "art/old.txt|1.0.1\nart/a.txt|1.0.2\ndata/b.txt|1.0.2\n"}};
        entries.insert(entries.end(), extra.begin(), extra.end());
        MakeZipWithPython(archive, entries);
        return archive.string();
    }
    bool StagingExists() const { return fs::exists(m_staged->stagingFolder()); }
    // data/b.txt is new in 1.0.2, so empty text means it has not been installed.
    void ExpectOldFiles() const {
        EXPECT_EQ(Text("art/a.txt"), "a of 1.0.1");
        EXPECT_EQ(Text("data/b.txt"), "");
    }
    void ExpectNewFiles() const {
        EXPECT_EQ(Text("art/a.txt"), "a of 1.0.2");
        EXPECT_EQ(Text("data/b.txt"), "b of 1.0.2");
        EXPECT_EQ(Text("art/old.txt"), "old");
    }

    fs::path m_unpack;
    std::unique_ptr<StagedInstall> m_staged;
};

TEST_F(StagedInstallTest, StagingChangesNothingInPlaceAndTheMovesInstallEverything) {
    const std::string archive = Archive102();
    // Stage unpacks and writes the marker but leaves the installed files alone; MoveIntoPlace is
    // the separate second step.
    ASSERT_TRUE(m_staged->Stage(archive, "1.0.2", "").ok());
    ExpectOldFiles();
    const auto marker = m_staged->ReadMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->version, "1.0.2");
    // The archive is recorded relative to the unpack folder, not by its full path.
    EXPECT_EQ(marker->archive, "patchs/1.0.2.zip");
    EXPECT_EQ(marker->files.size(), 3u);

    ASSERT_TRUE(m_staged->MoveIntoPlace().ok());
    ExpectNewFiles();
    EXPECT_FALSE(StagingExists());
    // The archive is deleted once its files are in place.
    EXPECT_FALSE(fs::exists(archive));
    // Sizes: from the staged files, and from the list in place for a file
    // the patch did not bring.
    EXPECT_EQ(Text(PatchFileList::FILE_NAME),
              "art/old.txt|1.0.1|3\nart/a.txt|1.0.2|10\ndata/b.txt|1.0.2|10\n");
}

TEST_F(StagedInstallTest, AnArchiveThatFailsLeavesNothingBehind) {
    // The last entry's stored bytes are damaged: its CRC fails after the
    // others were written.
    const std::string archive = Archive102({{"data/z.txt", "zzzzzzzzzzzzzzzz", false, true}});
    std::vector<std::uint8_t> bytes = vesk::test::ReadBytes(archive);
    // Searching for the raw text works only if the entry is stored uncompressed; the assertion
    // below stops the test if it is not found.
    const std::size_t at = vesk::test::FindBytes(bytes, "zzzzzzzzzzzzzzzz");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'y';
    vesk::test::WriteBytes(archive, bytes);

    EXPECT_FALSE(m_staged->Stage(archive, "1.0.2", "").ok());
    ExpectOldFiles();
    EXPECT_FALSE(StagingExists());
    // A failed stage keeps the archive, whereas a finished install removes it.
    EXPECT_TRUE(fs::exists(archive));
}

TEST_F(StagedInstallTest, AnArchiveReachingIntoTheStagingFolderIsRefused) {
    // The staging folder lies below the folder the files are moved into, so such an entry would
    // land on the install's own working files. The folder's bare name is refused as well as a path
    // below it.
    for (const char* name : {"patchstaging/complete", "patchstaging"}) {
        const std::string archive = Archive102({{name, "{}"}});
        EXPECT_FALSE(m_staged->Stage(archive, "1.0.2", "").ok()) << name;
        ExpectOldFiles();
        EXPECT_FALSE(StagingExists());
    }
}

// The move has to replace whatever stands in the way: the link becomes a real folder and the
// folder at data/b.txt becomes a file. Following the link would write art/a.txt into the outside
// folder, which must stay empty.
TEST_F(StagedInstallTest, DamageAtRestNeverRedirectsAMove) {
    const fs::path outside = m_root.path() / "outside";
    fs::create_directories(outside);
    fs::remove_all(m_unpack / "art");
    fs::create_directory_symlink(outside, m_unpack / "art");  // a folder link
    fs::create_directories(m_unpack / "data/b.txt/deep");     // a folder where a file belongs
    ASSERT_TRUE(m_staged->Stage(Archive102(), "1.0.2", "").ok());
    ASSERT_TRUE(m_staged->MoveIntoPlace().ok());
    // symlink_status does not follow links, so a link to a folder would fail here where plain
    // is_directory on the path would pass.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(m_unpack / "art")));
    EXPECT_EQ(Text("art/a.txt"), "a of 1.0.2");
    EXPECT_EQ(Text("data/b.txt"), "b of 1.0.2");
    EXPECT_TRUE(fs::is_empty(outside));
}

// Recover compares the marker's version, 1.0.2, with the stored one. Against 1.0.1 it stores the
// new version first and then moves the files, so a failed save leaves the old files. Against an
// equal 1.0.2 it finishes the moves even though saving would fail. Against 1.0.3, or without a
// marker, it discards the staged files. The staging folder is gone after each outcome.
TEST_F(StagedInstallTest, StartUpCompletesOrDiscardsWhatAnInterruptedInstallLeft) {
    enum class Left { Nothing, UnpackWithoutMarker, Marked, HalfMoved, OlderThanStored };
    const struct Case {
        const char* name;
        Left left;
        const char* stored;  // the stored hot version at the start
        bool saveWorks;
        Recovery outcome;
        const char* storedAfter;
        bool newFiles;
    } cases[] = {
        {"nothing staged", Left::Nothing, "1.0.1", true, Recovery::Nothing, "1.0.1", false},
        {"killed in the unpack", Left::UnpackWithoutMarker, "1.0.1", true, Recovery::Discarded,
         "1.0.1", false},
        {"killed before the version was stored", Left::Marked, "1.0.1", true,
         Recovery::RolledForward, "1.0.2", true},
        {"the version cannot be stored", Left::Marked, "1.0.1", false, Recovery::Failed, "1.0.1",
         false},
        {"killed during the moves", Left::HalfMoved, "1.0.2", false, Recovery::RolledForward,
         "1.0.2", true},
        {"a marker below the stored version", Left::OlderThanStored, "1.0.3", true,
         Recovery::Discarded, "1.0.3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same 1.0.1 files, without staged files or archives from the
        // case before.
        PutInstalled101();
        if (c.left != Left::Nothing) {
            ASSERT_TRUE(m_staged->Stage(Archive102(), "1.0.2", "").ok());
        }
        const fs::path marker = fs::path(m_staged->stagingFolder()) / StagedInstall::MARKER_NAME;
        if (c.left == Left::UnpackWithoutMarker) {
            fs::remove(marker);
        }
        // One file has already left the staging folder and the others have not. Recovery must
        // accept the gap, since art/a.txt is already in place, and still move the rest.
        if (c.left == Left::HalfMoved) {
            fs::rename(fs::path(m_staged->stagingFolder()) / "files/art/a.txt",
                       m_unpack / "art/a.txt");
        }
        std::string stored = c.stored;
        const auto recovered =
            m_staged->Recover(GameVersion(c.stored), [&](const std::string& version) {
                if (c.saveWorks) {
                    stored = version;
                }
                return c.saveWorks;
            });
        EXPECT_EQ(recovered.outcome, c.outcome) << recovered.message;
        EXPECT_EQ(stored, c.storedAfter);
        if (c.newFiles) {
            ExpectNewFiles();
        } else {
            ExpectOldFiles();
        }
        EXPECT_FALSE(StagingExists());
        // Once settled, a second start finds nothing to do.
        EXPECT_EQ(
            m_staged->Recover(GameVersion(stored), [](const std::string&) { return true; }).outcome,
            Recovery::Nothing);
    }
}

// Text that fails to parse is treated like text that parses but breaks a rule: "x" is no version,
// and "../e" leads out of the folder. Either way ReadMarker returns nothing, so no move can start
// from it.
TEST_F(StagedInstallTest, AMarkerThatIsNotValidCountsAsNone) {
    ASSERT_TRUE(m_staged->Stage(Archive102(), "1.0.2", "").ok());
    const fs::path marker = fs::path(m_staged->stagingFolder()) / StagedInstall::MARKER_NAME;
    for (const char* text : {"", "{\"version\":\"1.0.2\"",
                             "{\"version\":\"x\",\"archive\":\"\","
                             "\"files\":[]}",
                             "{\"version\":\"1.0.2\",\"archive\":\"\",\"files\":[\"../e\"]}"}) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before ReadMarker opens the file.
        std::ofstream(marker, std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(m_staged->ReadMarker()) << text;
    }
}

}  // namespace
