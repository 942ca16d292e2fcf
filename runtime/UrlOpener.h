// The desktop's URL opener (xdg-open): how a desktop host shows a web or
// store address to the player.
//
// OpenUrlOnDesktop starts the opener as a detached grandchild (fork, fork,
// execv) so the caller neither waits for it nor leaves a zombie behind; the
// opener's standard streams go to /dev/null so it cannot write into the
// host's terminal. The address is one argv entry, never shell text, and only
// an address that starts with a URL scheme ("https:", "market:") and holds no
// space or control character is handed on: it can become neither an option
// of the opener nor a second word.
//
// Thread rule: any thread; the child only calls async-signal-safe functions.
#pragma once

#include <string>
#include <string_view>

#include "base/Status.h"

namespace rt {

// The opener's name, looked up in PATH.
inline constexpr const char* kDesktopUrlOpener = "xdg-open";

// An address with a scheme and nothing a command line could split or read as an option.
bool IsOpenableUrl(std::string_view url);
// The opener's path from PATH (an executable regular file), or "".
std::string FindDesktopUrlOpener();
// Starts `opener` (a path) with the address; fails for an address IsOpenableUrl
// refuses or when no child could be made. Exec errors happen in the child and
// are not reported.
Status OpenUrlWith(const std::string& opener, const std::string& url);

}  // namespace rt
