/*
 * Checks packing and unpacking with ZipTools against independent tools: the zip and unzip
 * commands, Python and libzip. A typical test builds an archive, unpacks it into m_target and
 * compares the resulting tree, the failure lines on the console and the shared progress value.
 * Archives with bad names, links or false sizes must be refused before anything is written, while
 * damage inside an entry's data is found during unpacking and only keeps that entry from replacing
 * a file. Commands run through the shell, so zip, unzip and python3 must be installed.
 */
#include "framework/data/ZipTools.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>

#include "tests/fixtures/EngineFixture.h"
#include "tests/support/Shell.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

namespace fs = std::filesystem;
using Engine::Framework::ZipTools;
using vesk::test::MakeZipWithPython;
using vesk::test::ReadFile;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;
using vesk::test::ZipEntrySpec;

class ZipToolsTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_target = m_root.path() / "target";
        fs::create_directories(m_target);
    }
    // Entries are written in the order given, which the tests on duplicates and damage depend on.
    // Calls that use the default name share one path, so a later archive takes the place of the
    // earlier one.
    fs::path Archive(const std::vector<ZipEntrySpec>& entries, const std::string& name = "a.zip") {
        const fs::path path = m_root.path() / name;
        MakeZipWithPython(path, entries);
        return path;
    }
    bool UnZip(const fs::path& archive, const std::string& password = {}, bool overWrite = true) {
        return ZipTools::UnZip(archive.string(), m_target.string(), password, overWrite, true);
    }
    // Every path below the folder, relative, sorted.
    static std::vector<std::string> Tree(const fs::path& folder) {
        // Folders are listed as well as files, so "sub/x" gives two items. Sorting is needed
        // because directory iteration has no fixed order.
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            all.push_back(fs::relative(e.path(), folder).string());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    std::size_t FailLines() const {
        std::size_t n = 0;
        for (const auto& line : m_console.Lines()) {
            // Searching backwards from position 0 can only match at the start of the line, so this
            // is a prefix test. Tests use the count to show that one failed unpack reports exactly
            // once.
            n += line.text.rfind("UnZip FAIL :", 0) == 0 ? 1 : 0;
        }
        return n;
    }

    fs::path m_target;
};

TEST_F(ZipToolsTest, UnpacksArchivesOfTheZipToolWithAPassword) {
    m_root.Write("src/top.txt", "top level");
    m_root.Write("src/sub/deeper/leaf.bin", std::string(50000, 'z'));
    const fs::path archive = m_root.path() / "tool.zip";
    // The cd makes the stored names relative to src, such as sub/deeper/leaf.bin, so they land
    // directly below the target.
    ASSERT_EQ(RunCommand("cd " + ShellQuote((m_root.path() / "src").string()) +
                         " && zip -q -r -P s3cret " + ShellQuote(archive.string()) + " .")
                  .exitCode,
              0);
    ASSERT_TRUE(UnZip(archive, "s3cret"));
    EXPECT_EQ(ReadFile(m_target / "top.txt"), "top level");
    EXPECT_EQ(ReadFile(m_target / "sub/deeper/leaf.bin"), std::string(50000, 'z'));
    EXPECT_EQ(ZipTools::progress.load(), 1.0);
}

TEST_F(ZipToolsTest, WrongOrMissingPasswordWritesNothing) {
    m_root.Write("src/a.txt", "new a");
    m_root.Write("src/b.txt", "new b");
    const fs::path archive = m_root.path() / "tool.zip";
    ASSERT_EQ(RunCommand("cd " + ShellQuote((m_root.path() / "src").string()) +
                         " && zip -q -P right " + ShellQuote(archive.string()) + " a.txt b.txt")
                  .exitCode,
              0);
    // An older a.txt is already installed, so the test can tell a file left alone from one that
    // was emptied or removed on the failed attempt.
    m_root.Write("target/a.txt", "installed a");
    for (const std::string password : {"wrong", ""}) {
        // Clearing the console on each pass keeps the count below at one failure for this
        // password, not the sum of both.
        m_console.Clear();
        EXPECT_FALSE(UnZip(archive, password)) << password;
        EXPECT_EQ(FailLines(), 1u);
        EXPECT_EQ(ReadFile(m_target / "a.txt"), "installed a");
        // The list holds a.txt alone, so neither b.txt nor a temporary file was left behind.
        EXPECT_EQ(Tree(m_target), std::vector<std::string>{"a.txt"});
    }
}

TEST_F(ZipToolsTest, ReadsWinZipAesEntries) {
    const fs::path archive = m_root.path() / "aes.zip";
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    // Static, because libzip is told with the final 0 not to free this buffer and reads it only
    // when the archive is closed. The size minus one leaves out the terminating zero.
    static const char kData[] = "sealed with AES-256";
    zip_source_t* source = zip_source_buffer(za, kData, sizeof(kData) - 1, 0);
    const zip_int64_t index = zip_file_add(za, "aes.txt", source, 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "pw"),
              0);
    // libzip writes and encrypts the archive during zip_close, so an error in the earlier settings
    // may only show here.
    ASSERT_EQ(zip_close(za), 0);
    ASSERT_TRUE(UnZip(archive, "pw"));
    EXPECT_EQ(ReadFile(m_target / "aes.txt"), kData);
}

TEST_F(ZipToolsTest, UnzipToolReadsWhatWePack) {
    m_root.Write("tree/one.txt", "1");
    m_root.Write("tree/inner/two.txt", "22");
    m_root.Write("tree/inner/most/three.txt", "333");
    const fs::path dirZip = m_root.path() / "dir.zip";
    ZipTools::ZipFileDirectory((m_root.path() / "tree").string(), dirZip.string());
    // The -Z1 switch prints one entry name per line and nothing else, which makes the output easy
    // to compare.
    const auto listing = RunCommand("unzip -Z1 " + ShellQuote(dirZip.string()));
    ASSERT_EQ(listing.exitCode, 0);
    std::vector<std::string> names;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        names.push_back(line);
    }
    std::sort(names.begin(), names.end());
    // Names are relative to the packed folder, and folders get no entries of their own. The unzip
    // run that follows still builds the folders from the file names.
    EXPECT_EQ(names,
              (std::vector<std::string>{"inner/most/three.txt", "inner/two.txt", "one.txt"}));
    ASSERT_EQ(RunCommand("unzip -q -o " + ShellQuote(dirZip.string()) + " -d " +
                         ShellQuote(m_target.string()))
                  .exitCode,
              0);
    EXPECT_EQ(ReadFile(m_target / "inner/most/three.txt"), "333");

    const std::string file = m_root.Write("tree/inner/two.txt", "22").string();
    // Covers both overloads of ZipFile, the one with the two extra numbers and the short one. Both
    // must store the bare file name, although the source lies in tree/inner.
    for (const bool streamed : {true, false}) {
        const fs::path fileZip = m_root.path() / (streamed ? "s.zip" : "m.zip");
        if (streamed) {
            ZipTools::ZipFile(file, fileZip.string(), 9, 4096);
        } else {
            ZipTools::ZipFile(file, fileZip.string());
        }
        const auto one = RunCommand("unzip -Z1 " + ShellQuote(fileZip.string()));
        // The exact match, line end included, also proves that the archive holds a single entry.
        EXPECT_EQ(one.output, "two.txt\n");
        const auto content = RunCommand("unzip -p " + ShellQuote(fileZip.string()) + " two.txt");
        EXPECT_EQ(content.output, "22");
    }
}

TEST_F(ZipToolsTest, PackingWithAPasswordIsReadableByUnzip) {
    m_root.Write("tree/secret.txt", "hidden");
    const fs::path archive = m_root.path() / "pw.zip";
    ZipTools::ZipFileDirectory((m_root.path() / "tree").string(), archive.string(), "pass");
    EXPECT_EQ(RunCommand("unzip -P pass -p " + ShellQuote(archive.string()) + " secret.txt").output,
              "hidden");
    // With a wrong password the tool must not print the plain text. This shows that the entry is
    // really encrypted and not just stored next to an ignored password.
    EXPECT_NE(
        RunCommand("unzip -P nope -p " + ShellQuote(archive.string()) + " secret.txt", true).output,
        "hidden");
    ASSERT_TRUE(UnZip(archive, "pass"));
    EXPECT_EQ(ReadFile(m_target / "secret.txt"), "hidden");
}

TEST_F(ZipToolsTest, PackingFailuresRaise) {
    try {
        ZipTools::ZipFile((m_root.path() / "none.txt").string(),
                          (m_root.path() / "x.zip").string());
        // In a void test body FAIL returns from the function, so a missing exception ends the test
        // here and the second half is not run.
        FAIL() << "expected an error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("不存在!"), std::string::npos);
    }
    // An empty source is not an error: ZipFile returns normally and creates no archive.
    const std::string empty = m_root.Write("empty.txt", "").string();
    ZipTools::ZipFile(empty, (m_root.path() / "e.zip").string());
    EXPECT_FALSE(fs::exists(m_root.path() / "e.zip"));
}

TEST_F(ZipToolsTest, OverwriteRulesAndDuplicatesFollowArchiveOrder) {
    const fs::path archive = Archive(
        {{"d.txt", "first"}, {"keep.txt", "from archive"}, {"d.txt", "second"}, {"folder/", ""}});
    m_root.Write("target/keep.txt", "installed");
    // Without overwriting, "first" lands because no d.txt exists yet, and "second" then finds that
    // file in place and is skipped. The installed keep.txt stays for the same reason.
    ASSERT_TRUE(UnZip(archive, {}, false));
    EXPECT_EQ(ReadFile(m_target / "d.txt"), "first");
    EXPECT_EQ(ReadFile(m_target / "keep.txt"), "installed");
    EXPECT_TRUE(fs::is_directory(m_target / "folder"));
    // With overwriting, the entries apply in archive order, so the last d.txt wins and keep.txt is
    // replaced.
    ASSERT_TRUE(UnZip(archive, {}, true));
    EXPECT_EQ(ReadFile(m_target / "d.txt"), "second");
    EXPECT_EQ(ReadFile(m_target / "keep.txt"), "from archive");
}

TEST_F(ZipToolsTest, OneByteEntryEndsProgressAtOne) {
    // The smallest total that is not zero, one byte, must still bring progress to exactly 1.0.
    ASSERT_TRUE(UnZip(Archive({{"one.bin", "x"}})));
    EXPECT_EQ(ZipTools::progress.load(), 1.0);
}

TEST_F(ZipToolsTest, EmptyTargetMeansTheCurrentFolder) {
    const fs::path archive = Archive({{"here.txt", "cwd"}});
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. It is restored before the assertion,
    // because a failed ASSERT returns at once and would leave later tests in the wrong folder.
    fs::current_path(m_target);
    const bool ok = ZipTools::UnZip(archive.string(), "", "", true, false);
    fs::current_path(before);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ReadFile(m_target / "here.txt"), "cwd");
}

TEST_F(ZipToolsTest, UnpacksAnArchiveHeldInMemory) {
    const std::vector<std::uint8_t> bytes =
        vesk::test::ReadBytes(Archive({{"m/mem.txt", "memory"}}));
    ASSERT_TRUE(ZipTools::UnZip(bytes, m_target.string(), "", true, false));
    EXPECT_EQ(ReadFile(m_target / "m/mem.txt"), "memory");
}

TEST_F(ZipToolsTest, NamesThatLeaveTheTargetRejectTheWholeArchive) {
    // Each name tries another way out: a parent step, an absolute path, a climb that only shows
    // once the path is resolved ("a/../../evil.txt" is "../evil.txt"), backslashes, a drive
    // letter, and a name ending in ".." that resolves to the target itself.
    const std::vector<std::string> hostile = {"../evil.txt",  "/abs/evil.txt", "a/../../evil.txt",
                                              "..\\evil.txt", "C:/evil.txt",   "ok/.."};
    for (const std::string& name : hostile) {
        m_console.Clear();
        // The bad name comes last on purpose. If names were checked one at a time while writing,
        // good.txt and sub/fine.txt would already be on disk, so an empty tree shows that all
        // names are checked first.
        const fs::path archive =
            Archive({{"good.txt", "good"}, {"sub/fine.txt", "fine"}, {name, "evil"}});
        EXPECT_FALSE(UnZip(archive)) << name;
        EXPECT_EQ(FailLines(), 1u) << name;
        EXPECT_TRUE(Tree(m_target).empty()) << name << ": nothing at all is written";
        // The target sits directly below the root, so this is where "../evil.txt" would end up.
        EXPECT_FALSE(fs::exists(m_root.path() / "evil.txt")) << name;
    }
}

TEST_F(ZipToolsTest, LinkEntriesAreRefused) {
    // The third field makes the entry a symbolic link, with the data as its target. The good entry
    // before it must not be written either.
    const fs::path archive = Archive({{"good.txt", "good"}, {"link", "/etc/passwd", true}});
    EXPECT_FALSE(UnZip(archive));
    EXPECT_TRUE(Tree(m_target).empty());
}

TEST_F(ZipToolsTest, ExistingLinksInsideTheTargetAreNotFollowed) {
    const fs::path outside = m_root.path() / "outside";
    fs::create_directories(outside);
    // The entry name "linked/planted.txt" looks harmless as text. Only the link already on disk
    // would carry the write out of the target, so checking names alone cannot catch this case.
    fs::create_directory_symlink(outside, m_target / "linked");
    EXPECT_FALSE(UnZip(Archive({{"linked/planted.txt", "x"}})));
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));

    // A link in the file's own place is replaced by the file, never written through.
    m_root.Write("outside/victim.txt", "untouched");
    fs::create_symlink(outside / "victim.txt", m_target / "victim.txt");
    ASSERT_TRUE(UnZip(Archive({{"victim.txt", "replaced"}}, "b.zip")));
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "untouched");
    EXPECT_FALSE(fs::is_symlink(m_target / "victim.txt"));
    EXPECT_EQ(ReadFile(m_target / "victim.txt"), "replaced");
}

TEST_F(ZipToolsTest, DamagedEntryNeverReplacesTheInstalledFile) {
    const std::string payload(4000, 'B');
    // The fourth field stores the data without compression. That keeps the payload readable in the
    // archive, so it can be found and changed.
    const fs::path archive =
        Archive({{"a.txt", "fresh a", false, true}, {"b.txt", payload, false, true}});
    std::vector<std::uint8_t> bytes = vesk::test::ReadBytes(archive);
    const std::size_t at = vesk::test::FindBytes(bytes, payload.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // Flipping one bit turns a 'B' into a 'C' and leaves every length as it was, so only the
    // checksum can reveal the damage.
    bytes[at + 100] ^= 0x01;  // the stored data no longer matches its CRC
    vesk::test::WriteBytes(archive, bytes);
    m_root.Write("target/b.txt", "installed b");

    EXPECT_FALSE(UnZip(archive));
    EXPECT_EQ(ReadFile(m_target / "b.txt"), "installed b");
    EXPECT_EQ(ReadFile(m_target / "a.txt"), "fresh a");  // unpacked before the damage
    EXPECT_EQ(Tree(m_target), (std::vector<std::string>{"a.txt", "b.txt"}));  // no temporary left
}

TEST_F(ZipToolsTest, OversizedDeclaredSizesFailCleanly) {
    const std::string payload = "short data";
    const fs::path archive = Archive({{"big.bin", payload, false, true}});
    std::vector<std::uint8_t> bytes = vesk::test::ReadBytes(archive);
    // Patch the uncompressed size in the local header (offset 22) and the
    // central directory entry (offset 24) to claim 2 GiB.
    const std::size_t central = vesk::test::FindBytes(bytes, std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // The first local header starts at byte 0, so 22 is an absolute offset, while the central one
    // is added to the position found. The bytes 00 00 00 80 are little-endian for 0x80000000, or
    // 2,147,483,648, though only ten bytes are stored. Both places are patched so that the two
    // headers agree with each other.
    for (const std::size_t at : {std::size_t{22}, central + 24}) {
        bytes[at] = 0x00;
        bytes[at + 1] = 0x00;
        bytes[at + 2] = 0x00;
        bytes[at + 3] = 0x80;
    }
    vesk::test::WriteBytes(archive, bytes);
    m_root.Write("target/big.bin", "installed");
    EXPECT_FALSE(UnZip(archive));
    // The entry holds far less than it declares, so the unpack has to fail without touching the
    // installed file.
    EXPECT_EQ(ReadFile(m_target / "big.bin"), "installed");
    EXPECT_EQ(Tree(m_target), std::vector<std::string>{"big.bin"});
}

// Archives no zip tool writes, laid out byte by byte by Python:
// "overlap" lists COUNT entries that all point at one deflated MiB of zeros;
// "huge" holds COUNT stored one-byte entries, each declaring 4 GiB.
constexpr const char* kLyingZipScript = R"(
import struct, sys, zlib
out, count, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def local(name, crc, csize, usize, method):
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0, crc, csize, usize,
                       len(name), 0) + name
def central(name, crc, csize, usize, method, offset):
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, method, 0, 0, crc, csize,
                       usize, len(name), 0, 0, 0, 0, 0, offset) + name
body, directory = b'', b''
if mode == 'overlap':
    plain = bytes(1 << 20)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = c.compress(plain) + c.flush()
    crc = zlib.crc32(plain)
    body = local(b'a', crc, len(data), len(plain), 8) + data
    for i in range(count):
        directory += central(b'f%d' % i, crc, len(data), len(plain), 8, 0)
else:
    for i in range(count):
        name = b'f%d' % i
        directory += central(name, zlib.crc32(b'x'), 1, 0xFFFFFFF0, 0, len(body))
        body += local(name, zlib.crc32(b'x'), 1, 0xFFFFFFF0, 0) + b'x'
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(directory), len(body), 0)
open(out, 'wb').write(body + directory + end)
)";

TEST_F(ZipToolsTest, ArchivesThatLieAboutTheirDataAreRefusedBeforeWriting) {
    const fs::path script = m_root.Write("lying_zip.py", kLyingZipScript);
    struct statvfs fsInfo {};
    ASSERT_EQ(statvfs(m_target.c_str(), &fsInfo), 0);
    // f_bavail counts blocks open to ordinary users, in units of f_frsize. The cast makes the
    // product 64 bits wide, so it cannot overflow on a large disk.
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize;
    // The count for "huge" scales with the disk. With 10 GiB free, the division gives 2 and the
    // count is 4, which declares about 16 GiB. Because the division rounds down, adding at least 1
    // is needed to exceed the free space. The file itself stays small, as each entry stores one
    // byte.
    const struct {
        const char* mode;
        std::uint64_t count;
        // A word the failure line must contain, so that an archive refused for some other cause
        // does not pass the test.
        const char* reason;
    } cases[] = {
        // 200 MiB out of a few kilobytes: every entry reads the same stream.
        {"overlap", 200, "overlap"},
        // More declared bytes than the file system has free.
        {"huge", freeBytes / 0xFFFFFFF0 + 2, "free"},
    };
    for (const auto& c : cases) {
        const fs::path archive = m_root.path() / (std::string(c.mode) + ".zip");
        ASSERT_EQ(
            RunCommand("python3 " + ShellQuote(script.string()) + " " +
                       ShellQuote(archive.string()) + " " + std::to_string(c.count) + " " + c.mode)
                .exitCode,
            0);
        m_console.Clear();
        EXPECT_FALSE(UnZip(archive)) << c.mode;
        EXPECT_TRUE(Tree(m_target).empty()) << c.mode;
        // An ASSERT, because the next check takes the last console line, which must exist.
        ASSERT_EQ(FailLines(), 1u) << c.mode;
        EXPECT_NE(m_console.Lines().back().text.find(c.reason), std::string::npos)
            << m_console.Lines().back().text;
    }
}

// Tiny entries take a whole block each: 20,000 one-byte files (20 KB of
// data) need about 80 MiB and must not start on a 40 MiB file system.
TEST_F(ZipToolsTest, ManySmallEntriesCountTheirBlocksAgainstTheFreeSpace) {
    // The size is 41,943,040 bytes. With 4 KiB blocks, 20,000 files take 81,920,000 bytes, while
    // their data alone would fit easily, so only counting whole blocks leads to a refusal.
    const vesk::test::SmallDisk disk(40 << 20);
    // Skipped, not failed, where the mount is not permitted. Without the small disk the archive
    // would simply fit.
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const fs::path archive = m_root.path() / "small.zip";
    ASSERT_EQ(RunCommand("python3 -c " +
                         ShellQuote("import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                    "    for i in range(20000): z.writestr('d/f%d' % i, 'x')\n") +
                         " " + ShellQuote(archive.string()))
                  .exitCode,
              0);
    m_console.Clear();
    EXPECT_FALSE(ZipTools::UnZip(archive.string(), disk.path().string(), {}, true, true));
    EXPECT_TRUE(Tree(disk.path()).empty());
    ASSERT_EQ(FailLines(), 1u);
    // The wording shows that the refusal came from the size on disk and not from the declared
    // sizes.
    EXPECT_NE(m_console.Lines().back().text.find("bytes on disk"), std::string::npos)
        << m_console.Lines().back().text;
}

TEST_F(ZipToolsTest, LongEntryNamesUnpackAndLeftTemporariesAreSwept) {
    // Names up to the file-name limit: the temporary name must not grow with them.
    const std::string longest(255, 'n');
    // The second name has 242 characters. A temporary name made by adding the 12-character prefix
    // and six more characters to it would reach 260 and pass the limit of 255, so this catches
    // such a scheme in a subfolder too.
    const std::string sub = "sub/" + std::string(242, 'm');
    // Temporaries an interrupted unpack left, in both folders the archive writes.
    m_root.Write("target/.vesk-unzip-Ab12Cd", "torn");
    m_root.Write("target/sub/.vesk-unzip-Zz99Yy", "torn");
    // Shares the prefix, but what follows is not six letters or digits as in the swept names, so
    // it must survive.
    m_root.Write("target/.vesk-unzip-not-ours.txt", "a user's file");
    m_root.Write("target/untouched/.vesk-unzip-Qq11Ww", "not a folder the archive writes");
    ASSERT_TRUE(UnZip(Archive({{longest, "L"}, {sub, "S"}})));
    EXPECT_EQ(ReadFile(m_target / longest), "L");
    EXPECT_EQ(ReadFile(m_target / sub), "S");
    // Only the two torn files in the top folder and in sub are gone. The one in "untouched" has a
    // matching name but stays, because the archive writes nothing there.
    EXPECT_EQ(Tree(m_target),
              (std::vector<std::string>{".vesk-unzip-not-ours.txt", longest, "sub", sub,
                                        "untouched", "untouched/.vesk-unzip-Qq11Ww"}));
}

// Entries longer than one read block, stored and deflated, and one damaged
// past its first block: the CRC is checked over the whole entry.
TEST_F(ZipToolsTest, EntriesOfManyBlocksUnpackWholeAndDamageAnywhereFails) {
    std::string big;
    // A fixed start value makes the data the same on every run. Unsigned arithmetic wraps at 32
    // bits, so the multiplication is well defined.
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < 3 * 1024 * 1024 + 77; ++i) {
        x = x * 1103515245u + 12345u;
        // Every third byte comes from the generator, and the others run through 'a' to 'g'. The
        // mix compresses but does not simply repeat, so a block lost or written in the wrong place
        // would show in the comparison.
        big += static_cast<char>(i % 3 == 0 ? (x >> 16) & 0xFF : 'a' + i % 7);
    }
    const fs::path archive =
        Archive({{"stored.bin", big, false, true}, {"deflated.bin", big}, {"empty.bin", ""}});
    ASSERT_TRUE(UnZip(archive));
    EXPECT_EQ(ReadFile(m_target / "stored.bin"), big);
    EXPECT_EQ(ReadFile(m_target / "deflated.bin"), big);
    EXPECT_EQ(ReadFile(m_target / "empty.bin"), "");
    EXPECT_EQ(ZipTools::progress.load(), 1.0);

    std::vector<std::uint8_t> bytes = vesk::test::ReadBytes(archive);
    const std::size_t at = vesk::test::FindBytes(bytes, big.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // The search hits the start of stored.bin, whose bytes lie unchanged in the archive, so this
    // flips one bit exactly 2 MiB into that entry.
    bytes[at + 2 * 1024 * 1024] ^= 0x01;
    vesk::test::WriteBytes(archive, bytes);
    // Removes the files of the first, successful unpack. Otherwise the old stored.bin would still
    // be there and the last check could not tell what the damaged run did.
    fs::remove_all(m_target);
    EXPECT_FALSE(UnZip(archive));
    EXPECT_FALSE(fs::exists(m_target / "stored.bin"));
}

// More folders than the unpack holds open under a low descriptor limit:
// the rest are written by path, with the same result.
TEST_F(ZipToolsTest, ManyFoldersUnpackUnderALowDescriptorLimit) {
    std::vector<ZipEntrySpec> entries;
    for (int i = 0; i < 120; ++i) {
        entries.push_back({"d" + std::to_string(i) + "/f.txt", "file " + std::to_string(i)});
    }
    const fs::path archive = Archive(entries);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // 32 folders held; holding all 120 would pass the limit.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 128);
    // The limit applies to the whole process. It is put back straight after the unpack and before
    // the result is asserted, so a failure here cannot starve later tests of descriptors.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const bool unpacked = UnZip(archive);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(unpacked);
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(ReadFile(m_target / ("d" + std::to_string(i)) / "f.txt"),
                  "file " + std::to_string(i));
    }
    // The 120 folders and one file in each make 240 paths, so any extra file would change the
    // count.
    EXPECT_EQ(Tree(m_target).size(), 240u);  // no temporary left anywhere
}

TEST_F(ZipToolsTest, NotAnArchiveOrMissingFails) {
    m_root.Write("junk.zip", "this is not a zip archive at all");
    EXPECT_FALSE(UnZip(m_root.path() / "junk.zip"));
    EXPECT_FALSE(UnZip(m_root.path() / "missing.zip"));
    // One line each for the junk file and the missing one: both causes report in the same way and
    // only once.
    EXPECT_EQ(FailLines(), 2u);
}

TEST_F(ZipToolsTest, AnEmptyArchiveInMemoryFailsWithoutTouchingTheFolder) {
    // An empty span has no bytes to read at all. It has to come back as a plain failure, with the
    // target left as it was.
    EXPECT_FALSE(
        ZipTools::UnZip(std::span<const std::uint8_t>(), m_target.string(), {}, true, true));
    EXPECT_TRUE(Tree(m_target).empty());
}

}  // namespace
