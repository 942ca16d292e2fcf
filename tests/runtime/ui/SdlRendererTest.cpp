// The window renderer on SDL's dummy video driver: what it draws is read
// back from its screenshots (progress bar width, text kept inside its rect,
// fonts that have the Chinese texts), and SDL events stand for the person's
// clicks, keys, resizes and the window being hidden or closed.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/SdlRenderer.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UiInput.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/UiPlace.h"

namespace {

// Draws small widget scenes with the SDL window renderer and checks pixels, layout boxes and the
// effects of events. SetUp opens the renderer on the dummy video driver and makes a UIRoot under
// which the tests place widgets. For drawing, Shot runs a frame, saves it and loads it back as a
// Picture to be read pixel by pixel; for input, the event builders make events that go straight to
// HandleEvent. Canvas offsets count from the centre with y upwards, so in the 540 by 960 window
// the point (x, y) is at pixel (270 + 0.75x, 480 - 0.75y).
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// These colours are compared exactly with what the renderer draws, so a change of its background
// or bar colour has to be made here too.
constexpr Rgb kBackground{18, 20, 26};
constexpr Rgb kBarFill{72, 190, 110};

class SdlRendererTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // SDL reads the variable when its video starts, so it has to be set before the renderer is
        // opened.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        rt::SdlRenderer::Options options;
        options.width = 540;  // 0.75 pixels per canvas unit
        options.height = 960;
        options.spriteDir = (m_root.path() / "sprites").string();
        std::filesystem::create_directories(options.spriteDir);
        auto opened = rt::SdlRenderer::Open(options);
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a null m_renderer.
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        rt::GameObject& holder = rt::GameObject::Create("WidgetRenderer");
        // The component is moved into the holder object, and m_renderer only points to it; it must
        // not be deleted here.
        m_renderer = static_cast<rt::SdlRenderer*>(holder.AddComponent(std::move(opened).value()));
        m_ui = &rt::GameObject::Create("UIRoot");
        m_ui->AddComponent<rt::RectTransform>().StretchOverParent();
    }

    // The corners are in canvas units from the parent's centre: {-100, -100} to {100, 100} is a
    // square of 150 pixels in the middle of the parent.
    rt::GameObject& Place(rt::GameObject& parent, const std::string& name, rt::Vector2 min,
                          rt::Vector2 max) {
        return vesk::test::PlaceChild(parent, name, min, max);
    }

    Picture Shot(const std::string& name) {
        // Runs a frame first, so that the widget changes a test has just made are in the picture.
        Step();
        const std::string path = (m_root.path() / (name + ".png")).string();
        // ASSERT needs a function that returns nothing, so the checks here are EXPECT and the
        // callers test the picture for null.
        EXPECT_TRUE(m_renderer->SaveScreenshot(path).ok());
        Picture picture(IMG_Load(path.c_str()));
        EXPECT_NE(picture, nullptr) << IMG_GetError();
        // A PNG may load in another layout, such as three bytes per pixel, while At counts on four
        // bytes in the order red, green, blue, alpha. The converted copy is made before reset
        // frees the old surface.
        if (picture && picture->format->format != SDL_PIXELFORMAT_RGBA32) {
            picture.reset(SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGBA32, 0));
        }
        return picture;
    }

    static Rgb At(const SDL_Surface& s, int x, int y) {
        // Rows are pitch bytes apart, which can be more than four times the width. The position is
        // not checked, so callers keep x and y inside the surface.
        const auto* p = static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    static int CountOnRow(const SDL_Surface& s, int y, Rgb colour) {
        int n = 0;
        for (int x = 0; x < s.w; ++x) {
            // Only exact matches count; a blended pixel at the edge of a shape does not.
            n += At(s, x, y) == colour ? 1 : 0;
        }
        return n;
    }

    rt::SdlRenderer* m_renderer = nullptr;
    rt::GameObject* m_ui = nullptr;
};

void ExpectRect(const rt::PixelRect& got, const rt::PixelRect& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.w, want.w, 0.01f);
    EXPECT_NEAR(got.h, want.h, 0.01f);
}

SDL_Event Event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

SDL_Event ClickAt(int x, int y) {
    SDL_Event e = Event(SDL_MOUSEBUTTONDOWN);
    e.button.button = SDL_BUTTON_LEFT;
    // The position is in window pixels from the top left corner, not in canvas units.
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Key(SDL_Keycode sym) {
    SDL_Event e = Event(SDL_KEYDOWN);
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event WindowEvent(SDL_WindowEventID id, int w = 0, int h = 0) {
    SDL_Event e = Event(SDL_WINDOWEVENT);
    e.window.event = id;
    // For size events the two data fields carry the new width and height; the other window events
    // used here leave them at 0.
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

TEST_F(SdlRendererTest, TheProgressBarFillsAsMuchOfItsWidthAsTheValue) {
    // 600 canvas units wide: 450 pixels.
    rt::GameObject& bar = Place(*m_ui, "ProgressBar", {-300, -20}, {300, 20});
    auto& slider = bar.AddComponent<rt::Slider>();
    // The bar is centred in the window and 30 pixels high, from 465 to 495, so this row runs
    // through its middle.
    const int row = 960 / 2;
    // Starts below any count, so the empty bar with 0 filled pixels passes the comparison with the
    // previous value.
    int previous = -1;
    for (const float value : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f}) {
        SCOPED_TRACE(value);
        slider.SetValue(value);
        const Picture shot = Shot("bar");
        ASSERT_NE(shot, nullptr);
        const int filled = CountOnRow(*shot, row, kBarFill);
        // A quarter is 112.5 pixels, so the fill can end between two pixels; the slack of 1.5
        // allows for that. The next check catches a bar that shrinks while the value grows.
        EXPECT_NEAR(filled, value * 450.0f, 1.5f);
        EXPECT_GE(filled, previous);
        previous = filled;
    }
}

TEST_F(SdlRendererTest, ATextStaysInsideItsRectAndWrapsThere) {
    rt::GameObject& label = Place(*m_ui, "Message", {-100, -40}, {100, 40});
    auto& text = label.AddComponent<rt::Text>();
    text.text = "A message far too long for its little box, in words that wrap and then clip";
    text.fontSize = 28;
    text.color = rt::Color::white();
    const Picture shot = Shot("text");
    ASSERT_NE(shot, nullptr);
    // The rect in pixels: x 195..345, y 450..510.
    int inside = 0;
    int outside = 0;
    int rowsWithInk = 0;
    for (int y = 0; y < shot->h; ++y) {
        bool ink = false;
        for (int x = 0; x < shot->w; ++x) {
            // Whatever differs from the background counts as ink, including the soft edges of
            // letters, so even a faint pixel outside the rect is noticed.
            if (At(*shot, x, y) == kBackground) {
                continue;
            }
            const bool in = x >= 195 && x < 345 && y >= 450 && y < 510;
            (in ? inside : outside) += 1;
            // A row counts once, however many of its pixels are inked, and only for ink inside the
            // rect.
            ink = ink || in;
        }
        rowsWithInk += ink ? 1 : 0;
    }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    // More than one line of 21-pixel text: it wrapped instead of running on in one line.
    EXPECT_GT(rowsWithInk, 30);
}

TEST_F(SdlRendererTest, ChineseTextsAreDrawnWithAFontThatHasTheirCharacters) {
    EXPECT_FALSE(m_renderer->fallbackFontFile().empty());
    // The strings mix Chinese with Latin letters and punctuation, and the last is plain English,
    // so coverage is asked for whole texts and not just for Chinese characters.
    for (const char* chinese :
         {"文件已在列表中 ", "AssetBundle 中的资源是空： ", "数据容量过大，超出系统内存大小。",
          "路径为空!无法正确加载资源...", "设置BI上报地址为： ", "Checking for updates..."}) {
        SCOPED_TRACE(chinese);
        EXPECT_TRUE(m_renderer->CoversText(chinese));
    }
    rt::GameObject& label = Place(*m_ui, "Chinese", {-300, -40}, {300, 40});
    auto& text = label.AddComponent<rt::Text>();
    text.text = "文件验证成功";
    text.color = rt::Color::white();
    const Picture shot = Shot("chinese");
    ASSERT_NE(shot, nullptr);
    int ink = 0;
    // Row 480 is the middle of the label, which covers 450 to 510. Ink there shows that something
    // was drawn; that the characters exist in a font is what CoversText answers above.
    for (int x = 0; x < shot->w; ++x) {
        ink += At(*shot, x, 480) == kBackground ? 0 : 1;
    }
    EXPECT_GT(ink, 0);
}

TEST_F(SdlRendererTest, AClickReachesTheButtonOrTheObjectUnderThePointer) {
    // Button at pixels x 195..345, y 405..555 with a label over it; a board
    // cell image elsewhere; an image hidden by scale on top of the button.
    rt::GameObject& buttonObject = Place(*m_ui, "Button", {-100, -100}, {100, 100});
    buttonObject.AddComponent<rt::Image>();
    auto& button = buttonObject.AddComponent<rt::Button>();
    int clicks = 0;
    button.AddListener([&clicks] { ++clicks; });
    rt::GameObject& label = Place(buttonObject, "Label", {-50, -20}, {50, 20});
    label.AddComponent<rt::Text>().text = "OK";
    rt::GameObject& hidden = Place(*m_ui, "Hidden", {-100, -100}, {100, 100});
    hidden.AddComponent<rt::Image>();
    // This image covers the button exactly. If the hit test still counted it, the first two clicks
    // would go to Hidden and the button's count would stay at 0.
    rt::SetShown(&hidden, false);
    rt::GameObject& cell = Place(*m_ui, "Cell", {200, 200}, {300, 300});
    cell.AddComponent<rt::Image>();
    std::vector<std::string> clicked;
    // The first handler, for keys, is left empty. The second gets the object under the pointer
    // when no button takes the click.
    rt::UiInput::Get().SetHandlers({},
                                   [&clicked](rt::GameObject& o) { clicked.push_back(o.name()); });
    // Runs a frame so that the renderer has laid out the widgets before clicks are matched against
    // them.
    Step();

    struct Case {
        int x, y;
        // The expected values are running totals, since nothing is reset between the cases: the
        // count stays at 2 once the button has had its two clicks.
        int clicks;
        std::vector<std::string> clicked;
    };
    const std::vector<Case> cases = {
        {270, 480, 1, {}},        // the label: its button
        {200, 410, 2, {}},        // the button's own corner
        {450, 290, 2, {"Cell"}},  // the cell: to the game
        {20, 20, 2, {"Cell"}},    // nothing with a widget there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const SDL_Event e = ClickAt(c.x, c.y);
        m_renderer->HandleEvent(&e);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(clicked, c.clicked);
    }
    // A button that cannot be pressed lets the click through. The game then gets the topmost
    // object at that point, which is the label and not the button behind it.
    button.interactable = false;
    const SDL_Event e = ClickAt(270, 480);
    m_renderer->HandleEvent(&e);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Cell", "Label"}));
    // The handler holds a reference to the local list and UiInput outlives this test, so it has to
    // be removed before the list goes away.
    rt::UiInput::Get().SetHandlers({}, {});
}

TEST_F(SdlRendererTest, DigitsPressButtonsOtherKeysGoToTheGameEscapeQuits) {
    int presses[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        rt::GameObject& b = Place(*m_ui, "Button" + std::to_string(i), {-50.0f + 120 * i, -20},
                                  {50.0f + 120 * i, 20});
        // The index is captured by value because the loop variable is gone when the listener runs;
        // the counters are captured by reference so that the test sees the presses.
        b.AddComponent<rt::Button>().AddListener([&presses, i] { ++presses[i]; });
    }
    std::vector<std::string> keys;
    rt::UiInput::Get().SetHandlers([&keys](std::string_view k) { keys.emplace_back(k); }, {});
    Step();
    // Digits 1 and 2 are used up by the two buttons. There is no third button, so 3 goes to the
    // game as a key, like a and the left arrow, while F5 reaches neither.
    for (const SDL_Keycode sym : {SDLK_2, SDLK_1, SDLK_3, SDLK_a, SDLK_LEFT, SDLK_F5}) {
        const SDL_Event e = Key(sym);
        m_renderer->HandleEvent(&e);
    }
    EXPECT_EQ(presses[0], 1);
    EXPECT_EQ(presses[1], 1);
    EXPECT_EQ(keys, (std::vector<std::string>{"3", "a", "left"}));
    EXPECT_FALSE(engine().loop().IsQuitRequested());
    // Escape asks for the quit inside HandleEvent itself; no frame has to run before the request
    // can be seen.
    const SDL_Event escape = Key(SDLK_ESCAPE);
    m_renderer->HandleEvent(&escape);
    EXPECT_TRUE(engine().loop().IsQuitRequested());
    rt::UiInput::Get().SetHandlers({}, {});
}

TEST_F(SdlRendererTest, ClosingTheWindowAsksForAnOrderlyQuit) {
    const SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    m_renderer->HandleEvent(&close);
    EXPECT_TRUE(engine().loop().IsQuitRequested());
    // The event only records the request. The loop ends in the frame that follows, which is why
    // HasQuit is checked after a step.
    Step();
    EXPECT_TRUE(engine().loop().HasQuit());
}

TEST_F(SdlRendererTest, ASpriteNamedByItsFileIsDrawnAndANameLeavingTheFolderIsNot) {
    // A 4x4 PNG of one colour in the sprite folder, and one beside it.
    const auto writePng = [](const std::filesystem::path& path, Uint8 r, Uint8 g, Uint8 b) {
        Picture p(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32));
        // The alpha of 255 makes the picture opaque, so its colour reaches the screen without
        // blending.
        SDL_FillRect(p.get(), nullptr, SDL_MapRGBA(p->format, r, g, b, 255));
        // A failed ASSERT leaves only this lambda and not the test, which goes on after it.
        ASSERT_EQ(IMG_SavePNG(p.get(), path.string().c_str()), 0) << IMG_GetError();
    };
    writePng(m_root.path() / "sprites" / "tile.png", 200, 40, 160);
    writePng(m_root.path() / "outside.png", 10, 220, 30);
    rt::GameObject& inside = Place(*m_ui, "Inside", {-300, 100}, {-100, 300});
    auto& tile = inside.AddComponent<rt::Image>();
    tile.spriteName = "tile.png";
    rt::GameObject& outside = Place(*m_ui, "Outside", {100, 100}, {300, 300});
    auto& escape = outside.AddComponent<rt::Image>();
    // The file exists and is readable at this path, so if it is not drawn, that is because the
    // name leads out of the sprite folder and not because the file is missing.
    escape.spriteName = "../outside.png";
    // Half of 255 is 127.5, drawn as 128. The grey cannot be mistaken for the green of
    // outside.png.
    escape.color = {0.5f, 0.5f, 0.5f, 1};
    const Picture shot = Shot("sprites");
    ASSERT_NE(shot, nullptr);
    // Centres: (-200, 200) and (200, 200) from the canvas centre.
    EXPECT_EQ(At(*shot, 120, 330), (Rgb{200, 40, 160}));
    EXPECT_EQ(At(*shot, 420, 330), (Rgb{128, 128, 128})) << "drawn as its colour instead";
}

TEST_F(SdlRendererTest, ALayoutOfNaNOrHugeOffsetsDrawsNothingAndCrashesNothing) {
    // Converting NaN or a value like 1e30 to int is undefined in C++, so such a rect cannot simply
    // be turned into pixel coordinates.
    rt::GameObject& broken = Place(*m_ui, "Broken", {-1e30f, 0}, {1e30f, 1e30f});
    broken.AddComponent<rt::Image>().color = rt::Color::white();
    rt::GameObject& nan = Place(*m_ui, "NaN", {std::nanf(""), 0}, {10, 10});
    nan.AddComponent<rt::Text>().text = "nothing to see";
    const Picture shot = Shot("broken");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(At(*shot, 270, 480), kBackground);
}

TEST_F(SdlRendererTest, AResizeLaysTheSceneOutAgainstTheNewSize) {
    // This is the whole canvas of 720 by 1280 units, so the panel's rect shows directly where the
    // canvas lies in the window.
    rt::GameObject& panel = Place(*m_ui, "Panel", {-360, -640}, {360, 640});
    panel.AddComponent<rt::Image>();
    Step();
    const auto rectOf = [this, &panel] {
        for (const rt::UiBox& box : m_renderer->layout().boxes()) {
            if (box.object == &panel) {
                return box.rect;
            }
        }
        // Without a box for the panel the rect is all zeros, which fails the comparison instead of
        // passing unnoticed.
        return rt::PixelRect{};
    };
    ExpectRect(rectOf(), {0, 0, 540, 960});
    // The smaller of the two scales wins: 1000 / 720 is about 1.39 and 720 / 1280 is 0.5625. The
    // canvas becomes 405 pixels wide, with (1000 - 405) / 2 = 297.5 left on each side.
    const SDL_Event resized = WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 720);
    m_renderer->HandleEvent(&resized);
    Step();
    // 720 pixels high: 0.5625 pixels a unit; the canvas is centred across 1000.
    ExpectRect(rectOf(), {297.5f, 0, 405, 720});
}

TEST_F(SdlRendererTest, AnIdleWindowDrawsOnlyWhenSomethingShownChanges) {
    rt::GameObject& label = Place(*m_ui, "Score", {-100, -20}, {100, 20});
    auto& text = label.AddComponent<rt::Text>();
    text.text = "Score 0";
    Step();
    // Taken after the first frame, which has drawn the new label, so only later draws are counted.
    const std::int64_t drawn = m_renderer->drawCount();
    Step({}, 5);
    EXPECT_EQ(m_renderer->drawCount(), drawn);
    text.text = "Score 10";
    Step();
    // Exactly one more draw: the change is drawn once and does not leave the renderer drawing in
    // every frame.
    EXPECT_EQ(m_renderer->drawCount(), drawn + 1);
    // Hiding counts as a change too, because the window has to be drawn again for the old text to
    // disappear.
    rt::SetShown(&label, false);
    Step();
    EXPECT_EQ(m_renderer->drawCount(), drawn + 2);
}

TEST_F(SdlRendererTest, AHiddenWindowCapsTheFrameRateUntilItShowsAgain) {
    const SDL_Event minimised = WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    m_renderer->HandleEvent(&minimised);
    // The cap is set while the event is handled, and restoring the window puts it back to 0 in the
    // same way, without a frame in between.
    EXPECT_EQ(engine().loop().frameRateCap(), rt::SdlRenderer::kHiddenFrameRate);
    const SDL_Event restored = WindowEvent(SDL_WINDOWEVENT_RESTORED);
    m_renderer->HandleEvent(&restored);
    EXPECT_EQ(engine().loop().frameRateCap(), 0);
}

}  // namespace
