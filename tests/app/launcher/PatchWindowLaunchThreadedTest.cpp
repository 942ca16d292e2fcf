// The progress window through a whole launch on the manual clock: a patch
// chain downloaded from a loopback CDN and unpacked, the window's texts at
// each step read back from its widgets and from the widget renderer's log
// lines, and the game closing the window after the reload on the way into
// the game destroyed its instance (AddressSanitizer catches any touch of it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/launcher/LauncherController.h"
#include "app/launcher/PatchWindow.h"
#include "framework/data/PathTools.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/WidgetRenderer.h"
#include "tests/app/launcher/LauncherFixture.h"
#include "tests/support/PatchWindowTree.h"

namespace {

namespace fs = std::filesystem;
using T = LauncherStateType;

// The window as its template would give it; the reload destroys the instance
// as the resource manager's clear does.
struct WindowServices final : ILauncherServices {
    rt::GameObject* instance = nullptr;
    rt::GameObject* InstantiatePatchWindowTemplate(const std::string& /*templatePath*/) override {
        instance = &vesk::test::BuildPatchWindowTree();
        return instance;
    }
    void ReloadResources() override { rt::Destroy(instance); }
    std::unique_ptr<Engine::Framework::IModule> CreateGameModule() override { return nullptr; }
};

class PatchWindowLaunchThreaded : public vesk::test::LauncherFixture {
protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        auto services = std::make_unique<WindowServices>();
        m_window = services.get();
        Launcher().SetServices(std::move(services));
        // The sample texts; without a data passphrase the tables read as plain JSON.
        fs::create_directories(fs::path(m_shipped) / "data");
        for (const char* table : {"IdArray.json", "Language_10001_10200.json"}) {
            fs::copy_file(fs::path(VESK_SOURCE_DIR) / "samples/content/tables" / table,
                          fs::path(m_shipped) / "data" / table);
        }
        rt::WidgetRenderer::Options options;
        options.output = [this](std::string_view text) { m_uiLines += text; };
        rt::GameObject::Create("renderer").AddComponent<rt::WidgetRenderer>(std::move(options));
    }
    std::string TextAt(const char* path) const {
        return m_window->instance->transform()
            .Find(path)
            ->gameObject()
            .GetComponent<rt::Text>()
            ->text;
    }
    WindowServices* m_window = nullptr;
    std::string m_uiLines;
};

TEST_F(PatchWindowLaunchThreaded, TheWindowFollowsALaunchAndIsClosedAfterTheReload) {
    ASSERT_TRUE(Versions().SaveHotVersion("1.2.5"));
    const auto p126 = Serve("1.2.6", {{"art/a.txt", "a6"}}, "art/a.txt|1.2.6\n");
    const auto p127 = Serve("1.2.7", {{"art/b.txt", "b7"}}, "art/a.txt|1.2.6\nart/b.txt|1.2.7\n");
    ReplyVersion(UpdateRecord({Record(p127), Record(p126)}));
    Launcher().StartLauncher();
    ASSERT_NE(Launcher().patchWindow, nullptr);
    EXPECT_EQ(TextAt(PatchWindow::VERSION_TEXT_PATH), "App 1.2.0  Resources 1.2.5");
    EXPECT_EQ(TextAt(PatchWindow::MESSAGE_TEXT_PATH), "Checking for updates...");

    const std::string total = PatchWindow::FormatSize(
        static_cast<std::int64_t>(p126.content.size() + p127.content.size()));
    std::vector<std::string> percents;
    bool sawDownload = false;
    bool sawUnzip = false;
    ASSERT_TRUE(FramesUntil([&] {
        const int state = Launcher().GetLauncherState();
        if (state == T::PatchDownload && !sawDownload) {
            sawDownload = true;
            // The window is told of the state before the state totals the
            // sizes; the refresh 0.1 s later shows them.
            Step(std::chrono::milliseconds(100));
            EXPECT_EQ(TextAt(PatchWindow::MESSAGE_TEXT_PATH)
                          .rfind("Downloading update 1.2.7 (" + total + ") at ", 0),
                      0u)
                << TextAt(PatchWindow::MESSAGE_TEXT_PATH);
        }
        if (state == T::PatchUnzip && !sawUnzip) {
            sawUnzip = true;
            EXPECT_EQ(TextAt(PatchWindow::MESSAGE_TEXT_PATH),
                      "Unpacking update 1 of 2 (version 1.2.6)");
        }
        percents.push_back(TextAt(PatchWindow::PERCENT_TEXT_PATH));
        if (state == T::ReadyToEnter) {
            Step(std::chrono::milliseconds(250));
        }
        return Launcher().IsLauncherDone();
    }));
    EXPECT_TRUE(sawDownload);
    EXPECT_TRUE(sawUnzip);
    for (const std::string& percent : percents) {
        if (percent != PatchWindow::CHECKING_TEXT) {
            ASSERT_EQ(percent.back(), '%');
            EXPECT_LE(std::stoi(percent), 100) << percent;
        }
    }
    EXPECT_EQ(percents.back(), "100%");
    EXPECT_EQ(Launcher().launchRecord.installed, (std::vector<std::string>{"1.2.6", "1.2.7"}));
    EXPECT_NE(m_uiLines.find("[ui] MessageText: Downloading update 1.2.7"), std::string::npos)
        << m_uiLines;
    EXPECT_NE(m_uiLines.find("[ui] MessageText: Ready. Entering the game..."), std::string::npos)
        << m_uiLines;

    // The patch module goes, the instance went with the reload; the game
    // module's start-up callback closes the window frames later.
    Launcher().StopLauncher();
    Step();
    ASSERT_EQ(engine().world().Find("ui_patch_window"), nullptr);
    Step(std::chrono::milliseconds(100), 3);
    ASSERT_NE(Launcher().patchWindow, nullptr);
    Launcher().ClosePatchWindow();
    EXPECT_EQ(Launcher().patchWindow, nullptr);
    Step(std::chrono::milliseconds(100), 3);
}

// A patch set the disk cannot hold is not downloaded at all, and the ready
// line says why the installed version starts.
TEST_F(PatchWindowLaunchThreaded, ADownloadSetTooBigForTheDiskIsRefusedAndTheWindowSaysSo) {
    Versions().SaveHotVersion("1.2.5");
    const auto p126 = Serve("1.2.6", {{"art/a.txt", "a6"}}, "art/a.txt|1.2.6\n");
    nlohmann::json record = Record(p126);
    record["capacity"] = std::to_string(std::int64_t{1} << 60);
    ReplyVersion(UpdateRecord({record}));
    Launcher().StartLauncher();
    ASSERT_TRUE(FramesUntil([&] {
        if (Launcher().GetLauncherState() == T::ReadyToEnter) {
            Step(std::chrono::milliseconds(250));
        }
        return Launcher().IsLauncherDone();
    }));
    EXPECT_EQ(TextAt(PatchWindow::MESSAGE_TEXT_PATH),
              "Not enough free space for the update. Starting the installed version 1.2.5...");
    EXPECT_TRUE(m_console.Contains("Launcher: not enough disk space for the update"));
    EXPECT_TRUE(Launcher().launchRecord.installed.empty());
    EXPECT_FALSE(fs::exists(fs::path(Engine::Framework::PathTools::PatchsDownloadPath()) /
                            "1.2.6.zip.download"));
    Launcher().StopLauncher();
    Step();
}

}  // namespace
