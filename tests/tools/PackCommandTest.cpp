// vesk pack as a content build runs it: packages that unzip and openssl
// accept and that the packaged file manager reads, refusals that write
// nothing, and verify catching each kind of damage.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/data/ZFile.h"
#include "framework/data/ZFileManager.h"
#include "framework/util/VeskAdapter.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LuaChunks.h"
#include "tests/support/PackageFiles.h"
#include "tests/support/Shell.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

namespace fs = std::filesystem;
using namespace Engine::Framework;
using vesk::test::CommandResult;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

// Each test starts from a small source tree and a password file and runs the vesk tool beside
// them. No set-up here creates the output folder, so its absence after a refused build proves that
// nothing was written.
class PackCommandTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_src = m_root.path() / "src";
        m_out = m_root.path() / "out";
        m_root.Write("password.txt", "pack-word\n");
        m_root.Write("src/script/main.lua", "return 'main'");
        // aa_ and fa8 share the name hash 233965457. Renaming either one would lose the collision
        // that the tests below depend on.
        m_root.Write("src/script/aa_.lua", "return 'aa'");
        m_root.Write("src/script/fa8.lua", "return 'fa'");
        m_root.Write("src/script/ui/panel.lua", "return 'panel'");
        m_root.Write("src/script/ui/名字.lua", "return 'name'");
        m_root.Write("src/data/tables.lua", "return {1, 2}");
        m_root.Write("src/map/m1/level.lua", "return 'level'");
        m_root.Write("src/script/notes.txt", "not packed");
    }
    // The file manager and the adapter outlive a test, so they are reset here; otherwise a package
    // or password would reach the next one.
    void TearDown() override {
        ZFileManager::Instance().Release();
        VeskAdapter::SetAdapter(nullptr);
        EngineFixture::TearDown();
    }
    // args goes into the shell line unquoted so that it splits into words; a path with spaces must
    // be quoted by the caller. The final true captures the error stream too, so tests can match
    // refusals.
    CommandResult Vesk(const std::string& args) const {
        return RunCommand("cd " + ShellQuote(m_root.str()) + " && " +
                              ShellQuote(vesk::test::VeskToolPath()) + " " + args,
                          true);
    }
    CommandResult Build() const {
        return Vesk("pack build src out --password-file password.txt --signing-key " +
                    ShellQuote(vesk::test::DevelopmentKeyPath()));
    }
    fs::path m_src;
    fs::path m_out;
};

TEST_F(PackCommandTest, BuiltPackagesReadBackThroughTheFileManager) {
    const CommandResult built = Build();
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_NE(built.output.find("skipped (not a .lua file)"), std::string::npos);
    // Files directly in script or data land in script.zip or data.zip, while a subfolder becomes
    // its own package, as ui/panel.lua does in ui.zip. The mapping file for data sits in data/,
    // one level above its packages.
    for (const char* f : {"data/res_mapping.byte", "script/zscript/res_mapping.byte",
                          "data/zmap/res_mapping.byte", "script/zscript/script.zip",
                          "script/zscript/script.index", "script/zscript/script.zip.sig",
                          "script/zscript/ui.zip", "data/zdata/data.zip", "data/zmap/m1.zip"}) {
        EXPECT_TRUE(fs::is_regular_file(m_out / f)) << f;
    }
    // Independent readers: unzip with the password, openssl with the public key.
    EXPECT_EQ(RunCommand("unzip -P pack-word -p " +
                         ShellQuote((m_out / "script/zscript/ui.zip").string()) + " ui/panel.lua")
                  .output,
              "return 'panel'");
    // With -rawin openssl takes the package bytes as the message instead of a ready-made digest.
    EXPECT_EQ(RunCommand("openssl pkeyutl -verify -pubin -inkey " +
                         ShellQuote(VESK_SOURCE_DIR "/samples/signing/development.pub") +
                         " -rawin -in " + ShellQuote((m_out / "data/zdata/data.zip").string()) +
                         " -sigfile " + ShellQuote((m_out / "data/zdata/data.zip.sig").string()))
                  .exitCode,
              0);
    const CommandResult verified = Vesk("pack verify out --password-file password.txt");
    EXPECT_EQ(verified.exitCode, 0) << verified.output;

    // The output is a data folder: ship it and read through the manager.
    fs::copy(m_out, m_shipped, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The newline that ends password.txt is left out here, so reading also shows that the tool
    // does not take it as part of the password.
    VeskAdapter::SetAdapter(std::make_unique<PasswordAdapter>("pack-word"));
    ZFileManager::Instance().Init();
    // The manager's names carry neither the kind folder nor the .lua ending:
    // src/script/ui/panel.lua is ui/panel and src/map/m1/level.lua is m1/level. aa_ and fa8 must
    // each give their own text despite their equal hash.
    const std::pair<const char*, const char*> files[] = {
        {"main", "return 'main'"},      {"aa_", "return 'aa'"},       {"fa8", "return 'fa'"},
        {"ui/panel", "return 'panel'"}, {"ui/名字", "return 'name'"}, {"tables", "return {1, 2}"},
        {"m1/level", "return 'level'"}};
    for (const auto& [name, text] : files) {
        std::span<const std::uint8_t> bytes;
        ASSERT_TRUE(ZFileManager::Instance().ReadBytes(name, bytes)) << name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    }

    // main.lua is alone with its hash and mapped by it; aa_.lua and fa8.lua collide, so both are
    // mapped by name.
    const CommandResult listed = Vesk("pack list out/script/zscript/res_mapping.byte");
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.output.find(
                  "pack script/zscript/script: 1 by hash, 2 by name\n  aa_.lua\n  fa8.lua"),
              std::string::npos)
        << listed.output;
    // Getting 'fa' and not 'aa' shows that a colliding name picks the right entry. The match is
    // exact with the error stream included, so a successful cat prints nothing else.
    const CommandResult cat =
        Vesk("pack cat out/script/zscript/script.zip fa8.lua --password-file password.txt");
    EXPECT_EQ(cat.exitCode, 0);
    EXPECT_EQ(cat.output, "return 'fa'");
}

TEST_F(PackCommandTest, HashSharedByTwoMappingFilesIsRefusedBeforeWriting) {
    // This puts the two equal hashes in different mapping files. Within one file the names settle
    // a collision, but across two the build has to refuse.
    fs::rename(m_src / "script/fa8.lua", m_src / "data/fa8.lua");
    const CommandResult r = Build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(
        r.output.find("name hash 233965457 of aa_.lua (script/zscript/res_mapping.byte) is also "
                      "that of fa8.lua (data/res_mapping.byte)"),
        std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(m_out));
}

TEST_F(PackCommandTest, VerifyCatchesEachKindOfDamage) {
    ASSERT_EQ(Build().exitCode, 0);
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* expected;
        bool withPassword = true;
    };
    const fs::path ui = m_out / "script/zscript/ui.zip";
    const Case cases[] = {
        {"wrong password", [] {}, "cannot be read (wrong password)", false},
        {"mapping file linked to /dev/zero",
         [&] {
             // create_symlink fails on an existing path, so the real file goes first. /dev/zero
             // never ends, so verify must reject the link by its file type, not by reading it
             // through.
             fs::remove(m_out / "data/res_mapping.byte");
             fs::create_symlink("/dev/zero", m_out / "data/res_mapping.byte");
         },
         "the game refuses a mapping file that is not a regular file"},
        {"tampered package",
         [&] {
             auto b = vesk::test::ReadBytes(ui);
             b[b.size() / 2] ^= 1;
             vesk::test::WriteBytes(ui, b);
         },
         "ui.zip: signature does not verify"},
        {"missing signature", [&] { fs::remove(ui.string() + ".sig"); },
         "ui.zip: signature missing"},
        {"stale index",
         [&] {
             // This index is intact but belongs to another package, so only a comparison with
             // ui.zip can expose it.
             fs::copy_file(m_out / "data/zdata/data.index", m_out / "script/zscript/ui.index",
                           fs::copy_options::overwrite_existing);
         },
         "ui.index: does not match its package"},
        {"missing package", [&] { fs::remove(ui); }, "ui.zip: missing"},
        {"truncated mapping",
         [&] {
             auto b = vesk::test::ReadBytes(m_out / "data/res_mapping.byte");
             b.resize(b.size() - 5);
             vesk::test::WriteBytes(m_out / "data/res_mapping.byte", b);
         },
         "truncated"},
    };
    for (const Case& c : cases) {
        // A fresh build for each case keeps earlier damage from being what verify reports.
        fs::remove_all(m_out);
        ASSERT_EQ(Build().exitCode, 0);
        c.damage();
        const CommandResult r = Vesk(std::string("pack verify out") +
                                     (c.withPassword ? " --password-file password.txt" : ""));
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.what << ": " << r.output;
    }
}

// A rebuild leaves OUT_DIR holding exactly what it built: packages, indexes,
// signatures and mapping files of groups and kinds no longer in SRC_DIR go.
TEST_F(PackCommandTest, RebuildRemovesWhatAnEarlierBuildLeft) {
    ASSERT_EQ(Build().exitCode, 0);
    m_root.Write("out/data/zdata/notes.txt", "not a package file: kept");
    // Dropping script/ui removes one package of a kind that still has others, so the script
    // mapping file stays. Dropping map removes the whole kind, so its mapping file has to go as
    // well.
    fs::remove_all(m_src / "script/ui");
    fs::remove_all(m_src / "map");
    const CommandResult r = Build();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* gone :
         {"script/zscript/ui.zip", "script/zscript/ui.index", "script/zscript/ui.zip.sig",
          "data/zmap/m1.zip", "data/zmap/m1.index", "data/zmap/res_mapping.byte"}) {
        EXPECT_FALSE(fs::exists(m_out / gone)) << gone;
        EXPECT_NE(r.output.find(std::string("removed ") + gone), std::string::npos) << r.output;
    }
    for (const char* kept :
         {"script/zscript/script.zip", "script/zscript/res_mapping.byte", "data/zdata/data.zip",
          "data/res_mapping.byte", "data/zdata/notes.txt"}) {
        EXPECT_TRUE(fs::exists(m_out / kept)) << kept;
    }
    // Verify must accept the folder with notes.txt still in it, and the rewritten mapping files
    // must no longer ask for ui.zip.
    EXPECT_EQ(Vesk("pack verify out --password-file password.txt").exitCode, 0);
}

// Files the game could not read from a package, and names that are not
// UTF-8, are refused before anything is written.
TEST_F(PackCommandTest, FilesTheGameCannotReadAreRefusedBeforeWriting) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* expected;
    };
    const Case cases[] = {
        {"one byte over the reader's limit",
         [&] {
             // Sparse: no disk space, no time.
             const fs::path big = m_root.Write("src/script/extra/big.lua", "");
             // The limit is the reader's own constant, so builder and reader cannot drift apart
             // unnoticed.
             fs::resize_file(big, ZFile::kMaxFileSize + 1);
         },
         "more than the game reads from a package"},
        {"overlong UTF-8 in a name",
         [&] {
             // C0 80 is a two-byte form of U+0000, longer than needed and so invalid UTF-8. The
             // literal is split after \x80 because a hex escape takes every hex digit that
             // follows, and the b of b.lua is one.
             m_root.Write(
                 "src/script/extra/a\xC0\x80"
                 "b.lua",
                 "x");
         },
         "the name is not UTF-8"},
    };
    for (const Case& c : cases) {
        const fs::path extra = m_root.path() / "src/script/extra";
        fs::create_directories(extra);
        c.make();
        const CommandResult r = Build();
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.what << ": " << r.output;
        EXPECT_FALSE(fs::exists(m_out)) << c.what;
        fs::remove_all(extra);
    }
}

// cat tells each reason apart, by message and exit code, and --help lists them.
TEST_F(PackCommandTest, CatSaysWhyItWroteNothing) {
    ASSERT_EQ(Build().exitCode, 0);
    m_root.Write("wrong.txt", "other-word\n");
    const std::string ui = "out/script/zscript/ui.zip";
    struct Case {
        const char* what;
        std::string args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"written", ui + " ui/panel.lua --password-file password.txt", 0, ""},
        {"wrong password", ui + " ui/panel.lua --password-file wrong.txt", 3, "wrong password"},
        {"no such entry", ui + " ui/absent.lua --password-file password.txt", 4,
         "ui/absent.lua: no such entry in"},
    };
    for (const Case& c : cases) {
        const CommandResult r = Vesk("pack cat " + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    }

    // An index written before ui/名字.lua was added: the entry is written
    // from the package's directory, and the stale index reported.
    vesk::test::WriteIndexWithPython(m_out / "script/zscript/ui.index", {{"ui/panel.lua", 0}});
    const CommandResult stale =
        Vesk("pack cat " + ui + " ui/名字.lua --password-file password.txt");
    // The entry is printed even though the code is not 0, so a caller must not take 6 to mean no
    // output.
    EXPECT_EQ(stale.exitCode, 6) << stale.output;
    EXPECT_NE(stale.output.find("return 'name'"), std::string::npos);
    EXPECT_NE(stale.output.find("ui.index does not list ui/名字.lua"), std::string::npos)
        << stale.output;

    // Damaged data under a valid signature.
    auto bytes = vesk::test::ReadBytes(m_out / "script/zscript/ui.zip");
    // The first local header names ui/panel.lua; its data follows the name
    // and the extra field, after the 12-byte encryption header.
    const std::size_t name = vesk::test::FindBytes(bytes, "ui/panel.lua");
    ASSERT_NE(name, std::string::npos);
    // In a ZIP local header the 16-bit length of the extra field is stored low byte first in the
    // two bytes right before the name. The name ui/panel.lua is 12 bytes long, which is the 12
    // added below.
    const std::size_t extraLength = bytes[name - 2] | (bytes[name - 1] << 8);
    const std::size_t data = name + 12 + extraLength;
    // Offset 14 is 2 bytes past the 12-byte encryption header, so six content bytes change while
    // the header stays whole. The password check therefore still passes, and the result is a
    // damaged entry, code 5, not a wrong password, code 3.
    for (std::size_t i = data + 14; i < data + 20; ++i) {
        bytes[i] ^= 0x5A;
    }
    vesk::test::WriteBytes(m_out / "script/zscript/ui.zip", bytes);
    // Signing again makes the signature match the changed bytes, so the failure has to come from
    // the entry itself.
    vesk::test::SignPackage(m_out / "script/zscript/ui.zip");
    const CommandResult damaged =
        Vesk("pack cat " + ui + " ui/panel.lua --password-file password.txt");
    EXPECT_EQ(damaged.exitCode, 5) << damaged.output;
    EXPECT_NE(damaged.output.find("damaged entry"), std::string::npos) << damaged.output;

    const CommandResult help = Vesk("pack cat --help");
    EXPECT_NE(help.output.find("3 wrong password; 4 no such entry; 5 damaged entry"),
              std::string::npos)
        << help.output;
}

TEST_F(PackCommandTest, UsageErrorsAndUnsignedBuilds) {
    // Code 2 is for an incomplete command line; naming a source folder that does not exist is
    // complete and gives 1.
    EXPECT_EQ(Vesk("pack").exitCode, 2);
    EXPECT_EQ(Vesk("pack build src").exitCode, 2);
    EXPECT_EQ(Vesk("pack build missing out").exitCode, 1);
    // Without a key the build still succeeds, with a notice and no .sig file. cat and verify,
    // given no password either, both end with 1 on this output.
    const CommandResult unsigned_ = Vesk("pack build src out");
    EXPECT_EQ(unsigned_.exitCode, 0);
    EXPECT_NE(unsigned_.output.find("packages are unsigned"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_out / "script/zscript/script.zip.sig"));
    EXPECT_EQ(Vesk("pack cat out/script/zscript/script.zip main.lua").exitCode, 1);
    EXPECT_EQ(Vesk("pack verify out").exitCode, 1);
}

}  // namespace
