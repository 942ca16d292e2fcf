// The launcher's folders without folder flags: the shipped folder is found
// beside the program (an installed prefix or a build folder), the player's
// folders below the XDG data folder or the home folder. Nothing of the source
// or build tree is compiled in, so a launcher moved into a prefix uses that
// prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using vesk::test::CommandResult;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

fs::path BuildLauncher() {
    return fs::canonical(fs::path(VESK_BINARY_DIR) / "bin" / "vesk-launcher");
}

// The build's launcher placed at prefix/bin as an install puts it; a hard
// link where the file system allows one, as the program is large.
fs::path PlaceLauncher(const fs::path& prefix) {
    fs::create_directories(prefix / "bin");
    const fs::path placed = prefix / "bin" / "vesk-launcher";
    std::error_code ec;
    fs::create_hard_link(BuildLauncher(), placed, ec);
    if (ec) {
        fs::copy_file(BuildLauncher(), placed);
    }
    return placed;
}

CommandResult RunProgram(const std::string& env, const fs::path& program, const std::string& args) {
    return RunCommand(env + " " + ShellQuote(program.string()) + " " + args, true);
}

bool Has(const CommandResult& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
}

TEST(LauncherDefaultFolders, BuildFolderLauncherDefaultsToTheBuildsShippedFolder) {
    const CommandResult run = RunProgram("", BuildLauncher(), "--help");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const fs::path shipped = fs::canonical(fs::path(VESK_BINARY_DIR) / "shipped");
    EXPECT_TRUE(Has(run, "--shipped-dir TEXT=" + shipped.string())) << run.output;
}

TEST(LauncherDefaultFolders, InstalledLauncherRunsFromItsPrefixAndTheUsersDataFolder) {
    const vesk::test::TempDir tmp;
    const fs::path prefix = tmp.path() / "prefix";
    const fs::path launcher = PlaceLauncher(prefix);
    const fs::path shipped = prefix / "share" / "vesk" / "shipped";
    fs::create_directories(shipped.parent_path());
    fs::copy(fs::path(VESK_BINARY_DIR) / "shipped", shipped, fs::copy_options::recursive);
    const fs::path home = tmp.path() / "home";
    const fs::path xdg = tmp.path() / "xdg";

    struct Case {
        const char* what;
        std::string env;
        fs::path dataRoot;  // where the writable and application data folders go
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set",
         "HOME=" + ShellQuote(home.string()) + " XDG_DATA_HOME=" + ShellQuote(xdg.string()),
         xdg / "vesk"},
        {"home only", "env -u XDG_DATA_HOME HOME=" + ShellQuote(home.string()),
         home / ".local" / "share" / "vesk"},
        // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
        {"relative XDG_DATA_HOME", "HOME=" + ShellQuote(home.string()) + " XDG_DATA_HOME=rel",
         home / ".local" / "share" / "vesk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult run =
            RunProgram("cd " + ShellQuote(tmp.str()) + " && " + c.env, launcher, "--frames 3");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, "shipped folder " + shipped.string() + "\n")) << run.output;
        EXPECT_TRUE(Has(run, "writable folder " + (c.dataRoot / "writable").string() + "\n"))
            << run.output;
        EXPECT_TRUE(fs::is_directory(c.dataRoot / "appdata"));
        EXPECT_TRUE(Has(run, "3 frames, quit cleanly")) << run.output;
    }
}

TEST(LauncherDefaultFolders, InstalledLauncherWithoutItsShippedFolderSaysWhichIsMissing) {
    const vesk::test::TempDir tmp;
    const fs::path launcher = PlaceLauncher(tmp.path() / "prefix");
    const CommandResult run = RunProgram("HOME=" + ShellQuote(tmp.str()), launcher, "--frames 1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    const fs::path shipped = tmp.path() / "prefix" / "share" / "vesk" / "shipped";
    EXPECT_TRUE(Has(run, "the shipped folder " + shipped.string() + " does not exist"))
        << run.output;
}

}  // namespace
