// vesk-launcher --package-password-file: the development adapter's password
// comes from a file, never from the code; a file without one is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

using vesk::test::RunCommand;
using vesk::test::ShellQuote;

class LauncherPackagePassword : public ::testing::Test {
protected:
    // Only the password file varies between launches; everything else is a valid two-frame run, so
    // a failure points at that file. The paths are quoted for the shell.
    vesk::test::CommandResult Launch(const std::string& passwordFile) const {
        return RunCommand(std::string(VESK_BINARY_DIR) + "/bin/vesk-launcher --window none --shipped-dir " +
                              ShellQuote(std::string(VESK_BINARY_DIR) + "/shipped") +
                              " --writable-dir " + ShellQuote(m_tmp.str() + "/w") +
                              " --app-data-dir " + ShellQuote(m_tmp.str() + "/a") +
                              " --frames 2 --package-password-file " + ShellQuote(passwordFile),
                          true);
    }
    vesk::test::TempDir m_tmp;
};

TEST_F(LauncherPackagePassword, FileWithAPasswordRunsAndAnEmptyOneIsRefused) {
    // The line break at the end is what an editor leaves and must not make the file unusable.
    const auto good = m_tmp.Write("pw.txt", "package-word\n");
    const auto run = Launch(good.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The output must not contain the password even when the run succeeds.
    EXPECT_EQ(run.output.find("package-word"), std::string::npos);  // never echoed

    // A file with only a line break counts as holding no password and is refused with exit code 2.
    const auto empty = m_tmp.Write("empty.txt", "\n");
    const auto refused = Launch(empty.string());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.output.find("no package password in it"), std::string::npos)
        << refused.output;
    // A file that does not exist must fail too, instead of running without a password.
    EXPECT_NE(Launch(m_tmp.str() + "/missing.txt").exitCode, 0);
}

}  // namespace
