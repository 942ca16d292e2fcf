// The vesk tool as content preparers run it, checked against md5sum, gzip,
// openssl and unzip.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/data/AESHelper.h"
#include "framework/platform/CryptoConfig.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using vesk::test::CommandResult;
using vesk::test::ReadFile;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

class VeskToolTest : public ::testing::Test {
protected:
    // env stands directly before the tool in the shell line. It can be an assignment such as
    // VESK_AES_KEY=..., or a whole command that runs the tool, such as env -u or strace.
    CommandResult Vesk(const std::string& args, const std::string& env = {}) const {
        return RunCommand("cd " + ShellQuote(m_dir.str()) + " && " + env + " " +
                              ShellQuote(vesk::test::VeskToolPath()) + " " + args,
                          true);
    }
    // Full path, quoted, for commands that do not first change into the temporary directory.
    std::string P(const std::string& name) const {
        return ShellQuote((m_dir.path() / name).string());
    }
    vesk::test::TempDir m_dir;
};

TEST_F(VeskToolTest, Md5AgreesWithMd5sum) {
    m_dir.Write("a.bin", std::string(300000, 'a'));
    m_dir.Write("b.txt", "hello\n");
    m_dir.Write("empty", "");
    const auto ours = Vesk("md5 a.bin b.txt empty");
    const auto theirs =
        RunCommand("cd " + ShellQuote(m_dir.str()) + " && md5sum a.bin b.txt empty");
    ASSERT_EQ(ours.exitCode, 0) << ours.output;
    // The outputs are compared whole, so the spacing, the order of the files and the names as
    // given must match md5sum too. Both commands therefore run in the same directory with the same
    // relative names.
    EXPECT_EQ(ours.output, theirs.output);
    const auto missing = Vesk("md5 b.txt nope");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("vesk md5: nope"), std::string::npos);
}

TEST_F(VeskToolTest, GzipPackIsReadByGzipAndUnpacksBack) {
    m_dir.Write("in.txt", "payload text");
    ASSERT_EQ(Vesk("gzip pack in.txt out.gz").exitCode, 0);
    const auto raw = RunCommand("gzip -dc " + P("out.gz"));
    // Packing puts the length of the content in front of it, as four bytes with the lowest first:
    // 12 characters give 0c 00 00 00. The explicit size 4 is needed because a plain string literal
    // would end at the first zero byte.
    EXPECT_EQ(raw.output, std::string("\x0c\0\0\0", 4) + "payload text");
    ASSERT_EQ(Vesk("gzip unpack out.gz back.txt").exitCode, 0);
    EXPECT_EQ(ReadFile(m_dir.path() / "back.txt"), "payload text");
    m_dir.Write("junk.gz", "not gzip");
    const auto bad = Vesk("gzip unpack junk.gz x");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("vesk gzip unpack:"), std::string::npos);
    // A failed unpack must not leave an output file that could be taken for a result.
    EXPECT_FALSE(fs::exists(m_dir.path() / "x"));
}

TEST_F(VeskToolTest, GzipUnpackGrowsWithTheDataAndNamesTheCheckThatFailed) {
    // Hostile files made by Python's gzip: the decompressed content is given.
    const struct {
        const char* name;
        const char* content;  // a Python bytes expression
        const char* reason;
    } cases[] = {
        // Three payload bytes declaring 256 MiB once made the reader allocate all of it.
        {"declares256MiB.gz", "struct.pack('<i', 256*1024*1024) + b'abc'",
         "ends after 3 of its declared 268435456 bytes"},
        {"negative.gz", "struct.pack('<i', -1)", "declared length -1 is out of range"},
        {"short.gz", "b'\\x01\\x00'", "length prefix is incomplete"},
    };
    for (const auto& c : cases) {
        // Python writes well-formed gzip files, so unpacking gets as far as the length prefix.
        // '<i' packs a signed 32-bit number, lowest byte first, which is how -1 can be declared.
        // The third case has two bytes where the prefix needs four.
        ASSERT_EQ(RunCommand("python3 -c \"import gzip,struct,sys; open(sys.argv[1],'wb').write("
                             "gzip.compress(" +
                             std::string(c.content) + "))\" " + P(c.name))
                      .exitCode,
                  0);
        // The tool is started without changing directory, hence the full paths. Its stderr goes to
        // a file, which is read back for the reason.
        const auto measured = vesk::test::RunCommandMeasured(
            ShellQuote(vesk::test::VeskToolPath()) + " gzip unpack " + P(c.name) + " " +
            P("out.bin") + " 2> " + P("err.txt"));
        EXPECT_EQ(measured.exitCode, 1) << c.name;
        // The limit is half of the 256 MiB that the first file declares, so a reader that filled a
        // buffer of the declared size would go over it.
        EXPECT_LT(measured.peakKib, 128 * 1024) << c.name;
        const std::string err = ReadFile(m_dir.path() / "err.txt");
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
        EXPECT_FALSE(fs::exists(m_dir.path() / "out.bin"));
    }
    m_dir.Write("junk.gz", "not gzip");
    const auto junk = Vesk("gzip unpack junk.gz x");
    EXPECT_NE(junk.output.find("incorrect header check"), std::string::npos) << junk.output;
}

TEST_F(VeskToolTest, AesTakesTheKeyFromAFileOrTheEnvironmentOnly) {
    m_dir.Write("plain.txt", "tool secret");
    m_dir.Write("key.txt", "file passphrase\n");
    ASSERT_EQ(Vesk("aes encrypt plain.txt enc.txt --key-file key.txt").exitCode, 0);
    // The key file ends in a newline and this key does not, yet it decrypts the file, so the tool
    // drops the line end. AESHelper is one shared instance: the key set here stays until another
    // test sets its own.
    Engine::Framework::AESHelper::Instance().SetKey("file passphrase");
    EXPECT_EQ(Engine::Framework::AESHelper::Instance().Decrypt(ReadFile(m_dir.path() / "enc.txt")),
              "tool secret");
    ASSERT_EQ(Vesk("aes decrypt enc.txt dec.txt", "VESK_AES_KEY='file passphrase'").exitCode, 0);
    EXPECT_EQ(ReadFile(m_dir.path() / "dec.txt"), "tool secret");

    const auto wrong = Vesk("aes decrypt enc.txt x.txt", "VESK_AES_KEY=wrong");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.output.find("wrong key or damaged file"), std::string::npos);
    // The value of the key must not be echoed. The message itself contains "wrong key", so the
    // search includes a newline to match the value at the end of a line and not that text.
    EXPECT_EQ(wrong.output.find("wrong\n"), std::string::npos);
    // There is no way to give the passphrase on the command line.
    EXPECT_NE(Vesk("aes encrypt plain.txt e.txt --key secret").exitCode, 0);
}

TEST_F(VeskToolTest, AesDefaultsToTheBuildPassphraseAndMatchesOpenSsl) {
    m_dir.Write("plain.txt", "default key");
    // env -u removes the variable, so a key set in the environment of whoever runs the tests
    // cannot take the place of the built-in one.
    ASSERT_EQ(Vesk("aes encrypt plain.txt enc.txt", "env -u VESK_AES_KEY").exitCode, 0);
    const auto digest =
        Engine::Framework::AESHelper::SHAPython256(Engine::Framework::BuildConfig::kAesPassphrase);
    std::string hex;
    for (const std::uint8_t b : digest) {
        // Two digits per byte keep the leading zero: 5 becomes "05". Without it the 32-byte key
        // would come out shorter than the 64 digits that AES-256 takes.
        hex += fmt::format("{:02x}", b);
    }
    // -K takes the key itself instead of deriving one from a password, and -a -A reads the file as
    // Base64 on a single line.
    const auto theirs = RunCommand("openssl enc -d -a -A -aes-256-cbc -K " + hex +
                                   " -iv 00000000000000000000000000000000 -in " + P("enc.txt"));
    EXPECT_EQ(theirs.output, "default key");
}

TEST_F(VeskToolTest, ZipPackAndUnpackWithAPasswordFile) {
    m_dir.Write("content/a.txt", "A");
    m_dir.Write("content/sub/b.txt", "B");
    m_dir.Write("pw.txt", "zip pass\n");
    ASSERT_EQ(Vesk("zip pack content c.zip --password-file pw.txt").exitCode, 0);
    // unzip opens the archive with the password without a newline, although pw.txt ends in one. -p
    // prints the content of the entry instead of writing a file.
    EXPECT_EQ(RunCommand("unzip -P 'zip pass' -p " + P("c.zip") + " sub/b.txt").output, "B");
    ASSERT_EQ(Vesk("zip unpack c.zip out --password-file pw.txt").exitCode, 0);
    EXPECT_EQ(ReadFile(m_dir.path() / "out/sub/b.txt"), "B");
    const auto noPassword = Vesk("zip unpack c.zip out2");
    EXPECT_EQ(noPassword.exitCode, 1);
    EXPECT_NE(noPassword.output.find("UnZip FAIL :"), std::string::npos);
    ASSERT_EQ(Vesk("zip pack content/a.txt single.zip").exitCode, 0);
    // A single file is stored under its bare name, without the folder it was given with. -Z1 lists
    // the names alone, one per line.
    EXPECT_EQ(RunCommand("unzip -Z1 " + P("single.zip")).output, "a.txt\n");
}

// Unpacking makes exactly its own files durable: each file and each folder
// it wrote into or made, never the whole file system.
TEST_F(VeskToolTest, ZipUnpackSyncsWhatItWroteAndNothingElse) {
    m_dir.Write("content/a.txt", "A");
    m_dir.Write("content/sub/deeper/b.txt", "B");
    ASSERT_EQ(Vesk("zip pack content c.zip").exitCode, 0);
    // strace prints the resolved path of a descriptor. If the temporary directory were reached
    // through a link, the unresolved path would never be found in the trace.
    const fs::path out = fs::canonical(m_dir.path()) / "out";
    for (const bool again : {false, true}) {  // into new folders, then over the files
        // -f follows threads and child processes, and -y prints the path behind each descriptor in
        // angle brackets. Leak detection is turned off because LeakSanitizer does not work under a
        // tracer.
        const auto traced = Vesk("zip unpack c.zip out",
                                 "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y "
                                 "-e trace=fsync,fdatasync,syncfs,sync -o trace.txt");
        ASSERT_EQ(traced.exitCode, 0) << traced.output;
        const std::string calls = ReadFile(m_dir.path() / "trace.txt");
        EXPECT_EQ(calls.find("syncfs("), std::string::npos) << calls;
        // sync() takes no argument, so the empty brackets tell it from fsync(3<...>), whose name
        // also ends in "sync".
        EXPECT_EQ(calls.find("sync()"), std::string::npos) << calls;
        // The folders renamed into; in the first run also each folder made
        // (through its parent) and each file made.
        std::vector<fs::path> synced = {out, out / "sub/deeper"};
        if (again) {
            // Replacements reach the disk under their temporary names, before the rename.
            EXPECT_NE(calls.find(out.string() + "/.vesk-unzip-"), std::string::npos) << calls;
        } else {
            // A new folder is an entry in its parent, so making out/ lasting takes a sync of the
            // folder above it. This applies to the first run alone, since the second finds the
            // folders in place.
            synced.insert(synced.end(), {out.parent_path(), out / "sub", out / "a.txt",
                                         out / "sub/deeper/b.txt"});
        }
        for (const fs::path& path : synced) {
            // The angle brackets force a match of the whole path. Without them, out would be found
            // inside out/sub/deeper and its own sync could be missing unnoticed.
            EXPECT_NE(calls.find("<" + path.string() + ">"), std::string::npos) << path << "\n"
                                                                                << calls;
        }
    }
    EXPECT_EQ(ReadFile(out / "sub/deeper/b.txt"), "B");
}

TEST_F(VeskToolTest, DataTablesRoundTripAndBadTablesAreRefused) {
    m_dir.Write("Item.json", R"([{"Id":1,"Name":"sword"}])");
    m_dir.Write("k", "table key");
    ASSERT_EQ(Vesk("data encrypt Item.json Item.enc --key-file k").exitCode, 0);
    Engine::Framework::AESHelper::Instance().SetKey("table key");
    EXPECT_EQ(Engine::Framework::AESHelper::Instance().Decrypt(ReadFile(m_dir.path() / "Item.enc")),
              R"([{"Id":1,"Name":"sword"}])");
    ASSERT_EQ(Vesk("data decrypt Item.enc Item.out --key-file k").exitCode, 0);
    EXPECT_EQ(ReadFile(m_dir.path() / "Item.out"), R"([{"Id":1,"Name":"sword"}])");
    // This is valid JSON but an object and not an array, so the refusal concerns the shape of a
    // table, not the syntax.
    m_dir.Write("bad.json", R"({"Id":1})");
    const auto bad = Vesk("data encrypt bad.json bad.enc --key-file k");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("not a JSON array"), std::string::npos);
}

TEST_F(VeskToolTest, HelpAndUsageErrors) {
    const auto help = Vesk("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* name : {"md5", "gzip", "aes", "zip", "data"}) {
        EXPECT_NE(help.output.find(name), std::string::npos) << name;
    }
    // gzip needs to be told whether to pack or unpack, and md5 needs at least one file.
    EXPECT_NE(Vesk("gzip").exitCode, 0);
    EXPECT_NE(Vesk("md5").exitCode, 0);
}

}  // namespace
