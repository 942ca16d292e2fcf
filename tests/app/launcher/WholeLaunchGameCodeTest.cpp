// Whole launches of the real vesk-launcher with game code that a version
// server should not be able to impose: older signed code delivered as a
// newer patch, and code that never returns from its frame call while the
// player's system asks the process to end.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/fixtures/WholeLaunchFixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;

// Game code whose every Update call loops, catching what it can.
const std::string kLoopingCode =
    "local E = {}\n"
    "E.__index = E\n"
    "function E.new() return setmetatable({}, E) end\n"
    "function E:Init(done) done() end\n"
    "function E:Update()\n"
    "  host.log('a looping frame call began')\n"
    "  while true do pcall(function() while true do end end) end\n"
    "end\n"
    "return { Game = { GameEntry = E } }\n";

class WholeLaunchGameCode : public vesk::test::WholeLaunchFixture {
protected:
    void ServeLoopingPatch() const {
        BuildPatch(
            "1.0.1", MakeDataDir("empty", {}),
            MakeDataDir("v101", {{"art/one.txt", "one"}}, "1.0.1", Signing::Good, kLoopingCode));
    }
};

TEST_F(WholeLaunchGameCode, OlderCodeInANewerPatchIsRefusedAndTheShippedGameRuns) {
    const fs::path empty = MakeDataDir("empty", {});
    const fs::path v102 = MakeDataDir("v102", {{"art/one.txt", "one"}}, "1.0.2");
    BuildPatch("1.0.2", empty, v102);
    const LaunchRun first = Launch();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_TRUE(Has(first, "patched game code 1.0.2 started")) << first.output;
    EXPECT_EQ(Report()["gameCode"], "1.0.2");

    // 1.0.3 carries the 1.0.1 code, validly signed for 1.0.1.
    const fs::path v103 = MakeDataDir("v103", {{"art/one.txt", "one"}}, "1.0.1");
    BuildPatch("1.0.3", v102, v103, ListOf("1.0.2"));
    const LaunchRun second = Launch();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(Has(second, "patched game code 1.0.1 started")) << second.output;
    EXPECT_TRUE(Has(second,
                    "the game code 1.0.1 is older than the game code 1.0.2 that has "
                    "already run on this install"))
        << second.output;
    EXPECT_TRUE(Has(second, "block puzzle 1.0.0 started")) << second.output;
    const Json report = Report();
    EXPECT_EQ(report["gameCode"], "shipped");
    EXPECT_EQ(report["gameModule"], "Game.GameEntry");
}

TEST_F(WholeLaunchGameCode, ALoopingFrameCallEndsOnSigterm) {
    ServeLoopingPatch();
    // Frames cannot end the run on their own: the budget stops the code after
    // two frames and the shipped game (which waits an hour per move) follows,
    // so the SIGTERM sent while the first looping call runs is what ends it.
    const LaunchRun run = Launch(
        {"--game-arg", "delay=3600"},
        [](const std::string& output) {
            return output.find("a looping frame call began") != std::string::npos;
        },
        SIGTERM);
    ASSERT_TRUE(run.signalled) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run, "the application is quitting")) << run.output;
    EXPECT_EQ(Report()["exit"], "signal");
}

TEST_F(WholeLaunchGameCode, CodeThatKeepsSpendingTheFrameBudgetIsStoppedAndTheShippedGamePlays) {
    ServeLoopingPatch();
    const LaunchRun run = Launch();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run,
                    "[script] Game.GameEntry stopped: the game code spent the instruction "
                    "budget of the frame (200000000) in 2 frames in a row"))
        << run.output;
    EXPECT_TRUE(Has(run, "falling back to the shipped game code")) << run.output;
    EXPECT_TRUE(Has(run, "block puzzle 1.0.0 over")) << "the shipped game plays to its end\n"
                                                     << run.output;
    const Json report = Report();
    EXPECT_EQ(report["gameCode"], "shipped");
    EXPECT_EQ(report["hotVersion"], "1.0.0");
    EXPECT_EQ(report["exit"], "quit");
}

}  // namespace
