/*
 * Checks a gzip format whose decompressed content is a four-byte little-endian payload length
 * followed by the payload. Tests write with GZip::Write and read back with GZip::Read, whose last
 * argument chooses whether the length prefix is stripped, and the gzip command line tool serves as
 * an independent partner in both directions. Damaged files and false lengths must come back as an
 * empty optional. The rest covers replacing a file through a new one and the helpers that convert
 * integers and join buffers.
 */
#include "framework/data/GZip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fixtures/EngineFixture.h"
#include "tests/support/Shell.h"

namespace {

using Engine::Framework::GZip;
using vesk::test::ReadFile;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;
using Bytes = std::vector<std::uint8_t>;

// The helpers put bytes on disk and take them off without going through GZip, so a mistake made
// alike in Write and Read cannot hide itself.
class GZipTest : public vesk::test::EngineFixture {
protected:
    std::string PathOf(const std::string& name) const { return (m_root.path() / name).string(); }
    void WriteRaw(const std::string& path, const Bytes& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadRaw(const std::string& path) const {
        const std::string text = ReadFile(path);
        // Characters above 0x7F may be negative as char; the conversion to an unsigned byte wraps
        // them back, so 0xA0 stays 0xA0.
        return Bytes(text.begin(), text.end());
    }
    // A gzip file whose content is `content`, made by the gzip tool.
    std::string GzipWithTool(const std::string& name, const Bytes& content) const {
        const std::string raw = PathOf(name + ".raw");
        WriteRaw(raw, content);
        // EXPECT is used because the ASSERT macros need a function returning void; after a failed
        // command the path is still returned.
        EXPECT_EQ(
            RunCommand("gzip -c " + ShellQuote(raw) + " > " + ShellQuote(PathOf(name))).exitCode,
            0);
        return PathOf(name);
    }
};

TEST_F(GZipTest, ThreeBytesReadBackWithAndWithoutThePrefix) {
    const std::string path = PathOf("three.gz");
    ASSERT_TRUE(GZip::Write(path, Bytes{7, 8, 9}, false));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(GZip::Read(path, false, true), (Bytes{7, 8, 9}));
    EXPECT_EQ(GZip::Read(path, false, false), (Bytes{3, 0, 0, 0, 7, 8, 9}));
}

TEST_F(GZipTest, EmptyPayloadIsFourZeroBytes) {
    const std::string path = PathOf("empty.gz");
    ASSERT_TRUE(GZip::Write(path, Bytes{}, false));
    // An empty payload is a present but empty result, distinct from the empty optional that stands
    // for failure.
    EXPECT_EQ(GZip::Read(path, false, true), Bytes{});
    EXPECT_EQ(GZip::Read(path, false, false), (Bytes{0, 0, 0, 0}));
}

TEST_F(GZipTest, GzipToolReadsWhatWriteWrites) {
    Bytes payload(100000);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // The sum wraps to a byte, for example i = 10 gives 310 + 1 = 311, stored as 55. The i / 7
        // term keeps the data from simply repeating every 256 bytes.
        payload[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
    }
    const std::string path = PathOf("tool.gz");
    ASSERT_TRUE(GZip::Write(path, payload, false));
    const auto result =
        RunCommand("gzip -dc " + ShellQuote(path) + " > " + ShellQuote(PathOf("tool.out")));
    ASSERT_EQ(result.exitCode, 0);
    Bytes expected = {0xA0, 0x86, 0x01, 0x00};  // 100000, little-endian
    expected.insert(expected.end(), payload.begin(), payload.end());
    // The tool knows nothing of the prefix, so its output must be the four length bytes and then
    // the payload.
    EXPECT_EQ(ReadRaw(PathOf("tool.out")), expected);
    // And the other way: a gzip file made by the tool reads back.
    const std::string made = GzipWithTool("made.gz", expected);
    EXPECT_EQ(GZip::Read(made, false, true), payload);
}

TEST_F(GZipTest, WriteReplacesTheFileWholeAndLeavesNoTemporary) {
    // The folder sub does not exist yet, so Write has to create it; it then holds nothing else,
    // which makes the count below exact.
    const std::string path = PathOf("sub/record.gz");
    ASSERT_TRUE(GZip::Write(path, Bytes{1}, false));
    ASSERT_TRUE(GZip::Write(path, Bytes{2, 2}, false));
    EXPECT_EQ(GZip::Read(path, false, true), (Bytes{2, 2}));
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(PathOf("sub"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(GZipTest, WriteNeverTouchesTheOldFileInPlace) {
    // A hard link shares the old file's data: writing in place (truncate
    // and rewrite) would change it, writing beside and renaming does not.
    const std::string path = PathOf("keep.gz");
    ASSERT_TRUE(GZip::Write(path, Bytes{5, 5, 5}, false));
    const std::string oldCopy = PathOf("keep.old");
    std::filesystem::create_hard_link(path, oldCopy);
    ASSERT_TRUE(GZip::Write(path, Bytes{6}, false));
    EXPECT_EQ(GZip::Read(oldCopy, false, true), (Bytes{5, 5, 5}));
    EXPECT_EQ(GZip::Read(path, false, true), (Bytes{6}));
}

TEST_F(GZipTest, HostileFilesFailCleanly) {
    const std::string good = PathOf("good.gz");
    Bytes payload(5000, 0x41);
    ASSERT_TRUE(GZip::Write(good, payload, false));
    const Bytes valid = ReadRaw(good);

    Bytes truncated(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2));
    // A gzip trailer is eight bytes, the CRC and then the content size. Dropping four leaves the
    // CRC whole and removes the size.
    Bytes noTrailer(valid.begin(), valid.end() - 4);
    Bytes corrupted = valid;
    // Counted from the end, the CRC occupies the bytes at 8 to 5, so 6 falls within it while the
    // size field stays intact.
    corrupted[corrupted.size() - 6] ^= 0xFF;  // the CRC no longer matches
    Bytes damagedData = valid;
    // The fixed gzip header is ten bytes long, so this index lies behind it.
    damagedData[12] ^= 0x5A;
    const Bytes notGzip = {'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"truncated", truncated},      {"no trailer", noTrailer}, {"bad crc", corrupted},
        {"damaged data", damagedData}, {"not gzip", notGzip},     {"empty", {}},
    };
    for (const Case& c : cases) {
        const std::string path = PathOf("hostile.gz");
        WriteRaw(path, c.bytes);
        EXPECT_FALSE(GZip::Read(path, false, true).has_value()) << c.name;
        // Damage must also be noticed when the prefix is handed back unread, so the check cannot
        // rest on the declared length alone.
        EXPECT_FALSE(GZip::Read(path, false, false).has_value()) << c.name;
    }
}

// These are well-formed gzip files made by the tool, so only the check of the prefix can refuse
// them. The first declares 2147483647 bytes and holds 2, the second reads as -1, the third
// promises 10 and holds 3, and the last ends inside the prefix.
TEST_F(GZipTest, DeclaredLengthsOutOfRangeOrUnmetFail) {
    struct Case {
        const char* name;
        Bytes content;  // the decompressed content
    };
    const std::vector<Case> cases = {
        {"huge declared length", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}},
        {"negative declared length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"payload shorter than declared", {10, 0, 0, 0, 1, 2, 3}},
        {"prefix cut short", {1, 0}},
    };
    for (const Case& c : cases) {
        const std::string path = GzipWithTool("declared.gz", c.content);
        EXPECT_FALSE(GZip::Read(path, false, true).has_value()) << c.name;
    }
}

TEST_F(GZipTest, MissingFileIsNull) {
    EXPECT_FALSE(GZip::Read(PathOf("none.gz"), false, true).has_value());
}

TEST_F(GZipTest, BytesToIntChecksItsLength) {
    EXPECT_EQ(GZip::bytesToInt(GZip::intToBytes(-123456)), -123456);
    // The lowest byte comes first, and bytes after the fourth are ignored; fewer than four raise
    // out_of_range.
    EXPECT_EQ(GZip::bytesToInt(Bytes{0x01, 0x02, 0x03, 0x04, 0xFF}), 0x04030201);
    EXPECT_THROW((void)GZip::bytesToInt(Bytes{1, 2, 3}), std::out_of_range);
    EXPECT_EQ(GZip::intToBytes(1), (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
}

TEST_F(GZipTest, BufferListKeepsOnlyTheValidBytesInOrder) {
    GZip::BufferList list;
    // Only the first 2 of the 4 bytes count, as when a read fills part of a buffer, so the stale 3
    // and 4 must not appear in the result.
    list.Add(Bytes{1, 2, 3, 4}, 2);
    list.Add(Bytes{5, 6}, 2);
    EXPECT_EQ(list.GetBytes(), (Bytes{1, 2, 5, 6}));
}

}  // namespace
