// vesk sign as the build and a studio run it: signatures openssl accepts,
// failures that write nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/data/CodeSignature.h"

#include "tests/support/LuaChunks.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using vesk::test::CommandResult;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

class SignCommandTest : public ::testing::Test {
protected:
    CommandResult Vesk(const std::string& args) const {
        return RunCommand("cd " + ShellQuote(m_dir.str()) + " && " +
                              ShellQuote(vesk::test::VeskToolPath()) + " " + args,
                          true);
    }
    bool OpensslVerifies(const std::string& file) const {
        const std::string path = (m_dir.path() / file).string();
        return RunCommand("openssl pkeyutl -verify -pubin -inkey " +
                          ShellQuote(VESK_SOURCE_DIR "/samples/signing/development.pub") +
                          " -rawin -in " + ShellQuote(path) + " -sigfile " +
                          ShellQuote(path + ".sig"))
                   .exitCode == 0;
    }
    const std::string m_key = ShellQuote(vesk::test::DevelopmentKeyPath());
    vesk::test::TempDir m_dir;
};

TEST_F(SignCommandTest, WritesARawSignatureBesideEachFile) {
    m_dir.Write("game.lua", "return {}\n");
    m_dir.Write("lib/util.lua", "return { x = 1 }\n");
    m_dir.Write("empty.lua", "");
    const auto run = Vesk("sign --signing-key " + m_key + " game.lua lib/util.lua empty.lua");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* file : {"game.lua", "lib/util.lua", "empty.lua"}) {
        EXPECT_EQ(fs::file_size(m_dir.path() / (std::string(file) + ".sig")), 64u) << file;
    }
    EXPECT_TRUE(OpensslVerifies("game.lua"));
    EXPECT_TRUE(OpensslVerifies("lib/util.lua"));
    // The openssl tool cannot read an empty input; the loader's verifier can.
    EXPECT_TRUE(Engine::Framework::CodeSignature::VerifyWithBuildKey(
        "", vesk::test::ReadFile(m_dir.path() / "empty.lua.sig")));
    // Ed25519 is deterministic: signing again gives the same bytes (builds agree).
    const std::string first = vesk::test::ReadFile(m_dir.path() / "game.lua.sig");
    ASSERT_EQ(Vesk("sign --signing-key " + m_key + " game.lua").exitCode, 0);
    EXPECT_EQ(vesk::test::ReadFile(m_dir.path() / "game.lua.sig"), first);
}

TEST_F(SignCommandTest, FailuresReportOnStderrAndWriteNoSignature) {
    m_dir.Write("game.lua", "return {}\n");
    m_dir.Write("not-a-key.pem", "hello\n");
    const auto rsa =
        RunCommand("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out " +
                   ShellQuote((m_dir.path() / "rsa.pem").string()));
    ASSERT_EQ(rsa.exitCode, 0);
    struct Case {
        const char* name;
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"a key that is no PEM", "sign --signing-key not-a-key.pem game.lua",
         "not a PKCS#8 PEM private key"},
        {"an RSA key", "sign --signing-key rsa.pem game.lua", "not an Ed25519 key"},
        {"a missing key", "sign --signing-key nope.pem game.lua", "cannot open nope.pem"},
        {"a missing file among good ones", "sign --signing-key " + m_key + " game.lua missing.lua",
         "cannot open missing.lua"},
    };
    for (const Case& c : cases) {
        const auto run = Vesk(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find("vesk sign: "), std::string::npos)
            << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
        EXPECT_FALSE(fs::exists(m_dir.path() / "game.lua.sig")) << c.name;
    }
    EXPECT_NE(Vesk("sign game.lua").exitCode, 0) << "--signing-key is required";
    EXPECT_NE(Vesk("sign --signing-key " + m_key).exitCode, 0) << "FILE is required";
    const auto help = Vesk("sign --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--signing-key"), std::string::npos);
}

}  // namespace
