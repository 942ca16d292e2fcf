// The support library's shell helpers, through the real /bin/sh: what the
// tests and benchmarks build their commands from.
#include "tests/support/Shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/TempDir.h"

namespace {

using vesk::test::RunCommand;
using vesk::test::ShellQuote;

// Runs words that a shell would split, expand or execute if they went unquoted, such as $HOME,
// which would turn into a folder name.
TEST(ShellTest, AQuotedWordReachesTheProgramUnchanged) {
    const std::string words[] = {
        "",
        "plain",
        "two words",
        "it's",
        "''",
        "a'b'c",
        "$HOME",
        "`id`",
        "$(id)",
        "back\\slash",
        "semi;colon && echo no",
        "new\nline",
        "tab\there",
        "*",
        "-n",
        "\"double\"",
    };
    for (const std::string& word : words) {
        // The %s format adds no newline and reads no escapes in the word, so the output can be
        // compared exactly. Placed after the format, -n is data and not an option.
        const auto result = RunCommand("printf '%s' " + ShellQuote(word));
        EXPECT_EQ(result.exitCode, 0) << word;
        EXPECT_EQ(result.output, word);
    }
}

TEST(ShellTest, APathIsQuotedAsItsText) {
    const vesk::test::TempDir dir;
    const std::filesystem::path file = dir.Write("it's a file", "content");
    const auto result = RunCommand("cat " + ShellQuote(file));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "content");
}

TEST(ShellTest, RunCheckedThrowsUnlessTheCommandSucceeds) {
    EXPECT_NO_THROW(vesk::test::RunChecked("true"));
    EXPECT_THROW(vesk::test::RunChecked("exit 3"), std::runtime_error);
    // Here $$ is the shell's own process id, so the shell ends by a signal and not with an exit
    // code.
    EXPECT_THROW(vesk::test::RunChecked("kill -9 $$"), std::runtime_error)
        << "a signal is a failure";
}

}  // namespace
