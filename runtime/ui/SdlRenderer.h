// SdlRenderer: draws the scene's interface in an SDL2 window and takes the
// person's mouse and keys.
//
// Each frame (after the late update) it lays the shown objects out against
// the window's size (UiLayout; again after every resize) and draws them in
// order: an image as a rectangle of its colour and alpha (its sprite when the
// sprite names a PNG file below the sprite folder), a slider as a progress
// bar (a dark track, the filled part as wide as the normalised value), a
// toggle as a box, a text in a font found through fontconfig, wrapped to its
// rectangle's width, centred and clipped to the rectangle. A text with a
// character the main font lacks is drawn with the fallback font that covers
// Chinese. The frame is drawn only when something shown changed (or the
// window was exposed, resized or a screenshot is due), so an idle window
// costs a layout and a comparison, and allocates nothing.
//
// Input: a left click goes to the topmost shown widget under the pointer:
// a button (the widget or one of its ancestors) is clicked; otherwise the
// object goes to UiInput. Digit k presses the k-th shown button, as in the
// terminal; other keys go to UiInput. Escape and closing the window ask the
// main loop for an orderly quit. While the window is minimised or hidden the
// main loop's frame rate is capped at kHiddenFrameRate.
//
// Screenshots: at each listed frame (Clock::FrameCount) the drawn frame is
// written as PNG, and a log line names the file.
//
// Thread rule: main thread only. Owns the window, its SDL renderer, fonts and
// textures; SDL's video part, once started, stays up until the process ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Object.h"
#include "base/Status.h"
#include "runtime/ui/UiLayout.h"
#include "runtime/ui/UiRenderer.h"

namespace rt {

class Button;
class Text;

class SdlRenderer : public UiRenderer {
public:
    RT_TYPE_NAME("rt.UI.SdlRenderer")

    static constexpr int kHiddenFrameRate = 10;

    struct Screenshot {
        std::int64_t frame = 0;
        std::string path;
    };
    struct Options {
        std::string title = "Vesk";
        std::string iconFile;   // a PNG; empty: SDL's default icon
        std::string spriteDir;  // where sprites named "*.png" are read; empty: none
        int width = 540;
        int height = 960;
        std::vector<Screenshot> screenshots;
    };

    // Opens the window (SDL's video part, a renderer, the fonts). An error
    // with SDL's reason when any of them is missing.
    static Result<std::unique_ptr<SdlRenderer>> Open(Options options);
    ~SdlRenderer() override;

    void Render() override;
    bool TakesInput() const override { return true; }

    // The window's size in pixels, and how many frames were drawn.
    int width() const { return m_width; }
    int height() const { return m_height; }
    std::int64_t drawCount() const { return m_drawCount; }
    const UiLayout& layout() const { return m_layout; }
    // The font files in use ("" when none opened).
    const std::string& mainFontFile() const;
    const std::string& fallbackFontFile() const;
    // True when the font a text of `text` is drawn with has every character
    // of it (no missing-glyph boxes).
    bool CoversText(std::string_view text);
    // Writes what the window shows now as PNG.
    [[nodiscard]] Status SaveScreenshot(const std::string& path);
    // Handles one SDL event (what the frame does with every pending one).
    void HandleEvent(const void* sdlEvent);

protected:
    void OnDestroy() override;

private:
    struct Sdl;
    explicit SdlRenderer(std::unique_ptr<Sdl> sdl, Options options);

    void PumpEvents();
    void Click(float x, float y);
    void PressDigit(int index);
    void CollectButtons();
    std::uint64_t Signature() const;
    void Draw();
    void DrawBox(const UiBox& box);
    void DrawText(const Text& text, const PixelRect& rect);
    void TakeDueScreenshots();

    std::unique_ptr<Sdl> m_sdl;
    Options m_options;
    int m_width = 0;
    int m_height = 0;
    bool m_hidden = false;
    bool m_forceDraw = true;
    std::uint64_t m_drawnSignature = 0;
    std::int64_t m_drawCount = 0;
    std::size_t m_nextShot = 0;
    UiLayout m_layout;
    std::vector<GameObject*> m_roots;
    std::vector<WeakRef<Button>> m_buttons;  // numbered for the digit keys
};

}  // namespace rt
