// The code-signing key pair setting as a studio meets it at configure time:
// a release without its own pair, a missing or damaged pair, and a release
// with a pair of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

using vesk::test::CommandResult;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

class CodeSigningConfigureTest : public ::testing::Test {
protected:
    CommandResult Configure(const std::string& options) const {
        return RunCommand("cmake -S " + ShellQuote(VESK_SOURCE_DIR) + " -B " +
                              ShellQuote((m_dir.path() / "build").string()) +
                              " -G Ninja -DVESK_BUILD_BENCH=OFF " + options,
                          true);
    }
    vesk::test::TempDir m_dir;
};

TEST_F(CodeSigningConfigureTest, AReleaseNeedsItsOwnValidKeyPair) {
    const std::string prefix = (m_dir.path() / "studio").string();
    ASSERT_EQ(RunCommand("openssl genpkey -algorithm ed25519 -out " + ShellQuote(prefix + ".key") +
                         " && openssl pkey -in " + ShellQuote(prefix + ".key") + " -pubout -out " +
                         ShellQuote(prefix + ".pub"))
                  .exitCode,
              0);
    m_dir.Write("damaged.key", "x");
    m_dir.Write("damaged.pub",
                "-----BEGIN PUBLIC KEY-----\nnot base64 at all!\n-----END PUBLIC KEY-----\n");
    struct Case {
        const char* name;
        std::string options;
        const char* message;
    };
    const Case refused[] = {
        {"a release without a pair", "-DVESK_CONFIG=release",
         "A release build needs its own code-signing key pair"},
        {"a pair that is not there",
         "-DVESK_CONFIG=release -DVESK_SIGNING_KEY_PAIR=" + ShellQuote(prefix + "-nope"),
         "is missing"},
        {"a damaged public key",
         "-DVESK_CONFIG=release -DVESK_SIGNING_KEY_PAIR=" +
             ShellQuote((m_dir.path() / "damaged").string()),
         "is not a PEM public key"},
    };
    for (const Case& c : refused) {
        const CommandResult run = Configure(c.options);
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ":\n" << run.output;
    }
    const CommandResult own =
        Configure("-DVESK_CONFIG=release -DVESK_SIGNING_KEY_PAIR=" + ShellQuote(prefix));
    EXPECT_EQ(own.exitCode, 0) << own.output;
    EXPECT_EQ(own.output.find("DEVELOPMENT key pair"), std::string::npos) << own.output;
}

}  // namespace
