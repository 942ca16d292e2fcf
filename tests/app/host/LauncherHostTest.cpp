// Runs the vesk-launcher program as users do and checks its exits and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

struct Outcome {
    // Stays -1 if the program could not be started or did not exit normally; a real exit status
    // lies between 0 and 255.
    int exitCode = -1;
    bool signalled = false;
    std::string output;  // stdout and stderr together
};

// Both strings go to the shell unquoted. env is put straight before the program path, so a
// non-empty one must end in a space, as in "SDL_AUDIODRIVER=dummy ". Paths within args must not
// contain spaces.
Outcome RunLauncher(const std::string& args, const std::string& env = {}) {
    const std::string command =
        env + std::string(VESK_BINARY_DIR) + "/bin/vesk-launcher --window none " + args + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    std::array<char, 4096> buffer{};
    // fgets takes at most 4095 characters at a time, so a longer line arrives in pieces that the
    // appending joins again. Reading to the end also keeps the program from blocking on a full
    // pipe before pclose waits for it.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        outcome.output += buffer.data();
    }
    const int status = pclose(pipe);
    outcome.signalled = WIFSIGNALED(status);
    // The exit status has a meaning only after a normal exit, so it is read only then.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class LauncherHost : public ::testing::Test {
protected:
    // The application data folder is always below m_tmp, so a run does not touch the user's own.
    std::string Folders(const std::string& shipped, const std::string& writable) const {
        return "--shipped-dir " + shipped + " --writable-dir " + writable + " --app-data-dir " +
               (m_tmp.path() / "appdata").string();
    }
    std::string Shipped() const { return std::string(VESK_BINARY_DIR) + "/shipped"; }
    vesk::test::TempDir m_tmp;
};

// Neither "new" nor "writable" exists beforehand, so the launcher has to create the parent too.
TEST_F(LauncherHost, RunsTheGivenFramesAndCreatesTheWritableFolder) {
    const auto writable = m_tmp.path() / "new" / "writable";
    const Outcome run = RunLauncher(Folders(Shipped(), writable.string()) + " --frames 5");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_directory(writable));
    EXPECT_NE(run.output.find("services initialised"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("5 frames, quit cleanly"), std::string::npos) << run.output;
}

// A non-zero exit without a signal shows that the launcher gave up by itself and did not crash.
TEST_F(LauncherHost, MissingShippedFolderFailsWithAMessage) {
    const Outcome run = RunLauncher(
        Folders((m_tmp.path() / "nope").string(), (m_tmp.path() / "w").string()) + " --frames 2");
    EXPECT_FALSE(run.signalled);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("shipped folder"), std::string::npos) << run.output;
}

TEST_F(LauncherHost, UnwritableWritableFolderFailsWithAMessage) {
    // Beneath a regular file: no folder can be made there, even as root.
    m_tmp.Write("plain", "x");
    const Outcome run =
        RunLauncher(Folders(Shipped(), (m_tmp.path() / "plain" / "w").string()) + " --frames 2");
    EXPECT_FALSE(run.signalled);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("writable folder"), std::string::npos) << run.output;
}

// Exit code 1 stands for a start-up that failed while running; a refused --answer value gives 2.
TEST_F(LauncherHost, FailedStartUpIsReportedOnStderrWithANonZeroExit) {
    // The log file beside the application data folder cannot be opened: a folder holds its name.
    std::filesystem::create_directories(m_tmp.path() / "TesselLog.log");
    const Outcome run =
        RunLauncher(Folders(Shipped(), (m_tmp.path() / "w").string()) + " --frames 3");
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("start-up failed"), std::string::npos) << run.output;
}

// A value may be empty ("seed=") or hold further equals signs ("a=b=c"). Without a separator
// ("moves") or without a key ("=3") the argument is refused, and the message quotes it.
TEST_F(LauncherHost, GameArgumentsAreKeyValuePairs) {
    const std::string folders = Folders(Shipped(), (m_tmp.path() / "w").string());
    const Outcome good =
        RunLauncher(folders + " --game-arg moves=3 --game-arg seed= --game-arg a=b=c --frames 2");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    for (const char* bad : {"moves", "=3"}) {
        const Outcome run = RunLauncher(folders + " --game-arg " + bad + " --frames 2");
        EXPECT_NE(run.exitCode, 0) << bad;
        EXPECT_NE(run.output.find(std::string("expected KEY=VALUE, got ") + bad), std::string::npos)
            << run.output;
    }
}

// Needs no folder flags, as help is printed without starting the application.
TEST_F(LauncherHost, HelpListsTheFolderFlags) {
    const Outcome run = RunLauncher("--help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* flag : {"--shipped-dir", "--writable-dir", "--app-data-dir", "--frames"}) {
        EXPECT_NE(run.output.find(flag), std::string::npos) << flag;
    }
}

// Both answers must lead to a clean exit even with no network reachable. Any other word is refused
// with exit code 2 and a message naming the flag.
TEST_F(LauncherHost, AnswerFlagTakesConfirmOrDismiss) {
    const std::string folders = Folders(Shipped(), (m_tmp.path() / "writable").string());
    for (const char* answer : {"confirm", "dismiss"}) {
        const Outcome run =
            RunLauncher(folders + " --reachability none --frames 3 --answer " + answer);
        EXPECT_EQ(run.exitCode, 0) << answer << run.output;
    }
    const Outcome bad = RunLauncher(folders + " --frames 3 --answer maybe");
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_NE(bad.output.find("--answer"), std::string::npos) << bad.output;
}

}  // namespace

// Stands outside the unnamed namespace but can still use its fixture, being in the same
// translation unit.
TEST_F(LauncherHost, AudioFlagChoosesTheDeviceAndSdlFallsBackToNull) {
    struct Case {
        const char* env;
        const char* flag;
        const char* device;
    };
    // Without a flag the null device is used. With SDL's dummy driver the sdl device opens without
    // hardware. An unknown driver makes SDL fail, and the launcher must then go on with the null
    // device and still exit with 0.
    for (const Case& c :
         {Case{"", "", "audio device null"},
          Case{"SDL_AUDIODRIVER=dummy ", " --audio sdl", "audio device sdl"},
          Case{"SDL_AUDIODRIVER=no-such-driver ", " --audio sdl", "audio device null"}}) {
        SCOPED_TRACE(c.flag);
        // c.flag is appended directly to "--frames 3", which is why the non-empty flags start with
        // a space.
        const Outcome run = RunLauncher(
            Folders(Shipped(), (m_tmp.path() / "w").string()) + " --frames 3" + c.flag, c.env);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.device), std::string::npos) << run.output;
    }
    // A device name the flag does not know is an error, unlike a known device that cannot be
    // opened.
    const Outcome bad = RunLauncher("--audio alsa");
    EXPECT_NE(bad.exitCode, 0);
}
