/*
 * Checks what LogUtils sends to the engine console and the log file, and what it returns or throws
 * to its caller. Each test sets the static switch in GlobalTools, passes it to Init and then reads
 * the lines captured by the fixture's console. The switch is shared by the whole process, so a
 * test must set it before Init and not rely on the value left by another. Init writes a line of
 * its own, which is why tests that count lines after an enabled Init clear the console first.
 */
#include "framework/util/LogUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "framework/platform/GlobalTools.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::GlobalTools;
using Engine::Framework::LogUtils;

// Counts how often it is formatted, to prove a silenced log formats nothing.
struct Probe {
    // Points at a counter owned by the test, so a copy of the probe still counts in the same
    // place.
    mutable int* formatted;
};

}  // namespace

// A specialisation of an fmt template cannot be declared inside the unnamed namespace, so that
// namespace is closed before it and reopened after it. The string_view base supplies parse, which
// leaves only format to write.
template <>
struct fmt::formatter<Probe> : fmt::formatter<std::string_view> {
    auto format(const Probe& p, fmt::format_context& ctx) const {
        ++*p.formatted;
        return fmt::formatter<std::string_view>::format("probe", ctx);
    }
};

namespace {

class Logging : public vesk::test::EngineFixture {};

TEST_F(Logging, SilentBeforeInitAndWithTheSwitchOff) {
    int formatted = 0;
    LogUtils::Log("before init");
    LogUtils::Log("{0}", Probe{&formatted});
    GlobalTools::bIsOpenDebugLog = false;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    LogUtils::Log("{0}", Probe{&formatted});
    LogUtils::LogError("{0} {1", 1);  // malformed: raises nothing while silenced
    LogUtils::LogException(std::runtime_error("hidden"));
    // Covers both Probe calls: the one before Init and the one after Init with the switch off.
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(m_console.Lines().empty());
    EXPECT_FALSE(LogUtils::IsEditor());
    EXPECT_FALSE(engine().console().IsEnabled()) << "the engine console is switched off as a whole";
}

TEST_F(Logging, SeveritiesFormatsAndNullFormat) {
    GlobalTools::bIsOpenDebugLog = true;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    // Removes the banner written by Init, so the three lines counted below come from the three
    // calls.
    m_console.Clear();
    LogUtils::Log("plain");
    LogUtils::LogWarning("{0} and {1}", "a", 2);
    // A null format is replaced by a fixed text, its argument is ignored and the severity stays
    // Error.
    LogUtils::LogError(static_cast<const char*>(nullptr), 1);
    const auto lines = m_console.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].type, rt::LogType::Log);
    EXPECT_EQ(lines[1].text, "a and 2");
    EXPECT_EQ(lines[1].type, rt::LogType::Warning);
    EXPECT_EQ(lines[2].text, "(no message)");
    EXPECT_EQ(lines[2].type, rt::LogType::Error);
    EXPECT_TRUE(LogUtils::IsEditor());
    // With the log on, a malformed format throws to the caller, unlike the silenced call in the
    // previous test.
    EXPECT_THROW(LogUtils::Log("{0} {1", 1), fmt::format_error);
}

TEST_F(Logging, InitSendsTheBanner) {
    GlobalTools::bIsOpenDebugLog = true;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    EXPECT_TRUE(
        m_console.Contains("################################################################## "
                           "m_isOpenDebugLog:True"));
}

TEST_F(Logging, ExceptionGivesTwoErrorLinesAndOneReport) {
    GlobalTools::bIsOpenDebugLog = true;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    m_console.Clear();
    LogUtils::LogException(std::runtime_error("it broke"));
    const auto lines = m_console.Lines();
    // One call gives the message with its trace, then the trace alone, then the engine's own
    // exception report.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].type, rt::LogType::Error);
    // rfind with position 0 can only match at the start, so this tests a prefix. The trace that
    // follows differs from run to run and is not compared.
    EXPECT_EQ(lines[0].text.rfind("[exception]exception=it broke,stacktrace=", 0), 0u)
        << lines[0].text;
    EXPECT_EQ(lines[1].type, rt::LogType::Error);
    EXPECT_NE(lines[0].text.find(lines[1].text), std::string::npos)
        << "the trace appears in both lines";
    EXPECT_EQ(lines[2].type, rt::LogType::Exception);
}

TEST_F(Logging, DesktopPlatformKeepsALogFileBesideTheDataFolder) {
    GlobalTools::bIsOpenDebugLog = true;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    LogUtils::Log("to the file");
    const auto file = std::filesystem::path(m_appData).parent_path() / "TesselLog.log";
    // The file is read straight after the call, with no shutdown between them, so a line must
    // reach the file as it is logged, with its line end.
    EXPECT_NE(vesk::test::ReadFile(file).find("to the file\n"), std::string::npos);
}

TEST_F(Logging, MobilePlatformOpensNoFile) {
    // The platform must be set before Init, because Init is where the log file is opened.
    engine().application().platform = rt::RuntimePlatform::Android;
    GlobalTools::bIsOpenDebugLog = true;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    LogUtils::Log("nowhere");
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(m_appData).parent_path() / "TesselLog.log"));
}

TEST_F(Logging, UnopenableLogFilePropagatesOutOfInit) {
    // A data folder beneath a regular file: the log file's folder cannot exist.
    m_root.Write("plain-file", "x");
    // The log goes beside the data folder, so its path would be plain-file/TesselLog.log, with a
    // regular file standing where a folder is needed.
    engine().application().dataPath = (m_root.path() / "plain-file" / "data").string();
    GlobalTools::bIsOpenDebugLog = true;
    EXPECT_THROW(LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog),
                 std::runtime_error);
}

}  // namespace

namespace {

TEST_F(Logging, LogIfFailedLogsOneErrorLineOnlyForAFailure) {
    GlobalTools::bIsOpenDebugLog = true;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    m_console.Clear();
    // A success returns true and writes nothing, so a caller can wrap any status without adding
    // noise.
    EXPECT_TRUE(LogUtils::LogIfFailed(rt::Status::Ok(), "Saving"));
    EXPECT_TRUE(m_console.Lines().empty());
    EXPECT_FALSE(LogUtils::LogIfFailed(rt::Status::NoSpace("/d/prefs.json: full"), "Saving"));
    // Without a context argument the line is the status text alone. With "Saving" the context and
    // ": " come first.
    EXPECT_FALSE(LogUtils::LogIfFailed(rt::Status::NotFound("/d/v.json: absent")));
    const auto lines = m_console.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, rt::LogType::Error);
    EXPECT_EQ(lines[0].text, "Saving: /d/prefs.json: full");
    EXPECT_EQ(lines[1].text, "/d/v.json: absent");
}

// A silenced log still reports the failure to the caller.
TEST_F(Logging, LogIfFailedStillFailsWithTheSwitchOff) {
    GlobalTools::bIsOpenDebugLog = false;
    LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
    EXPECT_FALSE(LogUtils::LogIfFailed(rt::Status::Error("x"), "Saving"));
    EXPECT_TRUE(m_console.Lines().empty());
}

}  // namespace
