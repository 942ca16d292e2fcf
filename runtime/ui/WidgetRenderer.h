// WidgetRenderer: shows the interface widgets of the scene without a
// graphics device, and lets a user or a script press their buttons.
//
// It walks every root object of the world once per frame (in LateUpdate,
// after the frame's logic) and looks at the widgets that are shown: active
// in the hierarchy, enabled, and not hidden by scale (runtime/ui/Shown.h).
//
// - Terminal mode: the widgets become a block of text lines drawn with ANSI
//   control sequences below the log and redrawn in place when they change,
//   at most ten times a second of the runtime clock. A text gives its lines,
//   a slider a bar, a toggle a check box, a button "[k] label" (its label is
//   the first shown text inside it). Pressing the digit k on the key input
//   presses button k; every other key (and a digit no button has) goes to
//   UiInput, named as UiInput says. Log lines never split the block: the console erases
//   the block before each line (Console::SetBeforeLine) and it is drawn
//   again at the next allowed redraw.
// - Log-lines mode (no terminal): one output line "[ui] <object>: <text>"
//   each time a shown, non-empty text differs from what was last written for
//   that widget.
//
// Control characters in texts (which may come from downloaded data) are
// written as spaces, so a text cannot move the cursor or change the terminal.
//
// Thread rule: main thread only, except the console hook, which runs on any
// logging thread under the console's lock and only touches state guarded by
// that lock (the lines drawn) or atomic (the redraw flag). The terminal's
// key input settings are restored when the renderer is destroyed and at
// process exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Object.h"
#include "runtime/ui/UiRenderer.h"

namespace rt {

class Button;
class GameObject;
class Text;

class WidgetRenderer : public UiRenderer {
public:
    RT_TYPE_NAME("rt.UI.WidgetRenderer")

    enum class Mode { Terminal, LogLines };
    // Receives finished output: a whole block update or whole log lines.
    using Output = std::function<void(std::string_view)>;

    static constexpr std::int64_t kMinRedrawMicros = 100'000;  // ten redraws a second at most
    static constexpr int kDefaultWidth = 80;  // columns when the terminal does not say

    struct Options {
        Mode mode = Mode::LogLines;
        Output output;   // empty: standard output
        int keyFd = -1;  // terminal mode: the key input (-1: none)
        int width = 0;   // terminal columns; 0: asked from standard output's terminal
    };

    // Terminal mode when standard output is a terminal whose TERM is set and
    // not "dumb", with keys from standard input when it is a terminal too and
    // the process runs in its foreground; log-lines mode otherwise.
    static Options DetectOptions();

    explicit WidgetRenderer(Options options);
    ~WidgetRenderer() override;

    // One frame's work (what LateUpdate runs).
    void Render() override;
    // Terminal mode with key input.
    bool TakesInput() const override {
        return m_options.mode == Mode::Terminal && m_options.keyFd >= 0;
    }

    // Terminal mode: the lines of the latest layout, and how many times the
    // block was drawn.
    const std::vector<std::string>& lines() const { return m_lines; }
    std::int64_t drawCount() const { return m_drawCount; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    struct SeenText {
        WeakRef<Text> widget;
        std::string written;
    };

    void Write(std::string_view text) const;
    void PressKeys();
    void Layout();
    void LayoutObject(const GameObject& object, int depth);
    void AddLine(int depth, std::string_view text);
    void DrawIfDue();
    // Called with the console lock held.
    void EraseLocked();
    void WriteChangedTexts();
    void CollectTexts(const GameObject& object);
    void EnableKeyInput();
    void RestoreKeyInput();

    Options m_options;
    int m_width = kDefaultWidth;

    // Reused every frame, so a warm frame builds its layout in place.
    std::vector<GameObject*> m_roots;
    std::vector<std::string> m_lines;
    std::size_t m_lineCount = 0;
    std::vector<WeakRef<Button>> m_buttons;  // in the numbering of the block
    std::vector<std::string> m_drawn;        // the lines of the latest draw
    std::int64_t m_lastDrawMicros = 0;
    std::int64_t m_drawCount = 0;
    std::atomic<bool> m_redraw{false};  // a log line erased the block
    int m_drawnLineCount = 0;           // guarded by the console lock
    bool m_hooked = false;
    bool m_keysEnabled = false;
    std::string m_pendingKeys;  // read from the key input, not pressed yet

    std::vector<SeenText> m_seen;
    std::vector<Text*> m_shownTexts;
};

}  // namespace rt
