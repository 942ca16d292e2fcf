#include "runtime/ui/WidgetRenderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/Toggle.h"
#include "runtime/ui/UiInput.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/Shell.h"

namespace {

constexpr const char* kErase2 = "\x1b[2F\x1b[J";

// A small window: a status text, a bar, a dialog with a note and two buttons.
struct Window {
    rt::GameObject* root;
    rt::Text* status;
    rt::Slider* bar;
    rt::GameObject* dialog;
    rt::Text* note;
    rt::Button* later;
    rt::Button* update;
};

rt::GameObject& ChildOf(rt::GameObject& parent, const std::string& name) {
    rt::GameObject& child = rt::GameObject::Create(name);
    child.transform().SetParent(&parent.transform(), false);
    return child;
}

rt::Button& AddButton(rt::GameObject& parent, const std::string& name, const std::string& label) {
    rt::GameObject& object = ChildOf(parent, name);
    ChildOf(object, "Label").AddComponent<rt::Text>().text = label;
    return object.AddComponent<rt::Button>();
}

Window BuildWindow() {
    Window w{};
    w.root = &rt::GameObject::Create("window");
    w.status = &ChildOf(*w.root, "Status").AddComponent<rt::Text>();
    w.status->text = "checking";
    w.bar = &ChildOf(*w.root, "Bar").AddComponent<rt::Slider>();
    w.bar->SetValue(0.5f);
    w.dialog = &ChildOf(*w.root, "Dialog");
    w.note = &ChildOf(*w.dialog, "Note").AddComponent<rt::Text>();
    w.note->text = "update?";
    w.later = &AddButton(*w.dialog, "Later", "Later");
    w.update = &AddButton(*w.dialog, "Update", "Update");
    return w;
}

class WidgetRendererTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine().application().SetPlaying(true);
    }
    rt::WidgetRenderer& AddRenderer(rt::WidgetRenderer::Mode mode, int keyFd = -1) {
        rt::WidgetRenderer::Options options;
        options.mode = mode;
        options.output = [this](std::string_view text) { m_out += text; };
        options.keyFd = keyFd;
        options.width = 40;
        rt::GameObject& host = rt::GameObject::Create("renderer");
        return host.AddComponent<rt::WidgetRenderer>(std::move(options));
    }
    std::string Take() {
        std::string out;
        out.swap(m_out);
        return out;
    }
    std::string m_out;
};

TEST_F(WidgetRendererTest, LogLinesOnePerChangeOfAShownText) {
    Window w = BuildWindow();
    AddRenderer(rt::WidgetRenderer::Mode::LogLines);
    Step();
    EXPECT_EQ(Take(),
              "[ui] Status: checking\n[ui] Note: update?\n[ui] Label: Later\n[ui] Label: Update\n");
    Step(std::chrono::microseconds(16'667), 5);
    EXPECT_EQ(Take(), "") << "nothing changed";
    w.status->text = "downloading";
    w.bar->SetValue(0.7f);  // bars give no lines
    Step();
    EXPECT_EQ(Take(), "[ui] Status: downloading\n");
    rt::SetShown(w.dialog, false);
    w.note->text = "changed while hidden";
    Step();
    EXPECT_EQ(Take(), "");
    rt::SetShown(w.dialog, true);
    Step();
    EXPECT_EQ(Take(), "[ui] Note: changed while hidden\n");
    w.status->text = "";
    Step();
    EXPECT_EQ(Take(), "") << "an empty text gives no line";
    w.status->text = "two\nlines\x1b[2J";
    Step();
    EXPECT_EQ(Take(), "[ui] Status: two lines [2J\n") << "one line, control characters as spaces";
}

TEST_F(WidgetRendererTest, TerminalBlockShowsTheShownWidgets) {
    Window w = BuildWindow();
    w.status->text = "a status line that is longer than the forty columns of this terminal";
    auto& renderer = AddRenderer(rt::WidgetRenderer::Mode::Terminal);
    Step();
    const std::vector<std::string> expected = {
        "  a status line that is longer than the",
        "  [###############---------------]",
        "    update?",
        "    [1] Later",
        "    [2] Update",
    };
    EXPECT_EQ(renderer.lines(), expected);
    std::string block;
    for (const auto& line : expected) {
        block += line + "\n";
    }
    EXPECT_EQ(Take(), block) << "the first draw erases nothing";
    rt::SetShown(w.dialog, false);
    Step(std::chrono::milliseconds(100));
    EXPECT_EQ(Take(),
              "\x1b[5F\x1b[J  a status line that is longer than the\n  "
              "[###############---------------]\n");
}

TEST_F(WidgetRendererTest, TerminalRedrawsAtMostTenTimesASecond) {
    Window w = BuildWindow();
    rt::SetShown(w.dialog, false);
    auto& renderer = AddRenderer(rt::WidgetRenderer::Mode::Terminal);
    Step();
    EXPECT_EQ(renderer.drawCount(), 1);
    Step(std::chrono::milliseconds(50));
    EXPECT_EQ(renderer.drawCount(), 1) << "nothing changed";
    // A change every frame for one second at 60 frames a second.
    for (int frame = 0; frame < 60; ++frame) {
        w.status->text = "frame " + std::to_string(frame);
        Step(std::chrono::microseconds(16'667));
    }
    EXPECT_EQ(renderer.drawCount(), 11);
    EXPECT_EQ(renderer.lines().front(), "  frame 59");
    // The last change is drawn once the interval has passed, without a further change.
    Step(std::chrono::milliseconds(100));
    Take();
    Step(std::chrono::milliseconds(100));
    EXPECT_EQ(Take(), "");
}

TEST_F(WidgetRendererTest, ALogLineErasesTheBlockWhichComesBackAtTheNextRedraw) {
    Window w = BuildWindow();
    rt::SetShown(w.dialog, false);
    AddRenderer(rt::WidgetRenderer::Mode::Terminal);
    Step();
    Take();
    engine().console().Log("a log line");
    EXPECT_EQ(Take(), kErase2) << "erased before the line reached the console";
    engine().console().Log("another");
    EXPECT_EQ(Take(), "") << "already erased";
    Step(std::chrono::milliseconds(100));
    EXPECT_EQ(Take(), "  checking\n  [###############---------------]\n")
        << "redrawn although unchanged";
    EXPECT_TRUE(m_console.Contains("a log line"));
}

TEST_F(WidgetRendererTest, DigitKeysPressTheNumberedButtons) {
    Window w = BuildWindow();
    int later = 0;
    int update = 0;
    w.later->AddListener([&] { ++later; });
    w.update->AddListener([&] {
        ++update;
        rt::SetShown(w.dialog, false);
    });
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    AddRenderer(rt::WidgetRenderer::Mode::Terminal, keys[0]);
    Step();
    ASSERT_EQ(write(keys[1], "x91", 3), 3);  // an unknown key, a number without a button, then 1
    Step();
    EXPECT_EQ(later, 1);
    ASSERT_EQ(write(keys[1], "2", 1), 1);
    Step();
    EXPECT_EQ(update, 1);
    ASSERT_EQ(write(keys[1], "2", 1), 1);
    Step();
    EXPECT_EQ(update, 1) << "its dialog is hidden now";
    w.dialog->transform().localScale = rt::Vector3::one();
    w.later->interactable = false;
    ASSERT_EQ(write(keys[1], "1", 1), 1);
    Step();
    EXPECT_EQ(later, 1) << "not interactable";
    close(keys[0]);
    close(keys[1]);
}

TEST_F(WidgetRendererTest, KeysTypedAheadArePressedOneLayoutAfterAnother) {
    // A quick user types "2" then "1" before the next frame: after the first
    // press the second waits for the next layout instead of being lost.
    Window w = BuildWindow();
    std::vector<std::string> pressed;
    w.later->AddListener([&] { pressed.push_back("later"); });
    w.update->AddListener([&] { pressed.push_back("update"); });
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    AddRenderer(rt::WidgetRenderer::Mode::Terminal, keys[0]);
    Step();
    ASSERT_EQ(write(keys[1], "21", 2), 2);
    Step();
    EXPECT_EQ(pressed, std::vector<std::string>{"update"});
    Step();
    EXPECT_EQ(pressed, (std::vector<std::string>{"update", "later"}));
    close(keys[0]);
    close(keys[1]);
}

TEST_F(WidgetRendererTest, KeysNoButtonTakesGoToTheGame) {
    // Two buttons: "1" and "2" press them; "3", letters and Enter are the game's.
    Window w = BuildWindow();
    std::vector<std::string> pressed;
    w.later->AddListener([&] { pressed.push_back("later"); });
    std::vector<std::string> keys;
    rt::UiInput::Get().SetHandlers([&keys](std::string_view key) { keys.emplace_back(key); }, {});
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    AddRenderer(rt::WidgetRenderer::Mode::Terminal, input[0]);
    Step();
    ASSERT_EQ(write(input[1], "3a\n1", 4), 4);
    Step();
    EXPECT_EQ(keys, (std::vector<std::string>{"3", "a", "return"}));
    EXPECT_EQ(pressed, std::vector<std::string>{"later"});
    rt::UiInput::Get().SetHandlers({}, {});
    close(input[0]);
    close(input[1]);
}

TEST_F(WidgetRendererTest, DestroyedWidgetsLeaveTheOutput) {
    Window w = BuildWindow();
    AddRenderer(rt::WidgetRenderer::Mode::LogLines);
    Step();
    Take();
    rt::Destroy(w.root);
    Step();
    Step();
    Window again = BuildWindow();
    Step();
    EXPECT_EQ(Take(),
              "[ui] Status: checking\n[ui] Note: update?\n[ui] Label: Later\n[ui] Label: Update\n")
        << "new widgets are new texts";
    (void)again;
}

// On a real pseudo-terminal (Python's pty): the renderer detects the
// terminal, draws its block with ANSI sequences and takes a key without Enter.
TEST(WidgetRendererPty, DrawsOnARealTerminalAndTakesAKey) {
    if (std::getenv("VESK_WIDGET_PTY_CHILD") != nullptr) {
        rt::Engine& engine = rt::Engine::Get();
        engine.application().targetFrameRate = 60;
        rt::GameObject& root = rt::GameObject::Create("window");
        rt::GameObject& statusObject = ChildOf(root, "Status");
        rt::Text& status = statusObject.AddComponent<rt::Text>();
        status.text = "Status: waiting";
        rt::Button& go = AddButton(root, "Go", "Go");
        int pressedFrames = -1;
        go.AddListener([&] {
            status.text = "Status: pressed";
            pressedFrames = 0;
        });
        struct Quitter : rt::Component {
            int* frames;
            explicit Quitter(int* f) : frames(f) {}
            void Update() override {
                if (*frames >= 0 && ++*frames > 20) {
                    rt::Engine::Get().loop().RequestQuit();
                }
            }
        };
        root.AddComponent<Quitter>(&pressedFrames);
        rt::GameObject& host = rt::GameObject::Create("renderer");
        host.AddComponent<rt::WidgetRenderer>(rt::WidgetRenderer::DetectOptions());
        engine.loop().Run(60 * 60);  // a minute at most
        ASSERT_GE(pressedFrames, 0) << "the key never arrived";
        return;
    }
    const std::string script = R"PY(
import os, pty, select, sys, time
env = dict(os.environ, VESK_WIDGET_PTY_CHILD="1", TERM="xterm")
pid, fd = pty.fork()
if pid == 0:
    os.execve(sys.argv[1], [sys.argv[1], "--gtest_filter=WidgetRendererPty.*"], env)
out = b""
sent = False
deadline = time.time() + 120
while time.time() < deadline:
    r, _, _ = select.select([fd], [], [], 0.5)
    if not r:
        continue
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
    if not sent and b"[1] Go" in out:
        os.write(fd, b"1")
        sent = True
_, status = os.waitpid(pid, 0)
sys.stdout.write(out.decode("utf-8", "replace"))
sys.exit(0 if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else 1)
)PY";
    const std::string self = std::string(VESK_BINARY_DIR) + "/bin/test_runtime";
    const auto result = vesk::test::RunCommand(
        "python3 -c " + vesk::test::ShellQuote(script) + " " + vesk::test::ShellQuote(self), true);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("  Status: waiting\r\n  [1] Go\r\n"), std::string::npos)
        << result.output;
    // Redrawn in place: up two lines, erase, the new block.
    EXPECT_NE(result.output.find("\x1b[2F\x1b[J  Status: pressed\r\n  [1] Go\r\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("1Status"), std::string::npos) << "the key is not echoed";
}

}  // namespace
