// PatchWindow: the progress window shown while the launcher checks versions
// and installs patches (a percentage text, a message line, a version line, a
// progress bar and a two-button dialog).
//
// It does not load its template: LauncherController::OpenPatchWindow loads
// it, places an instance on screen and hands the instance to SetupWindow.
// From then on the window follows the controller's state entries
// (onStateChanged) and, during downloads and unpacking, refreshes its texts
// ten times a second on a repeating TimeCallBack owned by the window. Its two
// buttons run the current launcher state's ConfirmAction / DismissAction.
// The window outlives the launcher; the game code closes it.
//
// Ownership: the window owns nothing of the scene. It reaches the instance
// and its widgets through rt::WeakRef handles, so once the instance is
// destroyed (a resource reload at the entry to the game) every element reads
// as gone and CloseWindow touches nothing of it.
//
// Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace rt {
class GameObject;
}

class PatchWindow {
public:
    PatchWindow();
    // Unsubscribes when still open; does not release the instance.
    ~PatchWindow();
    PatchWindow(const PatchWindow&) = delete;
    PatchWindow& operator=(const PatchWindow&) = delete;

    // Keeps both, finds the elements, subscribes, shows the version-check
    // view and then the controller's current state.
    void SetupWindow(rt::GameObject& windowRoot, std::string templatePath);
    // Unsubscribes, drops the elements, returns the instance to the UI pool
    // (when it still exists), releases the template and stops the refresh.
    // A second call does nothing.
    void CloseWindow();
    // Changes the texts for an entered launcher state (ids of LauncherStateType).
    void ShowState(int state);

    // "1.5 KB" style: bytes up to 1024 in B, then KB, MB, GB.
    static std::string FormatSize(std::int64_t bytes);
};
