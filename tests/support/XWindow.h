// What a window manager does to a window, for tests on an X server without
// one: ask the top-level window with a given title to close.
#pragma once

#include <string>

namespace vesk::test {

// Sends WM_DELETE_WINDOW to the top-level window titled `title` on the X
// display `display` (":N"); false when there is no such window.
bool CloseXWindow(const std::string& display, const std::string& title);

}  // namespace vesk::test
