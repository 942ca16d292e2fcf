// PatchWindow: the progress window shown while the launcher checks versions
// and installs patches (a percentage text, a message line, a version line, a
// progress bar and a two-button dialog).
//
// It does not load its template: LauncherController::OpenPatchWindow loads
// it, places an instance on screen and hands the instance to SetupWindow.
// From then on the window follows the launcher's state entries and, during
// downloads and unpacking, refreshes its texts every 0.1 s on a repeating
// TimeCallBack owned by the window (one at most: every ShowState first stops
// the window's callbacks). The dismiss button hides the dialog and runs the
// current state's DismissAction; the confirm button runs its ConfirmAction
// and leaves the dialog shown. The window outlives the launcher; the game
// code closes it (LauncherController::ClosePatchWindow).
//
// Texts come from the string table by id (I18NTools) with their "{0}"-style
// placeholders filled safely: a malformed pattern from data never throws.
// The progress shown is kept within 0 to 100 % and, within one download
// state, never falls (a retried file starts its bytes again). The ready view
// after a failed update says so in its message line.
//
// A scripted dialog answer (the launcher's dialogAnswer, from --answer)
// presses the dialog's buttons by itself once the store dialog shows: Dismiss
// presses dismiss one frame later; Confirm presses confirm one frame later
// (the store page opens) and dismiss the frame after, so a run always ends.
//
// Ownership: the window owns nothing of the scene. It reaches the instance
// and its widgets through rt::WeakRef handles, so once the instance is
// destroyed (a resource reload on the way into the game) every element
// reads as gone: setting texts skips it and CloseWindow hands nothing back.
//
// Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/Object.h"

namespace rt {
class Button;
class GameObject;
class Slider;
class Text;
}  // namespace rt

class IPatchWindowSource;

class PatchWindow {
public:
    // Child paths of the window's elements below the instance root.
    static constexpr const char* PROGRESS_BAR_PATH = "ProgressBar";  // has the Slider
    static constexpr const char* PERCENT_TEXT_PATH = "PercentText";
    static constexpr const char* MESSAGE_TEXT_PATH = "MessageText";
    static constexpr const char* VERSION_TEXT_PATH = "VersionText";
    static constexpr const char* DIALOG_PATH = "Dialog";
    static constexpr const char* DIALOG_TITLE_TEXT_PATH = "Dialog/TitleText";
    static constexpr const char* DIALOG_CONTENT_TEXT_PATH = "Dialog/ContentText";
    static constexpr const char* DIALOG_NOTE_TEXT_PATH = "Dialog/NoteText";
    static constexpr const char* DISMISS_BUTTON_PATH = "Dialog/DismissButton";
    static constexpr const char* CONFIRM_BUTTON_PATH = "Dialog/ConfirmButton";

    // The fixed texts of the percentage line.
    static constexpr const char* CHECKING_TEXT = "Checking...";
    static constexpr const char* FINISHING_TEXT = "100%";
    static constexpr const char* PERCENT_SUFFIX = "%";

    static constexpr float REFRESH_INTERVAL = 0.1f;  // seconds between progress refreshes

    // String table ids.
    static constexpr int TEXT_VERSION_CHECK = 10071;
    static constexpr int TEXT_VERSION_LINE = 10072;    // app version, hot version
    static constexpr int TEXT_PATCH_DOWNLOAD = 10073;  // last clientversion, total size, speed
    static constexpr int TEXT_PATCH_UNZIP = 10074;     // number, count, clientversion
    static constexpr int TEXT_REPAIR_CHECK = 10075;
    static constexpr int TEXT_REPAIR_DOWNLOAD = 10076;  // speed
    static constexpr int TEXT_REPAIR_UNZIP = 10077;     // number, count, clientversion
    static constexpr int TEXT_READY_TO_ENTER = 10078;
    static constexpr int TEXT_UPDATE_FAILED = 10079;  // the ready view after a failure; hot version
    static constexpr int TEXT_UPDATE_NO_SPACE = 10080;  // hot version
    static constexpr int TEXT_STORE_TITLE = 10066;
    static constexpr int TEXT_STORE_CONTENT = 10065;
    static constexpr int TEXT_STORE_NOTE = 10098;

    // Reads from the LauncherController.
    PatchWindow();
    // Reads from `source` (tests).
    explicit PatchWindow(std::unique_ptr<IPatchWindowSource> source);
    // Unsubscribes and stops the refresh when still open; hands nothing back.
    ~PatchWindow();
    PatchWindow(const PatchWindow&) = delete;
    PatchWindow& operator=(const PatchWindow&) = delete;

    // Keeps both, finds the elements, subscribes, shows the version-check
    // view and then the launcher's current state. A null root gives a window
    // without elements (it still follows the launcher and answers dialogs).
    void SetupWindow(rt::GameObject* windowRoot, std::string templatePath);
    // Unsubscribes, drops the elements, hands the instance (when it still
    // exists) back to the UI pool, releases the template and stops the
    // window's timed callbacks. A second call does nothing.
    void CloseWindow();
    // Changes the texts for an entered launcher state (LauncherStateType ids).
    void ShowState(int state);

    // bytes up to 1024 in "B", then "KB", "MB", "GB": "1.5 KB".
    static std::string FormatSize(std::int64_t bytes);
    // The percentage text of a progress value, within 0 and 100.
    static std::string FormatPercent(double progress);

    bool IsOpen() const { return m_open; }

private:
    void FindElements();
    void SetSubscribed(bool subscribed);
    void OnDismiss();
    void OnConfirm();
    void ShowVersionCheck();
    void ShowFinishing(int messageId);
    void ShowReady();
    void StartRefresh(void (PatchWindow::*view)());
    void RefreshPatchDownload();
    void RefreshRepairDownload();
    void RefreshPatchUnzip();
    void RefreshRepairUnzip();
    void ShowDownload(int messageId, bool withVersionAndTotal);
    void ShowUnzip(int messageId, bool repair);
    void ScheduleAnswer();
    void Press(const rt::WeakRef<rt::Button>& button, void (PatchWindow::*handler)());
    void SetProgress(double progress);
    // The download states' progress: never below what was shown in the state.
    double DownloadProgress();
    void SetText(const rt::WeakRef<rt::Text>& text, const std::string& value);
    void StopCallbacks();

    std::unique_ptr<IPatchWindowSource> m_source;
    bool m_open = false;
    bool m_subscribed = false;
    double m_downloadFloor = 0.0;  // the highest download progress shown in this state

    rt::WeakRef<rt::GameObject> windowRoot;
    std::string templatePath;
    rt::WeakRef<rt::GameObject> progressBarObject;
    rt::WeakRef<rt::Slider> progressBar;
    rt::WeakRef<rt::Text> percentText;
    rt::WeakRef<rt::Text> messageText;
    rt::WeakRef<rt::Text> versionText;
    rt::WeakRef<rt::GameObject> dialog;
    rt::WeakRef<rt::Text> dialogTitleText;
    rt::WeakRef<rt::Text> dialogContentText;
    rt::WeakRef<rt::Text> dialogNoteText;
    rt::WeakRef<rt::Button> dismissButton;
    rt::WeakRef<rt::Button> confirmButton;
};
