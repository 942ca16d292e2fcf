/*
 * Picks an SDL window, a terminal block or log lines and attaches the matching renderer to one
 * object. ScreenshotsOf turns the flag lists into frame and file pairs, which AttachRenderer then
 * takes over. AttachRenderer tries the window first where it is wanted; a failed open drops
 * through to WidgetRenderer, which serves both the terminal and the log.
 */
#include "app/launcher/LauncherWindow.h"

#include <unistd.h>

#include <cstdlib>

#include "framework/util/LogUtils.h"
#include "base/FileIo.h"
#include "runtime/GameObject.h"
#include "base/JsonParse.h"
#include "runtime/ui/WidgetRenderer.h"

using Engine::Framework::LogUtils;

namespace {

constexpr const char* kFramePlaceholder = "{frame}";
constexpr const char* kWindowInfo = "/info/window.json";

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset, so "DISPLAY=" alone does not ask for a
    // window.
    return value != nullptr && *value != '\0';
}

bool DisplayAvailable() {
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("SDL_VIDEODRIVER");
}

// Title and icon from the shipped folder; the defaults when the file is absent or broken.
void ReadWindowInfo(const std::string& shippedDir, rt::SdlRenderer::Options& options) {
    const rt::Result<std::string> text = rt::ReadWholeFile(shippedDir + kWindowInfo);
    // A file that cannot be read stays silent, while one that reads but is no JSON object gets the
    // warning below.
    if (!text.ok()) {
        return;
    }
    std::string error;
    const auto info = rt::ParseJson(text.value(), error);
    if (!info || !info->is_object()) {
        LogUtils::LogWarning("Window: " + shippedDir + kWindowInfo + " is not a JSON object");
        return;
    }
    // Each key is checked on its own: a title of the wrong type keeps the default title, and the
    // icon is still read.
    if (const auto title = info->find("title"); title != info->end() && title->is_string()) {
        options.title = title->get<std::string>();
    }
    if (const auto icon = info->find("icon"); icon != info->end() && icon->is_string()) {
        const std::string name = icon->get<std::string>();
        // The icon sits beside the file; a name that leaves the folder is ignored.
        if (!name.empty() && name.find('/') == std::string::npos && name != "..") {
            options.iconFile = shippedDir + "/info/" + name;
        }
    }
}

}  // namespace

namespace {

// `pattern` with every "{frame}" replaced by the frame number.
std::string FileOfFrame(std::string pattern, std::int64_t frame) {
    const std::string_view placeholder = kFramePlaceholder;
    // The search resumes at the inserted number, which holds no brace, so the loop moves on.
    // "a{frame}_{frame}.png" with frame 12 becomes "a12_12.png".
    for (std::size_t at = pattern.find(placeholder); at != std::string::npos;
         at = pattern.find(placeholder, at)) {
        pattern.replace(at, placeholder.size(), std::to_string(frame));
    }
    return pattern;
}

}  // namespace

std::string ScreenshotsOf(const WindowChoice& choice,
                          std::vector<rt::SdlRenderer::Screenshot>& out) {
    out.clear();
    const auto& files = choice.screenshotFiles;
    const auto& frames = choice.screenshotFrames;
    // Equal counts pair up by index. Two empty lists pass too and mean no screenshots, not an
    // error. Files "a.png" and "b{frame}.png" with frames 5 and 9 give "a.png" at 5 and "b9.png"
    // at 9.
    if (files.size() == frames.size()) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            out.push_back({frames[i], FileOfFrame(files[i], frames[i])});
        }
        return {};
    }
    // One pattern serves several frames: "s{frame}.png" with 1 and 30 gives "s1.png" and
    // "s30.png". Without the placeholder the frames would share one file name, so that case falls
    // to the error text.
    if (files.size() == 1 && !frames.empty() &&
        files[0].find(kFramePlaceholder) != std::string::npos) {
        for (const std::int64_t frame : frames) {
            out.push_back({frame, FileOfFrame(files[0], frame)});
        }
        return {};
    }
    return "--screenshot and --screenshot-frame come in pairs, or one --screenshot with {frame} "
           "for several frames";
}

E_WindowKind AttachRenderer(const WindowChoice& choice, const std::string& shippedDir,
                            std::vector<rt::SdlRenderer::Screenshot> screenshots) {
    rt::GameObject& holder = rt::GameObject::Create("WidgetRenderer");
    holder.SetDontDestroyOnLoad();
    // An explicit "sdl" tries the window even when no display variable is set; only an empty
    // choice asks the environment.
    const bool wantWindow = choice.window == "sdl" || (choice.window.empty() && DisplayAvailable());
    if (wantWindow) {
        rt::SdlRenderer::Options options;
        ReadWindowInfo(shippedDir, options);
        options.spriteDir = shippedDir + "/info";
        // The list is moved away here, so after a failed open there are no screenshots left for
        // the fallback.
        options.screenshots = std::move(screenshots);
        rt::Result<std::unique_ptr<rt::SdlRenderer>> window =
            rt::SdlRenderer::Open(std::move(options));
        if (window.ok()) {
            holder.AddComponent(std::move(window).value());
            return E_WindowKind::Sdl;
        }
        LogUtils::LogWarning("Window: no window (" + window.status().message() +
                             "); the interface goes to the terminal or the log");
    } else if (!screenshots.empty()) {
        LogUtils::LogWarning("Window: screenshots need the window (--window sdl); none is taken");
    }
    rt::WidgetRenderer::Options options = rt::WidgetRenderer::DetectOptions();
    // After a failed window the choice is "sdl" or empty, so the detected options stand.
    // "terminal" forces the block only on a real terminal; with redirected output the detected
    // mode stays.
    if (choice.window == "none") {
        options = {};
    } else if (choice.window == "terminal" && isatty(STDOUT_FILENO) == 1) {
        options.mode = rt::WidgetRenderer::Mode::Terminal;
    }
    // Read before the move on the next line, after which the options should no longer be relied
    // on.
    const bool terminal = options.mode == rt::WidgetRenderer::Mode::Terminal;
    holder.AddComponent<rt::WidgetRenderer>(std::move(options));
    return terminal ? E_WindowKind::Terminal : E_WindowKind::None;
}

const char* WindowKindName(E_WindowKind kind) {
    switch (kind) {
        case E_WindowKind::Sdl:
            return "sdl";
        case E_WindowKind::Terminal:
            return "terminal";
        case E_WindowKind::None:
            return "none";
    }
    return "none";
}
