// Whole launches of the real vesk-launcher against the real `vesk patch
// server` on loopback, with patches made by `vesk sign`, `vesk bundle build`
// and `vesk patch build`: installs, bad archives, the signed game code and
// its fallback, a new application version, repair. After each launch the
// files on disk, the report, the log and (by a second launch) the stored hot
// version are checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/fixtures/WholeLaunchFixture.h"
#include "tests/support/Shell.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;
using vesk::test::PatchedCodeLine;

class WholeLaunch : public vesk::test::WholeLaunchFixture {
protected:
    // Two patches on top of the shipped 1.0.0 (1.0.1 and 1.0.2, each with new
    // game code) and one older (0.9.0) that a launch must skip.
    void MakeChain() {
        const fs::path empty = MakeDataDir("empty", {});
        BuildPatch("0.9.0", empty, MakeDataDir("v090", {{"art/old.txt", "old"}}));
        const fs::path v101 = MakeDataDir("v101", {{"art/one.txt", "one"}}, "1.0.1");
        m_p101 = BuildPatch("1.0.1", empty, v101);
        const fs::path v102 =
            MakeDataDir("v102", {{"art/one.txt", "one"}, {"data/two.txt", "two"}}, "1.0.2");
        m_p102 = BuildPatch("1.0.2", v101, v102, ListOf("1.0.1"));
    }
    void ExpectChainInstalled(const LaunchRun& run) const {
        EXPECT_EQ(WritableFile("art/one.txt"), "one");
        EXPECT_EQ(WritableFile("data/two.txt"), "two");
        EXPECT_FALSE(fs::exists(Writable() / "art/old.txt"));
        EXPECT_TRUE(Has(run, PatchedCodeLine("1.0.2"))) << run.output;
        const Json report = Report();
        EXPECT_EQ(report["hotVersion"], "1.0.2");
        EXPECT_EQ(report["gameCode"], "1.0.2");
        EXPECT_EQ(report["gameModule"], "Game.GameEntry");
        EXPECT_EQ(report["exit"], "quit");
    }
    Json m_p101;
    Json m_p102;
};

TEST_F(WholeLaunch, AFreshInstallOfAChainEndsInThePatchedGameCode) {
    MakeChain();
    const LaunchRun run = Launch();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json report = Report();
    EXPECT_EQ(report["installed"], Json::array({"1.0.1", "1.0.2"})) << run.output;
    EXPECT_EQ(report["appVersion"], "1.0.0");
    ExpectChainInstalled(run);
    EXPECT_FALSE(Has(run, PatchedCodeLine("1.0.1")));
    EXPECT_FALSE(Has(run, vesk::test::kShippedCodeLine));
    // Downloaded archives do not stay behind once unpacked.
    EXPECT_FALSE(fs::exists(Writable() / "patchs/1.0.1.zip"));
    EXPECT_FALSE(fs::exists(Writable() / "patchs/1.0.2.zip"));

    // The hot version was stored: the next launch has nothing to fetch.
    const LaunchRun again = Launch();
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Report()["installed"], Json::array());
    ExpectChainInstalled(again);
}

}  // namespace
