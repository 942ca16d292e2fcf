// How vesk-launcher turns its flags into screenshots and a renderer: the
// screenshot flags in pairs or as one {frame} pattern, and a window that
// cannot open falling back to text with one log line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/launcher/LauncherWindow.h"
#include "runtime/GameObject.h"
#include "runtime/ui/WidgetRenderer.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Shots = std::vector<std::pair<std::int64_t, std::string>>;

Shots Flatten(const std::vector<rt::SdlRenderer::Screenshot>& shots) {
    Shots flat;
    for (const auto& s : shots) {
        flat.emplace_back(s.frame, s.path);
    }
    return flat;
}

TEST(LauncherWindowScreenshots, ComeInPairsOrFromOnePattern) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::int64_t> frames;
        Shots want;
        bool ok;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}, true},
        {{"a.png", "b.png"}, {10, 20}, {{10, "a.png"}, {20, "b.png"}}, true},
        {{"s-{frame}.png"}, {5}, {{5, "s-5.png"}}, true},
        {{"s-{frame}-{frame}.png"}, {5, 60}, {{5, "s-5-5.png"}, {60, "s-60-60.png"}}, true},
        {{"a.png"}, {5, 60}, {}, false},  // two frames, one file without the pattern
        {{"a.png", "b.png"}, {5}, {}, false},
        {{}, {5}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.files) + " " + testing::PrintToString(c.frames));
        WindowChoice choice;
        choice.screenshotFiles = c.files;
        choice.screenshotFrames = c.frames;
        std::vector<rt::SdlRenderer::Screenshot> shots;
        const std::string error = ScreenshotsOf(choice, shots);
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(Flatten(shots), c.want);
        }
    }
}

class LauncherWindowTest : public vesk::test::EngineFixture {};

TEST_F(LauncherWindowTest, AWindowThatCannotOpenFallsBackToTextWithOneLine) {
    OpenDebugLog();
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    WindowChoice choice;
    choice.window = "sdl";
    // Standard output of a test is no terminal: log lines.
    EXPECT_EQ(AttachRenderer(choice, m_shipped, {}), E_WindowKind::None);
    rt::GameObject* holder = engine().world().Find("WidgetRenderer");
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(holder->GetComponent<rt::WidgetRenderer>(), nullptr);
    std::size_t lines = 0;
    for (const auto& line : m_console.Lines()) {
        lines += line.text.find("Window: no window (") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1u);
}

TEST_F(LauncherWindowTest, NoneShowsLogLinesEvenWithADisplay) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowChoice choice;
    choice.window = "none";
    EXPECT_EQ(AttachRenderer(choice, m_shipped, {}), E_WindowKind::None);
    choice.window.clear();  // a display is there: the window
    EXPECT_EQ(AttachRenderer(choice, m_shipped, {}), E_WindowKind::Sdl);
}

}  // namespace
