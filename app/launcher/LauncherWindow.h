// LauncherWindow: how vesk-launcher shows the interface. `--window sdl`
// draws it in an SDL2 window (SdlRenderer), `terminal` as an ANSI block and
// `none` as log lines (WidgetRenderer). Without the flag: the window when a
// display is there (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set) and it
// opens, else the terminal block when standard output is a terminal, else
// log lines. A window that does not open falls back with one log line.
//
// The window's title and icon come from the shipped folder's
// "info/window.json" ({"title": ..., "icon": file beside it}).
//
// Thread rule: main thread, before the first frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/ui/SdlRenderer.h"

enum class E_WindowKind { Sdl, Terminal, None };

struct WindowChoice {
    std::string window;                          // "sdl", "terminal", "none" or "" (choose)
    std::vector<std::string> screenshotFiles;    // --screenshot, in order
    std::vector<std::int64_t> screenshotFrames;  // --screenshot-frame, in order
};

// The screenshots the flags ask for: one file per frame, in pairs; or one
// file holding "{frame}" for every frame. An error text, or "" and `out` set.
std::string ScreenshotsOf(const WindowChoice& choice,
                          std::vector<rt::SdlRenderer::Screenshot>& out);

// Puts the chosen renderer on the persistent object "WidgetRenderer" and
// returns which one runs.
E_WindowKind AttachRenderer(const WindowChoice& choice, const std::string& shippedDir,
                            std::vector<rt::SdlRenderer::Screenshot> screenshots);

const char* WindowKindName(E_WindowKind kind);
