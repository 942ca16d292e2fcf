/*
 * Compares what DeviceInfo and QualitySettings report with facts read from the host itself, so the
 * expected values follow the Linux machine that runs the tests. Mappings that depend on their
 * arguments alone, such as locale to culture name or hardware to quality level, are checked with
 * tables. Device settings and the quality level are shared state that some tests change.
 */
#include "runtime/DeviceInfo.h"

#include <gtest/gtest.h>

#include "runtime/QualitySettings.h"
#include "tests/support/HostFacts.h"

namespace {

using rt::DeviceInfo;
using vesk::test::CommandOutput;

TEST(DeviceInfo, MemoryAndProcessorsMatchTheMachine) {
    // MemTotal is in kilobytes: divided by 1024 it gives megabytes, and multiplied by 1024 below
    // it gives bytes.
    EXPECT_EQ(DeviceInfo::SystemMemorySizeMB(), vesk::test::MemInfoKb("MemTotal") / 1024);
    EXPECT_GT(DeviceInfo::AvailableMemoryBytes(), 0);
    // Free memory changes from moment to moment, so it is only held between zero and the total.
    EXPECT_LE(DeviceInfo::AvailableMemoryBytes(), vesk::test::MemInfoKb("MemTotal") * 1024);
    EXPECT_EQ(DeviceInfo::ProcessorCount(), vesk::test::OnlineProcessors());
    EXPECT_FALSE(DeviceInfo::ProcessorType().empty());
}

TEST(DeviceInfo, OperatingSystemTextNamesKernelAndDistribution) {
    const std::string text = DeviceInfo::OperatingSystem();
    // rfind with position 0 can match only at the start, so this checks a prefix without searching
    // the whole text.
    EXPECT_EQ(text.rfind("Linux " + CommandOutput("uname -r"), 0), 0u) << text;
    // The shell reads the file itself, which also resolves the quotes around the name.
    const std::string pretty = CommandOutput(". /etc/os-release && printf %s \"$PRETTY_NAME\"");
    EXPECT_NE(text.find(pretty), std::string::npos) << text;
    EXPECT_NE(text.find("64bit"), std::string::npos);
}

TEST(DeviceInfo, CultureNameFromLocale) {
    // The encoding after "." and the modifier after "@" are dropped and "_" becomes "-". The "C"
    // and "POSIX" locales name no culture and give an empty text.
    const struct {
        const char* locale;
        const char* culture;
    } cases[] = {
        {"en_US.UTF-8", "en-US"},
        {"zh_CN.GB18030", "zh-CN"},
        {"de_DE@euro", "de-DE"},
        {"fr", "fr"},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceInfo::CultureNameFromLocale(c.locale), c.culture) << c.locale;
    }
}

TEST(DeviceInfo, SettingsApplyFromJson) {
    rt::DeviceSettings settings;
    // ApplyJson returns nothing on success and an error otherwise, so std::nullopt is the good
    // result here.
    ASSERT_EQ(settings.ApplyJson(R"({"profile":"android-sim","screenWidth":1536,"screenHeight":2048,
        "safeArea":{"x":0,"y":60,"width":1536,"height":1900},"androidId":"abc123def",
        "networkTransport":"cellular","cellularCapabilities":[3],"versionCode":42})"),
              std::nullopt);
    EXPECT_EQ(settings.profile, rt::DeviceProfile::AndroidSim);
    EXPECT_EQ(settings.screenWidth, 1536);
    ASSERT_TRUE(settings.safeArea.has_value());
    EXPECT_EQ(settings.safeArea->y, 60.0f);
    EXPECT_EQ(settings.androidId, "abc123def");
    EXPECT_EQ(settings.networkTransport, rt::SimNetworkTransport::Cellular);
    EXPECT_EQ(settings.cellularCapabilities, std::vector<int>{3});
    EXPECT_EQ(settings.versionCode, 42);

    // Four kinds of bad input are refused: an unknown profile, a top level that is not an object,
    // broken syntax and a value of the wrong type.
    EXPECT_NE(settings.ApplyJson(R"({"profile":"ios"})"), std::nullopt);
    EXPECT_NE(settings.ApplyJson("[1,2]"), std::nullopt);
    EXPECT_NE(settings.ApplyJson("{broken"), std::nullopt);
    EXPECT_NE(settings.ApplyJson(R"({"screenWidth":"wide"})"), std::nullopt);
}

TEST(DeviceInfo, MachineIdComesFromTheConfiguredFileOrIsEmpty) {
    // A file that does not exist gives an empty id, not an error.
    DeviceInfo::Settings().machineIdFile = "/nonexistent/machine-id";
    EXPECT_EQ(DeviceInfo::MachineId(), "");
}

TEST(QualitySettings, InitialLevelIsTheLowerOfMemoryAndProcessors) {
    // With 16 processors memory decides the level, and with 16000 MB the processors do. In the
    // last row 3000 MB allows 1 and 6 processors allow 2, so the result is 1.
    const struct {
        int memoryMB, processors, level;
    } cases[] = {
        {1024, 16, 0}, {3000, 16, 1}, {6000, 16, 2}, {16000, 16, 3},
        {16000, 1, 0}, {16000, 3, 1}, {16000, 6, 2}, {3000, 6, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::QualitySettings::InitialLevelFor(c.memoryMB, c.processors), c.level)
            << c.memoryMB << " MB, " << c.processors << " processors";
    }
}

TEST(QualitySettings, StartsAtTheMachinesLevelAndClampsChanges) {
    const int memoryMB = static_cast<int>(vesk::test::MemInfoKb("MemTotal") / 1024);
    // Has to come before the SetQualityLevel calls below, which replace the starting level.
    EXPECT_EQ(rt::QualitySettings::GetQualityLevel(),
              rt::QualitySettings::InitialLevelFor(memoryMB, vesk::test::OnlineProcessors()));
    // Levels run from 0 to 3, so 9 becomes 3 and -2 becomes 0.
    rt::QualitySettings::SetQualityLevel(9);
    EXPECT_EQ(rt::QualitySettings::GetQualityLevel(), 3);
    rt::QualitySettings::SetQualityLevel(-2);
    EXPECT_EQ(rt::QualitySettings::GetQualityLevel(), 0);
}

}  // namespace
