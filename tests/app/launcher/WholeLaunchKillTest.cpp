// Whole launches of the real vesk-launcher killed on the spot at named
// points of installing two patches (the test build's VESK_STOP_AT), each
// followed by an offline launch and an online one: every launch must play
// exactly the files of one hot version and report that version.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Shell.h"
#include "tests/fixtures/WholeLaunchFixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;
using vesk::test::PatchedCodeLine;

using FileSet = std::map<std::string, std::string>;

// Sets VESK_STOP_AT for the launches made while it lives.
class StopAt {
public:
    explicit StopAt(const std::string& point) { ::setenv("VESK_STOP_AT", point.c_str(), 1); }
    ~StopAt() { ::unsetenv("VESK_STOP_AT"); }
    StopAt(const StopAt&) = delete;
    StopAt& operator=(const StopAt&) = delete;
};

class WholeLaunchKill : public vesk::test::WholeLaunchFixture {
protected:
    void SetUp() override {
        WholeLaunchFixture::SetUp();
        const fs::path v101 = MakeDataDir("v101", Files101(), "1.0.1");
        BuildPatch("1.0.1", MakeDataDir("empty", {}), v101);
        const std::string list = ListOf("1.0.1");
        BuildPatch("1.0.2", v101, MakeDataDir("v102", Files102(), "1.0.2"), list);
    }
    static FileSet Files101() { return {{"art/one.txt", "one 1.0.1"}, {"data/two.txt", "two"}}; }
    static FileSet Files102() {
        return {{"art/one.txt", "one 1.0.2"}, {"data/two.txt", "two"}, {"data/three.txt", "3"}};
    }
    void ForgetTheInstall() const {
        fs::remove_all(Writable());
        fs::remove_all(Work() / "appdata");
        fs::remove_all(fs::path(Writable().string() + "-prefs"));
    }
    // The launch ran the game of `version` and the folder holds exactly its files.
    void ExpectExactly(const LaunchRun& run, const std::string& version) const {
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Json report = Report();
        EXPECT_EQ(report["hotVersion"], version) << run.output;
        const bool shipped = version == "1.0.0";
        EXPECT_EQ(report["gameCode"], shipped ? "shipped" : version);
        EXPECT_TRUE(Has(run, shipped ? vesk::test::kShippedCodeLine : PatchedCodeLine(version)))
            << run.output;
        const FileSet expected = shipped ? FileSet{} : version == "1.0.1" ? Files101() : Files102();
        for (const std::string name : {"art/one.txt", "data/two.txt", "data/three.txt"}) {
            const auto it = expected.find(name);
            EXPECT_EQ(WritableFile(name), it == expected.end() ? "" : it->second) << name;
        }
        if (!shipped) {
            EXPECT_EQ(WritableFile("art/package_code.bundle"),
                      vesk::test::ReadFile(Work() / "data" / ("v" + Digits(version)) /
                                           "art/package_code.bundle"));
        }
        EXPECT_FALSE(fs::exists(Writable() / "patchstaging"));
    }
    static std::string Digits(std::string version) {
        std::erase(version, '.');
        return version;
    }

    struct Case {
        const char* point;
        const char* offlineVersion;  // what the offline launch after the kill plays
    };
    void KillThenLaunch(const Case& c) {
        SCOPED_TRACE(c.point);
        ForgetTheInstall();
        {
            const StopAt stop(c.point);
            const LaunchRun killed = Launch();
            ASSERT_EQ(killed.exitCode, -1) << "not stopped at " << c.point << "\n" << killed.output;
        }
        ExpectExactly(Launch({"--reachability", "none"}), c.offlineVersion);
        ExpectExactly(Launch(), "1.0.2");
    }
};

// Each archive moves four files: its changes, the game code and the list.
TEST_F(WholeLaunchKill, AtEachPointOfTheFirstInstall) {
    for (const Case c : {Case{"install.unpacked", "1.0.0"}, Case{"install.marked", "1.0.1"},
                         Case{"install.saved", "1.0.1"}, Case{"install.moved@1", "1.0.1"},
                         Case{"install.moved@3", "1.0.1"}, Case{"install.finished", "1.0.1"}}) {
        KillThenLaunch(c);
    }
}

TEST_F(WholeLaunchKill, AtEachPointOfTheSecondInstall) {
    for (const Case c : {Case{"install.unpacked@2", "1.0.1"}, Case{"install.marked@2", "1.0.2"},
                         Case{"install.moved@5", "1.0.2"}, Case{"install.moved@8", "1.0.2"},
                         Case{"install.finished@2", "1.0.2"}}) {
        KillThenLaunch(c);
    }
}

}  // namespace
