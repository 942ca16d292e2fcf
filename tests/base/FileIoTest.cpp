/*
 * Exercises file reading, atomic replacement, descriptor ownership and exclusive locks against a
 * real temporary folder. The writer tests share one pattern: open a temporary, write, then either
 * commit or let the writer go out of scope, and afterwards compare both the target's content and
 * the folder's full listing. The listing is what exposes a stray temporary, which a look at the
 * target alone would miss. Reader tests pair each refusal with a status code or a piece of the
 * message. Tests that depend on a destructor use an inner block to fix the moment it runs.
 */
#include "base/FileIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/AtomicFileWriter.h"
#include "base/UniqueFd.h"
#include "tests/support/TempDir.h"

namespace {
namespace fs = std::filesystem;
using vesk::test::ReadFile;
using vesk::test::TempDir;

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to make the lists
    // comparable with ==.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileIo, ReplaceReplacesWithNothingLeftBeside) {
    TempDir dir;
    const fs::path target = dir.path() / "a" / "b" / "prefs.json";
    // This has to come before CreateFolders: it shows that a replace does not make the missing
    // parent itself.
    ASSERT_FALSE(rt::ReplaceFileAtomically(target, std::string_view("x")).ok()) << "no folder";
    ASSERT_TRUE(rt::CreateFolders(target.parent_path()).ok());
    ASSERT_TRUE(rt::CreateFolders(target.parent_path()).ok()) << "an existing folder is fine";
    ASSERT_TRUE(rt::ReplaceFileAtomically(target, std::string_view("first")).ok());
    ASSERT_TRUE(rt::ReplaceFileAtomically(target, std::string_view("second")).ok());
    EXPECT_EQ(ReadFile(target), "second");
    EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"prefs.json"});
    // The expected mode is 0644. Masking with perms::all leaves the set-id and sticky bits out of
    // the comparison.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// Each case makes the replace fail at a different step: the message names the
// target, what was there keeps its content and no temporary file is left.
struct ReplaceFailure {
    const char* name;
    const char* existing;  // a file written first, relative to the folder
    const char* target;    // relative to the folder
};

// Holds no state of its own; it only ties the tests to the ReplaceFailure rows.
class FileIoReplaceFailure : public ::testing::TestWithParam<ReplaceFailure> {};

TEST_P(FileIoReplaceFailure, LeavesEverythingAsItWas) {
    TempDir dir;
    dir.Write(GetParam().existing, "kept");
    // Taken after the existing file is written, so any difference later comes from the failed
    // replace.
    const std::vector<std::string> before = Entries(dir.path());
    const fs::path target = dir.path() / GetParam().target;

    const rt::Status status = rt::ReplaceFileAtomically(target, std::string_view("new"));

    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(GetParam().target), std::string::npos) << status.message();
    EXPECT_EQ(ReadFile(dir.path() / GetParam().existing), "kept");
    EXPECT_EQ(Entries(dir.path()), before);
    // Entries lists one level only, so when the target is itself a folder ("busy"), its content
    // needs this second look. For the other two rows the target does not exist and the check is
    // skipped.
    if (fs::is_directory(target)) {
        EXPECT_EQ(Entries(target), std::vector<std::string>{"inside"});
    }
}

// A regular file stands where a parent folder is needed, the parent is absent, or a non-empty
// folder occupies the target name. The last one cannot be replaced by a file, so "busy/inside" has
// to survive.
INSTANTIATE_TEST_SUITE_P(
    Steps, FileIoReplaceFailure,
    ::testing::Values(ReplaceFailure{"ParentIsAFile", "blocker", "blocker/file"},
                      ReplaceFailure{"FolderMissing", "kept.txt", "absent/file"},
                      ReplaceFailure{"TargetIsAFolderWithContent", "busy/inside", "busy"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileIo, WriterDroppedWithoutCommitRemovesItsFileAndKeepsTheTarget) {
    TempDir dir;
    const fs::path target = dir.Write("table.json", "old");
    {
        // The writer lives in its own block because its destructor, run at the closing brace, is
        // what has to remove the temporary before the checks below.
        rt::AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(target, ".unzip-").ok());
        ASSERT_TRUE(writer.Write("half", 4).ok());
        EXPECT_TRUE(fs::exists(writer.temporaryPath()));
        // rfind with position 0 tests for a prefix: a dot, the target's name and the given tag.
        // What follows the tag is left open.
        EXPECT_EQ(
            fs::path(writer.temporaryPath()).filename().string().rfind(".table.json.unzip-", 0),
            0u);
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"table.json"});
}

TEST(FileIo, WriterCommitWithoutSyncPutsTheContentInPlace) {
    TempDir dir;
    const fs::path target = dir.path() / "entry.bin";
    rt::AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target).ok());
    ASSERT_TRUE(writer.Write("abc", 3).ok());
    ASSERT_TRUE(writer.Commit(rt::AtomicFileWriter::Sync::None).ok());
    EXPECT_EQ(ReadFile(target), "abc");
    // The writer is still alive here, so the temporary name must already be gone through Commit,
    // not through the destructor.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"entry.bin"});
}

TEST(FileIo, ReadWholeFileReturnsEveryByteAcrossManyReads) {
    TempDir dir;
    // 204807 bytes: the odd 7 keeps the size off any power-of-two block boundary, so a reader
    // working in such blocks ends on a partial one.
    std::string content(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // As 31 is odd, the bytes run through all 256 values, including zero and newline, so a
        // reader that stops at either is caught.
        content[i] = static_cast<char>(i * 31);
    }
    const fs::path file = dir.Write("big.bin", content);
    const rt::Result<std::string> read = rt::ReadWholeFile(file);
    ASSERT_TRUE(read.ok()) << read.status().message();
    EXPECT_EQ(read.value(), content);
}

TEST(FileIo, ReadWholeFileReadsFilesThatReportNoSize) {
    // Kernel files report size 0 and still have content.
    const rt::Result<std::string> read = rt::ReadWholeFile("/proc/self/status");
    ASSERT_TRUE(read.ok()) << read.status().message();
    EXPECT_NE(read.value().find("Name:"), std::string::npos);
}

TEST(FileIo, ReadWholeFileFailsWithThePathForMissingFilesAndFolders) {
    TempDir dir;
    const fs::path file = dir.Write("file.json", "{}");
    // A path below a regular file counts as not found, like a missing name, while a folder exists
    // but cannot be read as a file and gives IoError.
    const struct {
        fs::path path;
        rt::StatusCode code;
    } cases[] = {
        {dir.path() / "missing.json", rt::StatusCode::NotFound},
        {file / "below-a-file.json", rt::StatusCode::NotFound},
        {dir.path(), rt::StatusCode::IoError},
    };
    for (const auto& c : cases) {
        const rt::Result<std::string> read = rt::ReadWholeFile(c.path);
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.status().code(), c.code) << read.status().message();
        // The caller must be able to tell from the message alone which file failed.
        EXPECT_NE(read.status().message().find(c.path.string()), std::string::npos)
            << read.status().message();
    }
}

TEST(FileIo, ReadWholeFileWithLimitsRefusesLinksAndLongerFiles) {
    TempDir dir;
    // 511 and 512 bytes sit on either side of maxBytes = 511, which shows that a file of exactly
    // the limit is still accepted.
    const fs::path exact = dir.Write("exact.txt", std::string(511, 'e'));
    const fs::path longer = dir.Write("longer.txt", std::string(512, 'l'));
    const fs::path link = dir.path() / "link.txt";
    fs::create_symlink(exact, link);
    const rt::ReadLimits limits{.maxBytes = 511, .followLinks = false};
    // The same link is refused with followLinks = false and read with the default. The /proc file
    // reports size 0, so its limit can only be enforced on the bytes actually read. /dev/zero
    // never ends, so it has to be refused by its type. With regularFileOnly, a link is judged by
    // the file it leads to.
    const struct {
        fs::path path;
        rt::ReadLimits limits;
        bool ok;
        const char* reason;
    } cases[] = {
        {exact, limits, true, ""},
        {longer, limits, false, "File too large"},
        {link, limits, false, "Too many levels of symbolic links"},
        {link, rt::ReadLimits{.maxBytes = 511}, true, ""},
        {"/proc/self/status", rt::ReadLimits{.maxBytes = 8}, false, "File too large"},
        {"/dev/zero", rt::ReadLimits{.regularFileOnly = true}, false, "not a regular file"},
        {link, rt::ReadLimits{.regularFileOnly = true}, true, ""},
    };
    for (const auto& c : cases) {
        const rt::Result<std::string> read = rt::ReadWholeFile(c.path, c.limits);
        ASSERT_EQ(read.ok(), c.ok) << c.path;
        if (c.ok) {
            // Each accepted row ends at exact.txt, directly or through the link, so one expected
            // content serves them all.
            EXPECT_EQ(read.value(), std::string(511, 'e'));
        } else {
            EXPECT_NE(read.status().message().find(c.reason), std::string::npos)
                << read.status().message();
        }
    }
}

// A pipe nobody writes to would hold the reader for ever.
TEST(FileIo, ReadWholeFileOfRegularFilesOnlyRefusesAPipeAtOnce) {
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Checking the type after a plain open would be too late: opening a pipe read-only blocks
    // until a writer appears.
    const rt::Result<std::string> read =
        rt::ReadWholeFile(fifo, rt::ReadLimits{.regularFileOnly = true});
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.status().message().find("not a regular file"), std::string::npos);
}

TEST(FileIo, PrefixTemporariesAreShortAndSweptWhenLeftBehind) {
    TempDir dir;
    // A target name at the file name limit still gets its temporary.
    const fs::path target = dir.path() / std::string(255, 'n');
    rt::AtomicFileWriter writer;
    ASSERT_TRUE(writer.OpenWithPrefix(target, ".tool-").ok());
    // Six characters of ".tool-" plus six more. The length does not depend on the target's name,
    // which at 255 characters leaves no room for a longer name built from it.
    EXPECT_EQ(fs::path(writer.temporaryPath()).filename().string().size(), 12u);
    ASSERT_TRUE(writer.Write("new", 3).ok());
    ASSERT_TRUE(writer.Commit(rt::AtomicFileWriter::Sync::None).ok());
    EXPECT_EQ(ReadFile(target), "new");

    // What a killed writer leaves, beside names the sweep must not touch.
    dir.Write(".tool-abc123", "left");
    dir.Write(".tool-abc1234", "not ours: longer");
    dir.Write(".other-abc12", "not ours: another prefix");
    fs::create_symlink(target, dir.path() / ".tool-link00");
    // ".tool-abc123" is the only name that should go. ".other-abc12" and ".tool-link00" also have
    // 12 characters, so length alone does not decide: the first has another prefix, and the second
    // is a symbolic link.
    rt::AtomicFileWriter::RemoveLeftTemporaries(dir.path(), ".tool-");
    EXPECT_EQ(Entries(dir.path()),
              (std::vector<std::string>{".other-abc12", ".tool-abc1234", ".tool-link00",
                                        std::string(255, 'n')}));
}

// Writers in a folder held open: the same guarantees as by path, distinct
// temporaries for writers open at once, and the documented mode whatever
// the umask.
TEST(FileIo, WritersInAHeldFolderCommitOrLeaveNothing) {
    TempDir dir;
    fs::create_directories(dir.path() / "sub");
    const rt::UniqueFd folder(::open((dir.path() / "sub").c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder.valid());
    const fs::path kept = dir.path() / "sub" / "kept.bin";
    const fs::path dropped = dir.path() / "sub" / "dropped.bin";
    dir.Write("sub/dropped.bin", "installed");
    // Under this mask a file created with 0644 would end up as 0600, so the permission check
    // further down passes only if the mode is set regardless of the mask.
    const mode_t oldMask = ::umask(077);
    {
        // All twenty writers aim at the same target and stay open together, so a temporary name
        // derived from the target alone would collide. None is committed, and the end of the block
        // destroys them.
        std::vector<rt::AtomicFileWriter> writers(20);
        std::vector<std::string> names;
        for (rt::AtomicFileWriter& writer : writers) {
            ASSERT_TRUE(writer.OpenInFolder(folder.get(), dropped, ".t-").ok());
            names.push_back(writer.temporaryPath());
        }
        std::sort(names.begin(), names.end());
        // In a sorted list equal names are neighbours, so finding no equal pair proves that all
        // are distinct.
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
        rt::AtomicFileWriter writer;
        ASSERT_TRUE(writer.OpenInFolder(folder.get(), kept, ".t-").ok());
        ASSERT_TRUE(writer.Write("abc", 3).ok());
        // The other tests commit without this call, so it is an optional step between Write and
        // Commit.
        writer.StartWriteBack();
        ASSERT_TRUE(writer.Commit(rt::AtomicFileWriter::Sync::Data).ok());
    }
    ::umask(oldMask);
    EXPECT_EQ(ReadFile(kept), "abc");
    // Twenty abandoned writers had this file as their target, and its content must not have
    // changed.
    EXPECT_EQ(ReadFile(dropped), "installed");
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Entries(dir.path() / "sub"), (std::vector<std::string>{"dropped.bin", "kept.bin"}));
    rt::AtomicFileWriter closed;
    // Without a valid folder descriptor the open has to fail, even though the path passed along is
    // a good one.
    EXPECT_FALSE(closed.OpenInFolder(-1, kept, ".t-").ok());

    // Under the target's own name: never over an existing file, and gone
    // unless committed.
    rt::AtomicFileWriter onExisting;
    EXPECT_FALSE(onExisting.OpenNewInFolder(folder.get(), kept).ok());
    EXPECT_EQ(ReadFile(kept), "abc");
    const fs::path fresh = dir.path() / "sub" / "fresh.bin";
    {
        // Inside this block the writer hides the outer path that is also called dropped.
        rt::AtomicFileWriter dropped;
        ASSERT_TRUE(dropped.OpenNewInFolder(folder.get(), fresh).ok());
        ASSERT_TRUE(dropped.Write("half", 4).ok());
    }
    // The name must be free again at this point, because the next OpenNewInFolder uses the same
    // one and refuses an existing file.
    EXPECT_FALSE(fs::exists(fresh));
    rt::AtomicFileWriter committed;
    ASSERT_TRUE(committed.OpenNewInFolder(folder.get(), fresh).ok());
    ASSERT_TRUE(committed.Write("whole", 5).ok());
    ASSERT_TRUE(committed.Commit(rt::AtomicFileWriter::Sync::None).ok());
    EXPECT_EQ(ReadFile(fresh), "whole");
    EXPECT_EQ(Entries(dir.path() / "sub"),
              (std::vector<std::string>{"dropped.bin", "fresh.bin", "kept.bin"}));
}

TEST(FileIo, UniqueFdClosesOnceAndHandsOwnershipOver) {
    TempDir dir;
    const fs::path file = dir.Write("f", "x");
    rt::UniqueFd first(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(first.valid());
    // The number is kept aside because the wrappers no longer give it out after the move and the
    // close.
    const int raw = first.get();
    rt::UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());  // NOLINT: the moved-from state is specified
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(second.Close());  // closing an empty descriptor succeeds
    // fcntl fails on a closed descriptor. Nothing may be opened between Close and this line, since
    // the system could hand out the same number again.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
}

}  // namespace

namespace {

TEST(FileIo, AnExclusiveLockIsHeldUntilItsDescriptorGoes) {
    TempDir dir;
    const fs::path path = dir.path() / ".lock";
    // Starts as true so that the first check proves the call itself writes false on success.
    bool heldElsewhere = true;
    {
        rt::Result<rt::UniqueFd> first = rt::LockFileExclusively(path, &heldElsewhere);
        ASSERT_TRUE(first.ok()) << first.status().message();
        EXPECT_FALSE(heldElsewhere);
        // flock locks belong to the open file: a second open is another holder.
        const rt::Result<rt::UniqueFd> second = rt::LockFileExclusively(path, &heldElsewhere);
        EXPECT_FALSE(second.ok());
        EXPECT_TRUE(heldElsewhere);
    }
    // Both results of the block are gone by now. The lock belonged to the first descriptor, so the
    // same path can be locked again.
    const rt::Result<rt::UniqueFd> again = rt::LockFileExclusively(path, &heldElsewhere);
    EXPECT_TRUE(again.ok()) << "released with the descriptor";

    const rt::Result<rt::UniqueFd> noFolder =
        rt::LockFileExclusively(dir.path() / "missing" / ".lock", &heldElsewhere);
    EXPECT_FALSE(noFolder.ok());
    EXPECT_FALSE(heldElsewhere) << "a lock that cannot be made is not someone else's";
}

}  // namespace
