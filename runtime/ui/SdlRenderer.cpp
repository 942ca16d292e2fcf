/*
 * Draws the scene's widgets through SDL's software renderer and turns mouse and key events into
 * button clicks, toggle changes and UiInput deliveries. Open builds the SDL state step by step,
 * and the object owns it until OnDestroy. Render is the path of a frame: events first, then the
 * layout, the list of buttons for the digit keys and a hash of what is visible; drawing follows
 * only on a changed hash, a forced redraw or a due screenshot. Fonts, sprites and rendered texts
 * are cached between draws in the shared SDL state.
 */
#include "runtime/ui/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/Toggle.h"
#include "runtime/ui/UiInput.h"
#include "runtime/ui/Utf8.h"

namespace rt {
namespace {

// One button for each of the digits 1 to 9; HandleEvent turns them into the indexes 0 to 8.
constexpr std::size_t kMaxButtonsByKey = 9;
// A font size below this is unreadable; the canvas scale never shrinks text under it.
constexpr int kMinPixelSize = 8;
constexpr SDL_Color kBackground{18, 20, 26, 255};
constexpr SDL_Color kTrack{48, 52, 64, 255};
constexpr SDL_Color kFill{72, 190, 110, 255};
constexpr SDL_Color kToggleBox{230, 230, 230, 255};
// The character the fallback font must have: it stands for the Chinese texts.
constexpr char32_t kChineseProbe = U'\u4E2D';

// The deleters need no null check: unique_ptr calls them only for a pointer that is not null.
struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct FontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

// The index picks one face inside the file, since a font collection holds several.
struct FontFile {
    std::string path;
    int index = 0;
};

// The file fontconfig picks for `pattern` ("" when it knows none).
FontFile MatchFont(const char* pattern) {
    FontFile found;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (pat == nullptr) {
        return found;
    }
    // fontconfig wants both substitutions done on the pattern before FcFontMatch; without them the
    // configured aliases and defaults would not count. The match is the closest font, not
    // necessarily one that meets every wish, which is why Open checks the fallback for a Chinese
    // glyph.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (match == nullptr) {
        return found;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        // The string belongs to `match`, so it is copied into `found` before the pattern is
        // destroyed.
        found.path = reinterpret_cast<const char*>(file);
        (void)FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    }
    FcPatternDestroy(match);
    return found;
}

std::uint8_t Channel(float v) {
    if (!std::isfinite(v)) {
        return 0;  // a colour from downloaded code may be NaN
    }
    // Rounds to the nearest step rather than cutting off: 0.5 gives 127.5 and so 128. The clamp
    // comes first, so the result fits in a byte.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(const Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// A rectangle that is not finite (a layout of NaN or infinities) draws nothing.
SDL_Rect ToSdl(const PixelRect& r) {
    // The limit of 1e7 also keeps the conversions in range: an edge is then at most 2e7 away from
    // zero, which fits in an int.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h) ||
        std::fabs(r.x) > 1e7f || std::fabs(r.y) > 1e7f || std::fabs(r.w) > 1e7f ||
        std::fabs(r.h) > 1e7f) {
        return {0, 0, 0, 0};
    }
    // The edges are rounded, not the size, so boxes that touch in the layout also touch in pixels.
    // With x 10.4 and w 10.4 the edges are 10 and 21, so the width is 11, and a neighbour that
    // starts at 20.8 begins at pixel 21 too.
    const int x0 = static_cast<int>(std::lround(r.x));
    const int y0 = static_cast<int>(std::lround(r.y));
    const int x1 = static_cast<int>(std::lround(r.x + r.w));
    const int y1 = static_cast<int>(std::lround(r.y + r.h));
    return {x0, y0, x1 - x0, y1 - y0};
}

// Takes null, which is what the callers pass on for an object that lacks the component.
bool Shown(const Behaviour* widget) {
    return widget != nullptr && widget->isActiveAndEnabled();
}

// The filter Click gives to the hit test: an object without a shown widget, such as a plain
// container, is no target.
bool HasWidget(const GameObject& object) {
    return Shown(object.GetComponent<Image>()) || Shown(object.GetComponent<Text>()) ||
           Shown(object.GetComponent<Button>()) || Shown(object.GetComponent<Toggle>()) ||
           Shown(object.GetComponent<Slider>());
}

// FNV-1a over the bytes of each value: the frame's picture in one number.
class Hasher {
public:
    void Add(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // The product wraps modulo 2^64, which unsigned arithmetic defines and FNV-1a counts
            // on.
            m_hash = (m_hash ^ p[i]) * 1099511628211ull;
        }
    }
    template <typename T>
    void Add(const T& value) {
        // Hashes the raw bytes of the object, so it suits only plain values. A std::string would
        // add its pointers instead of its characters; callers wrap it in a string_view to reach
        // the overload below.
        Add(&value, sizeof value);
    }
    void Add(std::string_view text) {
        // The length goes in first so that neighbouring texts keep their border: "ab" then "c"
        // hashes other bytes than "a" then "bc".
        Add(text.size());
        Add(text.data(), text.size());
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 14695981039346656037ull;
};

bool EndsWith(std::string_view s, std::string_view tail) {
    // The size test has to come first, as the unsigned subtraction would wrap for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// The SDL side of the renderer, kept out of the header so that its users need no SDL includes. The
// handles depend on each other, and the destructor sets the order in which they go.
struct SdlRenderer::Sdl {
    // Either font may be null, when fontconfig named no file or the file did not open at this
    // size.
    struct Sized {
        int pixelSize = 0;
        FontPtr main;
        FontPtr fallback;
    };
    // One rendered text per widget. The text, pixel size, colour and wrap width are the key that
    // DrawText compares; the texture with its w and h is the result. The weak reference lets Draw
    // see that the widget is gone.
    struct CachedText {
        WeakRef<Text> widget;
        std::string text;
        int pixelSize = 0;
        SDL_Color color{};
        int wrap = 0;
        TexturePtr texture;
        int w = 0;
        int h = 0;
    };
    struct Sprite {
        std::string name;
        TexturePtr texture;  // none: the file did not load (not tried again)
    };

    ~Sdl() {
        // Textures go before the renderer that made them and the renderer before its window; fonts
        // must be closed while SDL_ttf is still running, so TTF_Quit comes after them.
        texts.clear();
        sprites.clear();
        fonts.clear();
        renderer.reset();
        window.reset();
        if (ttf) {
            TTF_Quit();
        }
        if (image) {
            IMG_Quit();
        }
        // SDL's video part stays up until the process ends: shutting it down
        // unloads the X libraries SDL opened, and what they keep for the
        // process would then show as leaks of an unknown library.
    }

    // The fonts of one pixel size, opened on first use.
    Sized& FontsOf(int pixelSize) {
        // A linear search will do, as only a few sizes are in use at a time. The returned
        // reference points into the vector and holds only until a call with a new size grows it.
        for (Sized& s : fonts) {
            if (s.pixelSize == pixelSize) {
                return s;
            }
        }
        Sized s;
        s.pixelSize = pixelSize;
        if (!mainFont.path.empty()) {
            s.main.reset(TTF_OpenFontIndex(mainFont.path.c_str(), pixelSize, mainFont.index));
        }
        if (!fallbackFont.path.empty()) {
            s.fallback.reset(
                TTF_OpenFontIndex(fallbackFont.path.c_str(), pixelSize, fallbackFont.index));
        }
        // Stored even when a font failed to open, so a bad file is tried once per size and not at
        // every draw.
        fonts.push_back(std::move(s));
        return fonts.back();
    }

    // The font that has every character of `text`: the main font when it
    // does, else the fallback when it is open.
    TTF_Font* FontFor(Sized& sized, std::string_view text) const {
        TTF_Font* main = sized.main.get();
        if (main == nullptr) {
            return sized.fallback.get();
        }
        // The loop has no step of its own and relies on utf8::Next to move `i` on. ASCII is taken
        // as present without asking the font, and the first missing character decides for the
        // whole text, so one text is drawn in a single font.
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 0;
            const char32_t cp = utf8::Next(text, i, length);
            if (cp >= 0x80 && TTF_GlyphIsProvided32(main, static_cast<Uint32>(cp)) == 0) {
                return sized.fallback ? sized.fallback.get() : main;
            }
        }
        return main;
    }

    // These two record which libraries were started, so that the destructor shuts down only those,
    // even when Open gives up halfway.
    bool ttf = false;
    bool image = false;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    FontFile mainFont;
    FontFile fallbackFont;
    std::vector<Sized> fonts;
    std::vector<CachedText> texts;
    std::vector<Sprite> sprites;
    // Lives here and not on the stack of HandleEvent, so the name stays valid after the delivery,
    // until the next character key overwrites it.
    char key[8] = {};  // the name of the key being delivered
};

// Every early return destroys `sdl`, whose destructor releases just what was created so far. The
// order is fixed by need: video before the window, the window before its renderer.
Result<std::unique_ptr<SdlRenderer>> SdlRenderer::Open(Options options) {
    auto sdl = std::make_unique<Sdl>();
    // The main loop's own SIGINT/SIGTERM handlers stay; SDL would turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Status::Error(std::string("no video: ") + SDL_GetError());
    }
    if (TTF_Init() != 0) {
        return Status::Error(std::string("no font library: ") + TTF_GetError());
    }
    sdl->ttf = true;
    // IMG_Init returns the formats that are ready. Missing PNG support is no error: the icon is
    // skipped and sprites are drawn as plain rectangles.
    sdl->image = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    sdl->window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                       SDL_WINDOW_RESIZABLE));
    if (!sdl->window) {
        return Status::Error(std::string("no window: ") + SDL_GetError());
    }
    // Software drawing: the same pixels on every machine and under Xvfb, and
    // the few rectangles of an interface need no graphics card.
    sdl->renderer.reset(SDL_CreateRenderer(sdl->window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!sdl->renderer) {
        return Status::Error(std::string("no renderer: ") + SDL_GetError());
    }
    if (!options.iconFile.empty() && sdl->image) {
        if (SurfacePtr icon(IMG_Load(options.iconFile.c_str())); icon) {
            SDL_SetWindowIcon(sdl->window.get(), icon.get());
        } else {
            Engine::Get().console().LogWarning("Window: the icon " + options.iconFile +
                                               " did not load: " + IMG_GetError());
        }
    }
    // If fontconfig does not start, both paths stay empty and the test below reports the error.
    if (FcInit() == FcTrue) {
        sdl->mainFont = MatchFont("sans-serif");
        sdl->fallbackFont = MatchFont("sans-serif:lang=zh-cn");
    }
    if (sdl->mainFont.path.empty() && sdl->fallbackFont.path.empty()) {
        return Status::Error("fontconfig knows no font");
    }
    // Plain `new` because the constructor is private and make_unique could not call it. `options`
    // is moved from here on, so what follows reads from the renderer.
    auto renderer =
        std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(sdl), std::move(options)));
    // Any size would do for asking about a glyph; 16 is also what CoversText uses, so these fonts
    // are opened once. Lacking Chinese is worth a warning only, since other texts still draw.
    Sdl::Sized& probe = renderer->m_sdl->FontsOf(16);
    if (probe.fallback == nullptr ||
        TTF_GlyphIsProvided32(probe.fallback.get(), static_cast<Uint32>(kChineseProbe)) == 0) {
        Engine::Get().console().LogWarning(
            "Window: no font with Chinese characters; such texts show as boxes");
    }
    Engine::Get().console().Log("Window: " + std::to_string(renderer->m_width) + "x" +
                                std::to_string(renderer->m_height) + ", fonts " +
                                renderer->mainFontFile() + " and " + renderer->fallbackFontFile());
    return renderer;
}

SdlRenderer::SdlRenderer(std::unique_ptr<Sdl> sdl, Options options)
    : m_sdl(std::move(sdl)), m_options(std::move(options)) {
    // Asks for the real size, because a window manager may give another one than the options
    // named.
    SDL_GetWindowSize(m_sdl->window.get(), &m_width, &m_height);
    // Sorted by frame so that m_nextShot can walk the list once: when the next entry is not due,
    // none after it is.
    std::sort(m_options.screenshots.begin(), m_options.screenshots.end(),
              [](const Screenshot& a, const Screenshot& b) { return a.frame < b.frame; });
    UiInput::Get().SetPlayerPresent(true);
    UiInput::Get().SetInWindow(true);
}

SdlRenderer::~SdlRenderer() {
    OnDestroy();
}

void SdlRenderer::OnDestroy() {
    // Runs at most once in effect: after the reset a second call, such as the one from the
    // destructor, finds m_sdl empty. UiInput is told that player and window are gone, and the
    // frame rate cap of a hidden window is lifted.
    if (m_sdl) {
        UiInput::Get().SetPlayerPresent(false);
        UiInput::Get().SetInWindow(false);
        Engine::Get().loop().SetFrameRateCap(0);
        m_sdl.reset();
    }
}

const std::string& SdlRenderer::mainFontFile() const {
    return m_sdl->mainFont.path;
}

const std::string& SdlRenderer::fallbackFontFile() const {
    return m_sdl->fallbackFont.path;
}

bool SdlRenderer::CoversText(std::string_view text) {
    // Picks the font the same way DrawText does, so the answer is about the font that will really
    // be used.
    Sdl::Sized& fonts = m_sdl->FontsOf(16);
    TTF_Font* font = m_sdl->FontFor(fonts, text);
    if (font == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const char32_t cp = utf8::Next(text, i, length);
        // Control characters such as a line break need no glyph. Unlike FontFor, this test also
        // asks the font about ASCII from the space upwards.
        if (cp >= 0x20 && TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)) == 0) {
            return false;
        }
    }
    return true;
}

void SdlRenderer::Render() {
    if (!m_sdl) {
        return;
    }
    // Events come first so that a click shows in this same frame, and before the hidden test so
    // that the event which brings the window back is still received.
    PumpEvents();
    const std::int64_t frame = Engine::Get().clock().FrameCount();
    const bool shotDue = m_nextShot < m_options.screenshots.size() &&
                         m_options.screenshots[m_nextShot].frame <= frame;
    // A due screenshot is drawn even when the window is hidden.
    if (m_hidden && !shotDue) {
        return;
    }
    // clear() keeps the vector's memory, so later frames can reuse it.
    m_roots.clear();
    Engine::Get().world().GetRootObjects(m_roots);
    m_layout.Compute(m_roots, m_width, m_height);
    // Done even when the drawing is skipped below, so the digit keys follow the current buttons.
    CollectButtons();
    const std::uint64_t signature = Signature();
    // An equal hash means the window already shows this picture. The forced redraw covers what the
    // hash cannot see, such as a window that was uncovered and lost its pixels.
    if (!m_forceDraw && !shotDue && signature == m_drawnSignature) {
        return;
    }
    Draw();
    m_drawnSignature = signature;
    m_forceDraw = false;
    // Must come before the present: SDL leaves the contents of the back buffer undefined after
    // SDL_RenderPresent, so there would be nothing reliable to read.
    TakeDueScreenshots();
    SDL_RenderPresent(m_sdl->renderer.get());
}

void SdlRenderer::PumpEvents() {
    SDL_Event event;
    while (m_sdl && SDL_PollEvent(&event) != 0) {
        HandleEvent(&event);
    }
}

void SdlRenderer::HandleEvent(const void* sdlEvent) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    MainLoop& loop = Engine::Get().loop();
    switch (event.type) {
        case SDL_QUIT:
            loop.RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    loop.RequestQuit();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    // At least 1, so the layout is never computed against an empty window.
                    m_width = std::max(event.window.data1, 1);
                    m_height = std::max(event.window.data2, 1);
                    m_forceDraw = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    m_hidden = true;
                    // Slows the whole main loop, not just the drawing; the events below lift the
                    // cap with 0.
                    loop.SetFrameRateCap(kHiddenFrameRate);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                    m_hidden = false;
                    loop.SetFrameRateCap(0);
                    m_forceDraw = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Acts on the press, not on the release.
            if (event.button.button == SDL_BUTTON_LEFT) {
                Click(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode sym = event.key.keysym.sym;
            if (sym == SDLK_ESCAPE) {
                loop.RequestQuit();
                break;
            }
            // Both digit rows give an index from 0: key 3 or keypad 3 gives 2, the third button.
            // Within each row SDL's codes for 1 to 9 follow one another, so a subtraction is
            // enough.
            int digit = -1;
            if (sym >= SDLK_1 && sym <= SDLK_9) {
                digit = static_cast<int>(sym - SDLK_1);
            } else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
                digit = static_cast<int>(sym - SDLK_KP_1);
            }
            // A digit whose button still exists is used up here, even if PressDigit then finds the
            // button disabled. Without such a button it goes on as an ordinary key.
            if (digit >= 0 && static_cast<std::size_t>(digit) < m_buttons.size() &&
                m_buttons[static_cast<std::size_t>(digit)]) {
                PressDigit(digit);
                break;
            }
            const char* name = nullptr;
            switch (sym) {
                case SDLK_LEFT:
                    name = "left";
                    break;
                case SDLK_RIGHT:
                    name = "right";
                    break;
                case SDLK_UP:
                    name = "up";
                    break;
                case SDLK_DOWN:
                    name = "down";
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    name = "return";
                    break;
                case SDLK_SPACE:
                    name = "space";
                    break;
                case SDLK_BACKSPACE:
                    name = "backspace";
                    break;
                default:
                    break;
            }
            // Rebuilds the character from the index, so the keypad and the main row deliver the
            // same name: index 2 gives "3".
            if (name == nullptr && digit >= 0) {
                m_sdl->key[0] = static_cast<char>('1' + digit);
                m_sdl->key[1] = '\0';
                name = m_sdl->key;
            } else if (name == nullptr && sym > 0x20 && sym < 0x7F) {
                m_sdl->key[0] = static_cast<char>(sym);
                m_sdl->key[1] = '\0';
                name = m_sdl->key;
            }
            if (name != nullptr) {
                UiInput::Get().DeliverKey(name);
            }
            break;
        }
        default:
            break;
    }
}

void SdlRenderer::Click(float x, float y) {
    // The scene may have changed since the frame's layout (an earlier click
    // in the same frame): lay out what exists now.
    m_roots.clear();
    Engine::Get().world().GetRootObjects(m_roots);
    m_layout.Compute(m_roots, m_width, m_height);
    const UiBox* hit = m_layout.HitTest(x, y, &HasWidget);
    if (hit == nullptr) {
        return;
    }
    // Set before any handler runs, so each path below leads to a redraw.
    m_forceDraw = true;
    // Walks from the hit object to the root, so a click on a label inside a button reaches the
    // button. The nearest usable button or toggle wins, and on one object the button comes before
    // the toggle. A button that is not interactable is passed over and the walk goes on to its
    // parents.
    for (Transform* t = &hit->object->transform(); t != nullptr; t = t->parent()) {
        GameObject& object = t->gameObject();
        if (Button* button = object.GetComponent<Button>();
            button != nullptr && button->interactable && button->isActiveAndEnabled()) {
            (void)button->Click();
            // Returns at once: the click may have changed the scene, so the walk must not go on
            // from `t`.
            return;
        }
        if (Toggle* toggle = object.GetComponent<Toggle>(); Shown(toggle)) {
            toggle->SetIsOn(!toggle->isOn());
            return;
        }
    }
    // Nothing on the way up took the click, so the hit object itself is reported, not an ancestor.
    UiInput::Get().DeliverClick(*hit->object);
}

// `index` must be below m_buttons.size(), which HandleEvent checks. The state of the button is
// tested again because it may have changed since the list was made.
void SdlRenderer::PressDigit(int index) {
    if (Button* button = m_buttons[static_cast<std::size_t>(index)].Get();
        button != nullptr && button->interactable && button->isActiveAndEnabled()) {
        m_forceDraw = true;
        (void)button->Click();
    }
}

// Numbers the usable buttons in layout order: entry 0 is digit 1, and after nine the rest have no
// key. The list holds weak references, so a button destroyed before the next key press reads as
// empty.
void SdlRenderer::CollectButtons() {
    m_buttons.clear();
    for (const UiBox& box : m_layout.boxes()) {
        if (m_buttons.size() == kMaxButtonsByKey) {
            break;
        }
        if (Button* button = box.object->GetComponent<Button>();
            button != nullptr && button->interactable && button->isActiveAndEnabled()) {
            m_buttons.emplace_back(button);
        }
    }
}

// Must cover whatever DrawBox and DrawText read from the scene. A new visible property that is not
// added here would change without a redraw until something else forces one.
std::uint64_t SdlRenderer::Signature() const {
    Hasher h;
    h.Add(m_width);
    h.Add(m_height);
    for (const UiBox& box : m_layout.boxes()) {
        // The address stands for the object, and since boxes are added in drawing order, a swap of
        // two of them also changes the hash.
        h.Add(box.object);
        h.Add(box.rect);
        const GameObject& o = *box.object;
        if (const Image* image = o.GetComponent<Image>(); Shown(image)) {
            h.Add(image->color);
            h.Add(image->fillAmount());
            h.Add(std::string_view(image->spriteName));
        }
        if (const Text* text = o.GetComponent<Text>(); Shown(text)) {
            h.Add(std::string_view(text->text));
            h.Add(text->fontSize);
            h.Add(text->color);
        }
        if (const Slider* slider = o.GetComponent<Slider>(); Shown(slider)) {
            h.Add(slider->normalizedValue());
        }
        if (const Toggle* toggle = o.GetComponent<Toggle>(); Shown(toggle)) {
            h.Add(toggle->isOn());
        }
    }
    return h.value();
}

void SdlRenderer::Draw() {
    SDL_Renderer* r = m_sdl->renderer.get();
    // Texts of widgets that are gone free their textures.
    auto& texts = m_sdl->texts;
    // Done at each draw, before new texts are cached, so entries of destroyed widgets do not pile
    // up.
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [](const Sdl::CachedText& t) { return !t.widget; }),
                texts.end());
    SDL_RenderSetClipRect(r, nullptr);
    // Blending is what makes the alpha of filled rectangles count; without it they would overwrite
    // what lies below them.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, kBackground.r, kBackground.g, kBackground.b, kBackground.a);
    SDL_RenderClear(r);
    // Later boxes cover earlier ones, so the order of the layout is the order of depth.
    for (const UiBox& box : m_layout.boxes()) {
        DrawBox(box);
    }
    SDL_RenderSetClipRect(r, nullptr);
    ++m_drawCount;
}

void SdlRenderer::DrawBox(const UiBox& box) {
    SDL_Renderer* r = m_sdl->renderer.get();
    const GameObject& o = *box.object;
    const SDL_Rect rect = ToSdl(box.rect);
    // A shown slider replaces the image of the same object, while a toggle and a text are drawn on
    // top of either.
    const Slider* slider = o.GetComponent<Slider>();
    if (Shown(slider)) {
        SDL_SetRenderDrawColor(r, kTrack.r, kTrack.g, kTrack.b, kTrack.a);
        SDL_RenderFillRect(r, &rect);
        const float v = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
        // Grows from the left edge: a width of 200 at the value 0.25 fills 50 pixels. The clamp
        // keeps the bar inside its track.
        const SDL_Rect filled{rect.x, rect.y, static_cast<int>(std::lround(rect.w * v)), rect.h};
        SDL_SetRenderDrawColor(r, kFill.r, kFill.g, kFill.b, kFill.a);
        SDL_RenderFillRect(r, &filled);
    } else if (const Image* image = o.GetComponent<Image>(); Shown(image)) {
        const SDL_Color c = ToSdl(image->color);
        SDL_Rect shown = rect;
        // The fill amount narrows the target rectangle from the right. A sprite is copied whole
        // into it, so it is squeezed and not cut off.
        shown.w = static_cast<int>(std::lround(rect.w * image->fillAmount()));
        SDL_Texture* sprite = nullptr;
        // The ending is compared case by case, so ".PNG" does not count. The match also proves the
        // name is not empty, which front() below needs.
        if (!m_options.spriteDir.empty() && EndsWith(image->spriteName, ".png")) {
            auto& sprites = m_sdl->sprites;
            auto it = std::find_if(sprites.begin(), sprites.end(), [&](const Sdl::Sprite& s) {
                return s.name == image->spriteName;
            });
            if (it == sprites.end()) {
                const std::string file = m_options.spriteDir + "/" + image->spriteName;
                // A sprite name from downloaded data stays below the sprite folder.
                const bool safe = image->spriteName.find("..") == std::string::npos &&
                                  image->spriteName.front() != '/';
                TexturePtr texture(safe && m_sdl->image ? IMG_LoadTexture(r, file.c_str())
                                                        : nullptr);
                // Kept under its name even without a texture, so a name is looked up on disk once
                // and falls back to the coloured rectangle from then on.
                sprites.push_back({image->spriteName, std::move(texture)});
                it = sprites.end() - 1;
            }
            sprite = it->texture.get();
        }
        if (sprite != nullptr) {
            // The texture is shared by all images with this sprite name, so colour and alpha are
            // set anew before each copy.
            SDL_SetTextureColorMod(sprite, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(sprite, c.a);
            SDL_RenderCopy(r, sprite, nullptr, &shown);
        } else {
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(r, &shown);
        }
    }
    if (const Toggle* toggle = o.GetComponent<Toggle>(); Shown(toggle)) {
        // The box is a square as large as fits, at the left edge and centred in height: in a
        // rectangle of 40 by 100 the side is 40 and the box starts 30 pixels down. When on, a
        // square of half the side sits inside it, here 20 wide and 10 in from each edge.
        const int side = std::min(rect.w, rect.h);
        const SDL_Rect outer{rect.x, rect.y + (rect.h - side) / 2, side, side};
        SDL_SetRenderDrawColor(r, kToggleBox.r, kToggleBox.g, kToggleBox.b, kToggleBox.a);
        SDL_RenderDrawRect(r, &outer);
        if (toggle->isOn()) {
            const SDL_Rect inner{outer.x + side / 4, outer.y + side / 4, side / 2, side / 2};
            SDL_RenderFillRect(r, &inner);
        }
    }
    if (const Text* text = o.GetComponent<Text>(); Shown(text) && !text->text.empty()) {
        DrawText(*text, box.rect);
    }
}

void SdlRenderer::DrawText(const Text& text, const PixelRect& area) {
    SDL_Renderer* r = m_sdl->renderer.get();
    const SDL_Rect rect = ToSdl(area);
    // Also guards the wrap width further down, where a negative width cast to Uint32 would become
    // a huge one.
    if (rect.w <= 0 || rect.h <= 0) {
        return;
    }
    // With a scale of 0.5 a font size of 40 gives 20 pixels, while a size of 10 gives 5 and is
    // raised to 8.
    const int pixelSize = std::max(
        kMinPixelSize,
        static_cast<int>(std::lround(static_cast<float>(text.fontSize) * m_layout.scale())));
    const SDL_Color color = ToSdl(text.color);
    auto& texts = m_sdl->texts;
    auto it = std::find_if(texts.begin(), texts.end(),
                           [&](const Sdl::CachedText& t) { return t.widget.Is(&text); });
    if (it == texts.end()) {
        texts.push_back({});
        it = texts.end() - 1;
        // The cast only serves the type of the weak reference; the widget is not changed through
        // it.
        it->widget = WeakRef<Text>(const_cast<Text*>(&text));
    }
    Sdl::CachedText& cached = *it;
    // The texture is part of the test, so a text that failed to render is tried again at the next
    // draw. The colours can be compared as bytes because SDL_Color is four bytes without padding.
    const bool same = cached.texture && cached.text == text.text && cached.pixelSize == pixelSize &&
                      cached.wrap == rect.w &&
                      std::memcmp(&cached.color, &color, sizeof color) == 0;
    if (!same) {
        cached.texture.reset();
        cached.text = text.text;
        cached.pixelSize = pixelSize;
        cached.wrap = rect.w;
        cached.color = color;
        Sdl::Sized& fonts = m_sdl->FontsOf(pixelSize);
        if (TTF_Font* font = m_sdl->FontFor(fonts, text.text)) {
            // Wrapped at the rectangle's width; what is still wider or
            // taller is clipped below.
            SurfacePtr surface(TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), color,
                                                              static_cast<Uint32>(rect.w)));
            if (surface) {
                // The texture gets its own copy of the pixels, so the surface may be freed at the
                // end of this block.
                cached.texture.reset(SDL_CreateTextureFromSurface(r, surface.get()));
                cached.w = surface->w;
                cached.h = surface->h;
            }
        }
    }
    if (!cached.texture) {
        return;
    }
    // Centred both ways while it fits: 40 pixels of text in a height of 100 start 30 down. A
    // taller text starts at the top instead, so its first lines stay readable and the last ones
    // are clipped. A wider one loses the same amount on both sides.
    const SDL_Rect target{rect.x + (rect.w - cached.w) / 2,
                          cached.h <= rect.h ? rect.y + (rect.h - cached.h) / 2 : rect.y, cached.w,
                          cached.h};
    SDL_RenderSetClipRect(r, &rect);
    SDL_RenderCopy(r, cached.texture.get(), nullptr, &target);
    // The clip is renderer state and would otherwise cut off the boxes drawn next.
    SDL_RenderSetClipRect(r, nullptr);
}

void SdlRenderer::TakeDueScreenshots() {
    const std::int64_t frame = Engine::Get().clock().FrameCount();
    // Several shots may be due at once, for example when frames were passed over; they all get the
    // current picture, and the log names the frame really shown.
    while (m_nextShot < m_options.screenshots.size() &&
           m_options.screenshots[m_nextShot].frame <= frame) {
        const std::string& path = m_options.screenshots[m_nextShot].path;
        if (const Status status = SaveScreenshot(path); status.ok()) {
            Engine::Get().console().Log("Window: screenshot " + path + " at frame " +
                                        std::to_string(frame));
        } else {
            Engine::Get().console().LogWarning("Window: screenshot " + path +
                                               " failed: " + status.message());
        }
        // Moves on after a failure as well; otherwise the same shot would stay due and force a
        // draw on every frame.
        ++m_nextShot;
    }
}

Status SdlRenderer::SaveScreenshot(const std::string& path) {
    SDL_Renderer* r = m_sdl->renderer.get();
    int w = 0;
    int h = 0;
    // The renderer's output size is asked for, because that is the area SDL_RenderReadPixels reads
    // with a null rectangle.
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) {
        return Status::Error(SDL_GetError());
    }
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        return Status::Error(SDL_GetError());
    }
    // Format and pitch must be those of the surface: the pitch tells SDL how many bytes apart the
    // rows lie in its memory.
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) !=
        0) {
        return Status::Error(SDL_GetError());
    }
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        return Status::Error(IMG_GetError());
    }
    return Status::Ok();
}

}  // namespace rt

// The leak checker of sanitizer builds: the D-Bus and fontconfig libraries
// keep per-process state they never free (SDL opens D-Bus for the window).
extern "C" const char* __lsan_default_suppressions() {
    // The sanitizer runtime finds this function by its exact C name. Each line suppresses leaks
    // whose stack passes through a module that matches the pattern.
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
