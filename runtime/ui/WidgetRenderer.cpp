/*
 * Render gathers the root objects and then follows one of two paths. In log-lines mode it compares
 * each shown text with what was last written for it. In terminal mode Layout builds the lines and
 * numbers the buttons, PressKeys uses those numbers, and DrawIfDue replaces the block on the
 * screen. The console hook set in Start erases that block from whichever thread logs, so
 * m_drawnLineCount is touched only under the console lock and m_redraw carries the news back to
 * the main thread.
 */
#include "runtime/ui/WidgetRenderer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "base/WriteAll.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/Toggle.h"
#include "runtime/ui/UiInput.h"
#include "runtime/ui/Utf8.h"

namespace rt {
namespace {

constexpr int kIndentPerLevel = 2;
constexpr int kMaxIndent = 8;
constexpr int kBarCells = 30;
// One digit key per button, 1 to 9; later buttons are listed without a number.
constexpr std::size_t kMaxButtonsByKey = 9;

// The key input's settings before the renderer changed them; restored at exit
// even when the renderer is never destroyed (the engine outlives main).
struct SavedTerminal {
    std::mutex mutex;
    bool saved = false;
    int fd = -1;
    termios settings{};
};

SavedTerminal& Saved() {
    static SavedTerminal* const saved = new SavedTerminal;  // never destroyed: used at exit
    return *saved;
}

void RestoreSavedTerminal() {
    SavedTerminal& s = Saved();
    std::lock_guard lock(s.mutex);
    // Both the renderer's teardown and the exit handler come here; the flag makes the second call
    // do nothing.
    if (s.saved) {
        (void)tcsetattr(s.fd, TCSANOW, &s.settings);
        s.saved = false;
    }
}

// Display cells of one code point: two for the wide East Asian ranges.
int CellsOf(char32_t cp) {
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : 1;
}

// Appends `text` to `out` with control characters as spaces, stopping before
// the display cell budget `cells` would be exceeded (negative: no limit).
void AppendSafe(std::string& out, std::string_view text, int cells) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = utf8::SequenceLength(lead);
        if (i + length > text.size()) {
            length = 1;
        }
        const char32_t cp = length == 1 ? lead : utf8::DecodeAt(text, i, length);
        const int width = length == 1 ? 1 : CellsOf(cp);
        // A wide character with one cell left ends the text, since half of it cannot be drawn.
        if (cells >= 0 && width > cells) {
            return;
        }
        // A line break becomes a space here too, so a caller that wants separate lines must split
        // the text first.
        if (lead < 0x20 || lead == 0x7F || (length == 2 && cp >= 0x80 && cp < 0xA0)) {
            out.push_back(' ');  // C0, DEL and C1 controls: no escape sequence gets through
        } else if (length == 1 && lead >= 0x80) {
            out.push_back('?');  // a stray byte of a broken sequence
        } else {
            out.append(text.substr(i, length));
        }
        // A negative budget means no limit and must stay unchanged, so widths are subtracted only
        // from a real one.
        if (cells >= 0) {
            cells -= width;
        }
        i += length;
    }
}

bool ShownWidget(const Behaviour& widget) {
    return widget.isActiveAndEnabled() && IsShownInHierarchy(widget.gameObject());
}

// The first shown, non-empty text inside a button (its label).
const Text* LabelOf(const GameObject& object) {
    // The object's own text wins over those of its children, which are searched depth first in
    // order.
    if (const Text* text = object.GetComponent<Text>();
        text != nullptr && ShownWidget(*text) && !text->text.empty()) {
        return text;
    }
    for (const Transform* child : object.transform().children()) {
        if (const Text* found = LabelOf(child->gameObject())) {
            return found;
        }
    }
    return nullptr;
}

// Looks at this object alone. The tree walks stop at the first hidden object, so the ancestors of
// whatever they reach have already passed this test.
bool HasPlainShownScale(const GameObject& object) {
    return object.activeSelf() && IsShownSelf(object.transform());
}

}  // namespace

WidgetRenderer::Options WidgetRenderer::DetectOptions() {
    Options options;
    const char* term = std::getenv("TERM");
    if (isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
        std::string_view(term) != "dumb") {
        options.mode = Mode::Terminal;
        // Keys only in the foreground: a background process that changes or
        // reads its terminal is stopped by the terminal's signals.
        const bool foreground = isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
        options.keyFd = foreground ? STDIN_FILENO : -1;
    }
    return options;
}

WidgetRenderer::WidgetRenderer(Options options) : m_options(std::move(options)) {
    // An explicit width wins, then the terminal's own; if neither is known, the default of 80
    // columns stays.
    if (m_options.width > 0) {
        m_width = m_options.width;
    } else if (winsize size{}; ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        m_width = size.ws_col;
    }
}

WidgetRenderer::~WidgetRenderer() {
    // The flags in OnDestroy make a repeated call harmless, so it does not matter whether it
    // already ran before destruction.
    OnDestroy();
}

void WidgetRenderer::Start() {
    if (m_options.mode != Mode::Terminal) {
        return;
    }
    // The hook captures this renderer, so OnDestroy has to remove it before the object goes away.
    Engine::Get().console().SetBeforeLine([this] { EraseLocked(); });
    m_hooked = true;
    EnableKeyInput();
    if (m_keysEnabled) {
        UiInput::Get().SetPlayerPresent(true);
    }
}

void WidgetRenderer::OnDestroy() {
    if (m_hooked) {
        Engine::Get().console().SetBeforeLine(nullptr);
        m_hooked = false;
    }
    if (m_keysEnabled) {
        UiInput::Get().SetPlayerPresent(false);
    }
    RestoreKeyInput();
}

void WidgetRenderer::EnableKeyInput() {
    if (m_options.keyFd < 0) {
        return;
    }
    // Set before the terminal check, so that a pipe counts as key input as well.
    m_keysEnabled = true;
    if (isatty(m_options.keyFd) != 1) {
        return;  // a pipe delivers keys as they are
    }
    SavedTerminal& s = Saved();
    std::lock_guard lock(s.mutex);
    termios settings{};
    if (tcgetattr(m_options.keyFd, &settings) != 0) {
        return;
    }
    // The old settings are stored before the change below, so the exit handler has something to
    // put back.
    s.settings = settings;
    s.fd = m_options.keyFd;
    s.saved = true;
    // A static initializer runs once per process, so several renderers still register a single
    // exit handler.
    static const bool registered = [] { return std::atexit(RestoreSavedTerminal) == 0; }();
    (void)registered;
    // Keys arrive one by one without Enter and are not echoed; Ctrl-C still
    // raises its signal, so the usual quit path stays.
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both values zero, a read returns at once with whatever has arrived, so a frame never
    // waits for a key.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    (void)tcsetattr(m_options.keyFd, TCSANOW, &settings);
}

void WidgetRenderer::RestoreKeyInput() {
    if (m_keysEnabled) {
        // For a pipe nothing was saved by this renderer, so it has no settings of its own to put
        // back.
        RestoreSavedTerminal();
        m_keysEnabled = false;
    }
}

void WidgetRenderer::Write(std::string_view text) const {
    if (m_options.output) {
        m_options.output(text);
    } else {
        (void)WriteAll(STDOUT_FILENO, text.data(), text.size());
    }
}

void WidgetRenderer::Render() {
    m_roots.clear();
    Engine::Get().world().GetRootObjects(m_roots);
    if (m_options.mode == Mode::LogLines) {
        WriteChangedTexts();
        return;
    }
    // Layout comes first so that a digit means the button numbered in this frame. A click's effect
    // on the widgets reaches the lines in the next frame's layout.
    Layout();
    PressKeys();
    DrawIfDue();
}

void WidgetRenderer::PressKeys() {
    if (!m_keysEnabled) {
        return;
    }
    pollfd pfd{m_options.keyFd, POLLIN, 0};
    // A zero timeout only asks whether input is waiting. At most 16 bytes are taken per frame; the
    // rest waits for the next one.
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0) {
        char keys[16];
        const ssize_t got = read(m_options.keyFd, keys, sizeof keys);
        if (got > 0) {
            m_pendingKeys.append(keys, static_cast<std::size_t>(got));
        }
    }
    while (!m_pendingKeys.empty()) {
        const char key = m_pendingKeys.front();
        // Removed before it is handled, because the return after a click would otherwise press the
        // same key again next frame.
        m_pendingKeys.erase(0, 1);
        if (key >= '1' && key <= '9') {
            // Key '3' gives index 2, the button shown as [3].
            const auto index = static_cast<std::size_t>(key - '1');
            if (index < m_buttons.size()) {
                // Checked again at the time of the press: a key handler called earlier in this
                // loop may have destroyed, hidden or disabled the button since the layout.
                if (Button* button = m_buttons[index].Get();
                    button != nullptr && button->interactable && ShownWidget(*button)) {
                    (void)button->Click();
                    // The press may change the widgets: the keys typed after it
                    // stay pending until the next layout.
                    return;
                }
            }
        }
        // A digit also arrives here when its button is gone, hidden or not interactable. Bytes
        // that match none of these branches are dropped.
        if (key > 0x20 && key < 0x7F) {
            const char name[2] = {key, '\0'};
            UiInput::Get().DeliverKey(name);
        } else if (key == ' ') {
            UiInput::Get().DeliverKey("space");
        } else if (key == '\n' || key == '\r') {
            UiInput::Get().DeliverKey("return");
        }
    }
}

void WidgetRenderer::Layout() {
    // Only the count is reset; the strings stay in m_lines so that AddLine can refill them without
    // new storage.
    m_lineCount = 0;
    m_buttons.clear();
    for (const GameObject* root : m_roots) {
        LayoutObject(*root, 0);
    }
    // Cuts off lines left from a longer earlier layout, which would otherwise be drawn again.
    m_lines.resize(m_lineCount);
}

void WidgetRenderer::AddLine(int depth, std::string_view text) {
    if (m_lineCount == m_lines.size()) {
        m_lines.emplace_back();
    }
    std::string& line = m_lines[m_lineCount++];
    line.clear();
    // Depth 3 indents by 6 columns; depth 4 and deeper all stay at 8, which leaves room for the
    // text.
    const int indent = std::min(depth * kIndentPerLevel, kMaxIndent);
    line.append(static_cast<std::size_t>(indent), ' ');
    // One cell short of the width, so a full line never wraps and the block
    // keeps its line count.
    AppendSafe(line, text, std::max(0, m_width - 1 - indent));
}

void WidgetRenderer::LayoutObject(const GameObject& object, int depth) {
    if (!HasPlainShownScale(object)) {
        return;
    }
    if (const Button* button = object.GetComponent<Button>();
        button != nullptr && button->isActiveAndEnabled()) {
        const Text* label = LabelOf(object);
        std::string line = "[";
        // The tenth button finds nine in the list and shows "-". It is still added below, which
        // keeps index and number in step.
        line += m_buttons.size() < kMaxButtonsByKey ? std::to_string(m_buttons.size() + 1) : "-";
        line += "] ";
        line += label != nullptr ? label->text : object.name();
        m_buttons.emplace_back(const_cast<Button*>(button));
        AddLine(depth, line);
        return;  // the label is the button's line
    }
    // Unlike a button, these widgets do not end the walk: one object may give a bar, a check box
    // and text lines, followed by its children.
    if (const Slider* slider = object.GetComponent<Slider>();
        slider != nullptr && slider->isActiveAndEnabled()) {
        const float v = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
        // Adding 0.5 rounds to the nearest cell: 0.25 of 30 is 7.5 and fills 8. The clamp keeps
        // both counts between 0 and 30.
        const int filled = static_cast<int>(v * static_cast<float>(kBarCells) + 0.5f);
        std::string bar = "[";
        bar.append(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(kBarCells - filled), '-');
        bar += "]";
        AddLine(depth, bar);
    }
    if (const Toggle* toggle = object.GetComponent<Toggle>();
        toggle != nullptr && toggle->isActiveAndEnabled()) {
        AddLine(depth, (toggle->isOn() ? "[x] " : "[ ] ") + object.name());
    }
    if (const Text* text = object.GetComponent<Text>();
        text != nullptr && text->isActiveAndEnabled() && !text->text.empty()) {
        std::string_view rest = text->text;
        while (true) {
            const std::size_t br = rest.find('\n');
            // Without a further break, br is npos and the whole rest is taken. A text ending in a
            // line break therefore gives a last empty line.
            AddLine(depth, rest.substr(0, br));
            if (br == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(br + 1);
        }
    }
    for (const Transform* child : object.transform().children()) {
        LayoutObject(child->gameObject(), depth + 1);
    }
}

void WidgetRenderer::DrawIfDue() {
    const std::int64_t now = Engine::Get().clock().NowMicros();
    const bool changed = m_redraw.load(std::memory_order_acquire) || m_lines != m_drawn;
    // The first draw never waits. A change held back here is not lost, because m_drawn still
    // differs or the flag is still set in the next frame.
    if (!changed || (m_drawCount > 0 && now - m_lastDrawMicros < kMinRedrawMicros)) {
        return;
    }
    // Cleared before drawing: a log line that erases the block afterwards sets it again and gets
    // its redraw. Clearing it after the draw could lose that request.
    m_redraw.store(false, std::memory_order_release);
    m_lastDrawMicros = now;
    ++m_drawCount;
    m_drawn = m_lines;
    Engine::Get().console().RunExclusive([this] {
        std::string out;
        // Moves the cursor up to the block's first line and clears from there down. After the hook
        // has erased the block the count is zero, and the new block is simply drawn below the log.
        if (m_drawnLineCount > 0) {
            out = "\x1b[" + std::to_string(m_drawnLineCount) + "F\x1b[J";
        }
        for (const std::string& line : m_drawn) {
            out += line;
            out += '\n';
        }
        m_drawnLineCount = static_cast<int>(m_drawn.size());
        Write(out);
    });
}

void WidgetRenderer::EraseLocked() {
    if (m_drawnLineCount == 0) {
        return;
    }
    Write("\x1b[" + std::to_string(m_drawnLineCount) + "F\x1b[J");
    // Further log lines before the next redraw then find nothing to erase and leave the log above
    // them alone.
    m_drawnLineCount = 0;
    m_redraw.store(true, std::memory_order_release);
}

void WidgetRenderer::CollectTexts(const GameObject& object) {
    if (!HasPlainShownScale(object)) {
        return;
    }
    if (Text* text = object.GetComponent<Text>(); text != nullptr && text->isActiveAndEnabled()) {
        m_shownTexts.push_back(text);
    }
    for (const Transform* child : object.transform().children()) {
        CollectTexts(child->gameObject());
    }
}

void WidgetRenderer::WriteChangedTexts() {
    // Entries of destroyed widgets go first, so the list does not grow with widgets that come and
    // go.
    m_seen.erase(
        std::remove_if(m_seen.begin(), m_seen.end(), [](const SeenText& s) { return !s.widget; }),
        m_seen.end());
    m_shownTexts.clear();
    for (const GameObject* root : m_roots) {
        CollectTexts(*root);
    }
    for (Text* text : m_shownTexts) {
        auto seen = std::find_if(m_seen.begin(), m_seen.end(),
                                 [text](const SeenText& s) { return s.widget.Get() == text; });
        if (seen == m_seen.end()) {
            // A new entry starts with an empty string, so a text that is empty when first seen
            // writes nothing.
            seen = m_seen.insert(m_seen.end(), SeenText{WeakRef<Text>(text), {}});
        }
        if (seen->written == text->text) {
            continue;
        }
        // Stored even when empty, so a text that goes from "A" to empty and back to "A" is written
        // twice.
        seen->written = text->text;
        if (text->text.empty()) {
            continue;
        }
        std::string line = "[ui] ";
        AppendSafe(line, text->gameObject().name(), -1);
        line += ": ";
        AppendSafe(line, text->text, -1);
        line += '\n';
        Write(line);
    }
}

}  // namespace rt
