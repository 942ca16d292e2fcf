// vesk sign as the build and a studio run it: signatures openssl accepts,
// failures that write nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/data/CodeSignature.h"
#include "framework/util/Base64.h"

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
    // The command runs inside the temporary directory, so tests can name files by relative paths.
    // The argument true adds stderr to the output, where the failure messages are expected.
    CommandResult Vesk(const std::string& args) const {
        return RunCommand("cd " + ShellQuote(m_dir.str()) + " && " +
                              ShellQuote(vesk::test::VeskToolPath()) + " " + args,
                          true);
    }
    // The openssl tool checks the signature independently: the signed message
    // is the signature file's two header lines followed by the file's bytes.
    bool OpensslVerifies(const std::string& file) const {
        const std::string path = (m_dir.path() / file).string();
        const std::string sig = vesk::test::ReadFile(path + ".sig");
        // Finds the start of the third line. With version 1.0.3 the first line takes 22 bytes and
        // the second 14, newlines included, so headerEnd is 36. What follows is "ed25519 " and the
        // Base64 text.
        const std::size_t headerEnd = sig.find('\n', sig.find('\n') + 1) + 1;
        const std::string base64 = sig.substr(headerEnd + std::string("ed25519 ").size());
        const auto raw = Engine::Framework::Base64::Decode(base64);
        m_dir.Write("message.bin", sig.substr(0, headerEnd) + vesk::test::ReadFile(path));
        // openssl expects the signature as raw bytes, not as Base64.
        m_dir.Write("raw.sig", std::string(raw.begin(), raw.end()));
        // -rawin hands over the message itself and not a digest of it, which Ed25519 needs because
        // it signs the whole message.
        return RunCommand("openssl pkeyutl -verify -pubin -inkey " +
                          ShellQuote(VESK_SOURCE_DIR "/samples/signing/development.pub") +
                          " -rawin -in " + ShellQuote((m_dir.path() / "message.bin").string()) +
                          " -sigfile " + ShellQuote((m_dir.path() / "raw.sig").string()))
                   .exitCode == 0;
    }
    // Already quoted for the shell, so it goes into the command strings as it is; quoting it again
    // would break the path.
    const std::string m_key = ShellQuote(vesk::test::DevelopmentKeyPath());
    vesk::test::TempDir m_dir;
};

TEST_F(SignCommandTest, WritesASignatureNamingTheVersionBesideEachFile) {
    m_dir.Write("game.lua", "return {}\n");
    m_dir.Write("lib/util.lua", "return { x = 1 }\n");
    // An empty file is a case of its own: the signed message is then the two header lines and
    // nothing more.
    m_dir.Write("empty.lua", "");
    const auto run =
        Vesk("sign --signing-key " + m_key + " --version 1.0.3 game.lua lib/util.lua empty.lua");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    using Engine::Framework::CodeSignature;
    for (const char* file : {"game.lua", "lib/util.lua", "empty.lua"}) {
        const std::string sig = vesk::test::ReadFile(m_dir.path() / (std::string(file) + ".sig"));
        EXPECT_TRUE(sig.starts_with("vesk-code-signature 2\nversion 1.0.3\ned25519 ")) << sig;
        // The check gives back the version named in the signature when it holds, and no value when
        // it does not, so one comparison covers both the signature and the version.
        EXPECT_EQ(
            CodeSignature::VerifyCodeWithBuildKey(vesk::test::ReadFile(m_dir.path() / file), sig),
            "1.0.3")
            << file;
    }
    EXPECT_TRUE(OpensslVerifies("game.lua"));
    EXPECT_TRUE(OpensslVerifies("lib/util.lua"));
    // The version is part of what is signed: naming another one breaks it.
    std::string sig = vesk::test::ReadFile(m_dir.path() / "game.lua.sig");
    // The new version is as long as the old one, so the file keeps its layout and the check fails
    // because of the signed content, not because the text cannot be parsed.
    sig.replace(sig.find("1.0.3"), 5, "1.0.9");
    EXPECT_EQ(CodeSignature::VerifyCodeWithBuildKey("return {}\n", sig), std::nullopt);
    // Ed25519 is deterministic: signing again gives the same bytes (builds agree).
    const std::string first = vesk::test::ReadFile(m_dir.path() / "game.lua.sig");
    ASSERT_EQ(Vesk("sign --signing-key " + m_key + " --version 1.0.3 game.lua").exitCode, 0);
    EXPECT_EQ(vesk::test::ReadFile(m_dir.path() / "game.lua.sig"), first);
}

TEST_F(SignCommandTest, FailuresReportOnStderrAndWriteNoSignature) {
    m_dir.Write("game.lua", "return {}\n");
    m_dir.Write("not-a-key.pem", "hello\n");
    // openssl writes this key as PKCS#8 PEM, so it gets past the check that stops not-a-key.pem
    // and has to be refused for its algorithm.
    const auto rsa =
        RunCommand("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out " +
                   ShellQuote((m_dir.path() / "rsa.pem").string()));
    ASSERT_EQ(rsa.exitCode, 0);
    struct Case {
        const char* name;
        std::string args;
        const char* message;
    };
    // In the case with a missing file, game.lua comes first and could be signed. That no signature
    // may appear for it means one unreadable file stops the whole run before anything is written.
    // "1.0" has two parts where three are needed, and "1.0.01" has a leading zero.
    const Case cases[] = {
        {"a key that is no PEM", "sign --signing-key not-a-key.pem --version 1.0.1 game.lua",
         "not a PKCS#8 PEM private key"},
        {"an RSA key", "sign --signing-key rsa.pem --version 1.0.1 game.lua", "not an Ed25519 key"},
        {"a missing key", "sign --signing-key nope.pem --version 1.0.1 game.lua",
         "cannot read nope.pem"},
        {"a missing file among good ones",
         "sign --signing-key " + m_key + " --version 1.0.1 game.lua missing.lua",
         "cannot read missing.lua"},
        {"a version that is no version", "sign --signing-key " + m_key + " --version 1.0 game.lua",
         "--version: \"1.0\" is not a version"},
        {"a version with leading zeros",
         "sign --signing-key " + m_key + " --version 1.0.01 game.lua", "is not a version"},
    };
    for (const Case& c : cases) {
        const auto run = Vesk(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find("vesk sign: "), std::string::npos)
            << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
        // The cases share one directory and nothing is removed between them, so a signature
        // written by one would also fail those after it.
        EXPECT_FALSE(fs::exists(m_dir.path() / "game.lua.sig")) << c.name;
    }
    // Leaving out a required argument is tested for a non-zero exit code alone, not for a
    // particular code or message.
    EXPECT_NE(Vesk("sign --version 1.0.1 game.lua").exitCode, 0) << "--signing-key is required";
    EXPECT_NE(Vesk("sign --signing-key " + m_key + " game.lua").exitCode, 0)
        << "--version is required";
    EXPECT_NE(Vesk("sign --signing-key " + m_key + " --version 1.0.1").exitCode, 0)
        << "FILE is required";
    const auto help = Vesk("sign --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--signing-key"), std::string::npos);
}

}  // namespace
