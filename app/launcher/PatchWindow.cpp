/*
 * Turns launcher states into what the patch window displays. SetupWindow resolves the widgets,
 * hooks up the state listener and the buttons, then runs ShowState, which the listener calls again
 * for later states. ShowState ends earlier timers and picks a fixed view or, through StartRefresh,
 * a view function run on a repeating timer. The views pull their figures from m_source and write
 * them with SetText and SetProgress, which skip missing widgets. Listeners and timers capture
 * this, so CloseWindow or the destructor must undo both while the object is still alive.
 */
#include "app/launcher/PatchWindow.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "app/launcher/LauncherState.h"
#include "app/launcher/PatchWindowSource.h"
#include "app/launcher/VersionJson.h"
#include "framework/core/TimeCallBack.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/I18NTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"

using Engine::Framework::GameVersionManager;
using Engine::Framework::I18NTools;
using Engine::Framework::LogUtils;
using Engine::Framework::ObjectRef;
using Engine::Framework::TimeCallBack;

namespace {

// FormatSize stops at the last entry, so larger sizes stay in GB: 2048 GB prints as "2048.0 GB".
constexpr std::array<const char*, 4> kUnits = {"B", "KB", "MB", "GB"};
constexpr double kUnitStep = 1024.0;
// Guards the truncation against float noise: 0.29 arrives as 0.28999999 and
// must still show 29, while 0.999 shows 99.
constexpr double kPercentEpsilon = 1e-4;

// Gives an empty handle when the root or the child is missing, so a template without some element
// still works: the setters test the handle before each use.
template <typename T>
rt::WeakRef<T> FindComponent(rt::GameObject* root, const char* path) {
    if (root == nullptr) {
        return {};
    }
    rt::Transform* found = root->transform().Find(path);
    return found != nullptr ? rt::WeakRef<T>(found->gameObject().GetComponent<T>())
                            : rt::WeakRef<T>();
}

rt::GameObject* FindObject(rt::GameObject* root, const char* path) {
    rt::Transform* found = root != nullptr ? root->transform().Find(path) : nullptr;
    return found != nullptr ? &found->gameObject() : nullptr;
}

// The span only views the caller's braced list, which lives until the calling expression ends, so
// the arguments are not copied again.
std::string Format(int textId, std::initializer_list<std::string> args) {
    return I18NTools::FormatStrById(textId,
                                    std::span<const std::string>(args.begin(), args.size()));
}

// NaN needs its own case: std::clamp would pass it through, and FormatPercent would then cast it
// to int, which is undefined.
double Clamp01(double p) {
    return std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
}

// The window shows the download view as the state is entered, before the
// state has added the sizes up: the list's own sizes stand in until then.
std::int64_t TotalBytes(std::int64_t counted, const std::vector<PatchVersionInfo>& list) {
    if (counted > 0) {
        return counted;
    }
    std::int64_t total = 0;
    for (const PatchVersionInfo& patch : list) {
        // A capacity that does not parse counts as 0, so "100", "x" and "50" add up to 150.
        const std::int64_t capacity = ParseCapacity(patch.capacity).value_or(0);
        // Compared by subtraction because the addition itself could overflow; the sum reached so
        // far is returned instead.
        if (capacity > std::numeric_limits<std::int64_t>::max() - total) {
            return total;
        }
        total += capacity;
    }
    return total;
}

}  // namespace

PatchWindow::PatchWindow(std::unique_ptr<IPatchWindowSource> source)
    : m_source(std::move(source)) {}

PatchWindow::~PatchWindow() {
    // After CloseWindow the flag is false and everything is already undone. Otherwise the
    // listeners and timers must go here, since they would call into a destroyed window.
    if (m_open) {
        SetSubscribed(false);
        StopCallbacks();
    }
}

std::string PatchWindow::FormatSize(std::int64_t bytes) {
    std::size_t unit = 0;
    double value = static_cast<double>(bytes);
    // Both comparisons are strict, so an exact 1024 stays in the smaller unit: 1024 gives "1024.0
    // B", while 1536 is divided once and gives "1.5 KB". Zero and negative values skip the
    // division and print in B.
    if (bytes > 1024) {
        unit = 1;
        value /= kUnitStep;
        while (unit + 1 < kUnits.size() && value > kUnitStep) {
            ++unit;
            value /= kUnitStep;
        }
    }
    return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string PatchWindow::FormatPercent(double progress) {
    const int whole = static_cast<int>(std::floor(Clamp01(progress) * 100.0 + kPercentEpsilon));
    return std::to_string(std::min(whole, 100)) + PERCENT_SUFFIX;
}

void PatchWindow::SetupWindow(rt::GameObject* root, std::string path) {
    windowRoot = root;
    templatePath = std::move(path);
    // Must be set before the ShowState calls below, which return early on a closed window.
    // FindElements likewise has to precede SetSubscribed, which attaches to the buttons it found.
    m_open = true;
    FindElements();
    SetSubscribed(true);
    // The version line is written by the version-check view alone, so that view runs first even
    // when the launcher is already in a later state; the next call then replaces the other texts.
    ShowState(1);
    ShowState(m_source->GetLauncherState());
}

void PatchWindow::FindElements() {
    rt::GameObject* root = windowRoot.Get();
    progressBarObject = FindObject(root, PROGRESS_BAR_PATH);
    progressBar = FindComponent<rt::Slider>(root, PROGRESS_BAR_PATH);
    percentText = FindComponent<rt::Text>(root, PERCENT_TEXT_PATH);
    messageText = FindComponent<rt::Text>(root, MESSAGE_TEXT_PATH);
    versionText = FindComponent<rt::Text>(root, VERSION_TEXT_PATH);
    dialog = FindObject(root, DIALOG_PATH);
    dialogTitleText = FindComponent<rt::Text>(root, DIALOG_TITLE_TEXT_PATH);
    dialogContentText = FindComponent<rt::Text>(root, DIALOG_CONTENT_TEXT_PATH);
    dialogNoteText = FindComponent<rt::Text>(root, DIALOG_NOTE_TEXT_PATH);
    dismissButton = FindComponent<rt::Button>(root, DISMISS_BUTTON_PATH);
    confirmButton = FindComponent<rt::Button>(root, CONFIRM_BUTTON_PATH);
    // The message line and the bar stay shown: they carry the sizes, the
    // speed and the unpack counts the window exists to show.
    rt::SetShown(messageText ? &messageText->gameObject() : nullptr, true);
    rt::SetShown(progressBarObject.Get(), true);
}

void PatchWindow::SetSubscribed(bool subscribed) {
    // Without this guard a second subscription would add another listener to each button, and one
    // press would run its handler twice.
    if (subscribed == m_subscribed) {
        return;
    }
    m_subscribed = subscribed;
    if (subscribed) {
        m_source->SetStateListener([this](int state) { ShowState(state); });
        if (rt::Button* b = dismissButton.Get()) {
            b->AddListener([this] { OnDismiss(); });
        }
        if (rt::Button* b = confirmButton.Get()) {
            b->AddListener([this] { OnConfirm(); });
        }
        return;
    }
    m_source->SetStateListener(nullptr);
    if (rt::Button* b = dismissButton.Get()) {
        b->RemoveAllListeners();
    }
    if (rt::Button* b = confirmButton.Get()) {
        b->RemoveAllListeners();
    }
}

void PatchWindow::CloseWindow() {
    if (!m_open) {
        return;
    }
    // Cleared first, so a state change or a nested close arriving during the teardown finds the
    // window closed and does nothing.
    m_open = false;
    // Has to run before the handles below are emptied, because it reaches the buttons through them
    // to remove their listeners.
    SetSubscribed(false);
    // Read before windowRoot is emptied; it is null when the scene has already destroyed the
    // instance.
    rt::GameObject* instance = windowRoot.Get();
    windowRoot = {};
    progressBarObject = {};
    progressBar = {};
    percentText = {};
    messageText = {};
    versionText = {};
    dialog = {};
    dialogTitleText = {};
    dialogContentText = {};
    dialogNoteText = {};
    dismissButton = {};
    confirmButton = {};
    m_source->ReleaseWindow(instance, templatePath);
    StopCallbacks();
}

void PatchWindow::StopCallbacks() {
    // The window may be destroyed when no TimeCallBack instance exists; there are no timers to
    // stop then.
    if (TimeCallBack::HasInstance()) {
        TimeCallBack::StopAllSelf(ObjectRef(this));
    }
}

void PatchWindow::OnDismiss() {
    // Hidden before the launcher is told, so a view that the dismissal brings up has the last word
    // on the dialog.
    rt::SetShown(dialog.Get(), false);
    m_source->DismissCurrentState();
}

void PatchWindow::OnConfirm() {
    m_source->ConfirmCurrentState();
}

void PatchWindow::ShowState(int state) {
    // Runs for every state, even those without a view of their own, so a refresh of the state just
    // left cannot overwrite the new texts. It also cancels a scripted answer that is still
    // waiting.
    StopCallbacks();
    if (!m_open) {
        return;
    }
    // The floor holds within one state only; kept longer, a finished patch download would pin the
    // repair download at 100%.
    m_downloadFloor = 0.0;
    switch (state) {
        case LauncherStateType::VersionCheck:
            ShowVersionCheck();
            break;
        case LauncherStateType::PatchDownload:
            StartRefresh(&PatchWindow::RefreshPatchDownload);
            break;
        case LauncherStateType::PatchUnzip:
            StartRefresh(&PatchWindow::RefreshPatchUnzip);
            break;
        case LauncherStateType::RepairCheck:
            ShowFinishing(TEXT_REPAIR_CHECK);
            break;
        case LauncherStateType::RepairDownload:
            StartRefresh(&PatchWindow::RefreshRepairDownload);
            break;
        case LauncherStateType::RepairUnzip:
            StartRefresh(&PatchWindow::RefreshRepairUnzip);
            break;
        case LauncherStateType::ReadyToEnter:
            ShowReady();
            break;
        case LauncherStateType::StoreUpdate:
            SetText(dialogTitleText, I18NTools::GetStrById(TEXT_STORE_TITLE));
            SetText(dialogContentText, I18NTools::GetStrById(TEXT_STORE_CONTENT));
            SetText(dialogNoteText, I18NTools::GetStrById(TEXT_STORE_NOTE));
            rt::SetShown(dialog.Get(), true);
            ScheduleAnswer();
            break;
        default:  // EnterGame, UpdateFailed: the texts stay as they are
            break;
    }
}

void PatchWindow::ShowVersionCheck() {
    rt::SetShown(dialog.Get(), false);
    SetProgress(0.0);
    SetText(percentText, CHECKING_TEXT);
    SetText(messageText, I18NTools::GetStrById(TEXT_VERSION_CHECK));
    const GameVersionManager& versions = GameVersionManager::Instance();
    SetText(versionText, Format(TEXT_VERSION_LINE, {versions.AppVersion.StrVersion(),
                                                    versions.HotVersion.StrVersion()}));
}

void PatchWindow::ShowFinishing(int messageId) {
    rt::SetShown(dialog.Get(), false);
    SetProgress(1.0);
    SetText(percentText, FINISHING_TEXT);
    SetText(messageText, I18NTools::GetStrById(messageId));
}

void PatchWindow::ShowReady() {
    // Sets the usual ready message, which a failure below then replaces. Lack of space is tested
    // first and wins when both flags are set.
    ShowFinishing(TEXT_READY_TO_ENTER);
    const std::string installed = GameVersionManager::Instance().HotVersion.StrVersion();
    if (m_source->UpdateLacksSpace()) {
        SetText(messageText, Format(TEXT_UPDATE_NO_SPACE, {installed}));
    } else if (m_source->HasUpdateFailed()) {
        SetText(messageText, Format(TEXT_UPDATE_FAILED, {installed}));
    }
}

// Draws the view once at once, so the first interval does not show the previous state's texts,
// then repeats it. The same member pointer serves both calls.
void PatchWindow::StartRefresh(void (PatchWindow::*view)()) {
    rt::SetShown(dialog.Get(), false);
    (this->*view)();
    TimeCallBack::BeginForNormalCallBack(
        ObjectRef(this), REFRESH_INTERVAL, [this, view](const ObjectRef&) { (this->*view)(); },
        TimeCallBack::E_Style_Repeat);
}

void PatchWindow::RefreshPatchDownload() {
    ShowDownload(TEXT_PATCH_DOWNLOAD, true);
}

void PatchWindow::RefreshRepairDownload() {
    ShowDownload(TEXT_REPAIR_DOWNLOAD, false);
}

void PatchWindow::RefreshPatchUnzip() {
    ShowUnzip(TEXT_PATCH_UNZIP, false);
}

void PatchWindow::RefreshRepairUnzip() {
    ShowUnzip(TEXT_REPAIR_UNZIP, true);
}

double PatchWindow::DownloadProgress() {
    // With reports of 0.40, 0.25 and 0.55 the window shows 40%, 40% and 55%. Clamping comes first,
    // so one report above 1 cannot push the floor past 1.
    m_downloadFloor = std::max(m_downloadFloor, Clamp01(m_source->GetDownloadProgress()));
    return m_downloadFloor;
}

void PatchWindow::ShowDownload(int messageId, bool withVersionAndTotal) {
    const double p = DownloadProgress();
    SetProgress(p);
    SetText(percentText, FormatPercent(p));
    const std::string speed = FormatSize(m_source->GetDownloadSpeed());
    if (!withVersionAndTotal) {
        SetText(messageText, Format(messageId, {speed}));
        return;
    }
    // The last entry names the version the whole list leads to. The order of the arguments must
    // match the placeholders of the text: version, total size, speed.
    const auto& list = m_source->GetPatchList();
    SetText(messageText,
            Format(messageId, {list.empty() ? std::string() : list.back().clientversion,
                               FormatSize(TotalBytes(m_source->GetTotalBytes(), list)), speed}));
}

void PatchWindow::ShowUnzip(int messageId, bool repair) {
    // Taken as reported, without the floor used for downloads, so this figure may fall, for
    // instance when the next archive starts over.
    const double p = m_source->GetUnzipProgress();
    SetProgress(p);
    SetText(percentText, FormatPercent(p));
    const auto& list = repair ? m_source->GetRepairPatchList() : m_source->GetPatchList();
    const int index = m_source->GetUnzipIndex();
    // The index may lie outside the list, for instance while no archive is being unpacked; the
    // previous message then stays. Inside it is shown from 1: index 0 of 3 gives "1" and "3".
    if (index >= 0 && static_cast<std::size_t>(index) < list.size()) {
        SetText(messageText,
                Format(messageId, {std::to_string(index + 1), std::to_string(list.size()),
                                   list[static_cast<std::size_t>(index)].clientversion}));
    }
}

void PatchWindow::ScheduleAnswer() {
    // Read once and captured by value, so both steps of the script follow the answer that held
    // when the dialog was shown.
    const E_DialogAnswer answer = m_source->GetDialogAnswer();
    if (answer == E_DialogAnswer::None) {
        return;
    }
    // A frame later, so the state that showed the dialog has finished entering.
    TimeCallBack::BeginForHowManyFramesAfterCallBack(
        ObjectRef(this), 1, [this, answer](const ObjectRef&) {
            if (answer == E_DialogAnswer::Dismiss) {
                LogUtils::Log("patch window: answering the dialog with dismiss");
                Press(dismissButton, &PatchWindow::OnDismiss);
                return;
            }
            LogUtils::Log("patch window: answering the dialog with confirm, then dismiss");
            Press(confirmButton, &PatchWindow::OnConfirm);
            // The confirm handler may have closed the window, which already stopped its timers;
            // one started now would survive that and press dismiss on a closed window.
            if (!m_open) {
                return;
            }
            TimeCallBack::BeginForHowManyFramesAfterCallBack(
                ObjectRef(this), 1,
                [this](const ObjectRef&) { Press(dismissButton, &PatchWindow::OnDismiss); });
        });
}

void PatchWindow::Press(const rt::WeakRef<rt::Button>& button, void (PatchWindow::*handler)()) {
    rt::Button* b = button.Get();
    // Through the button where it can be pressed, so its wiring is what runs;
    // without one the handler runs itself: a scripted run must end.
    if (b == nullptr || !b->Click()) {
        (this->*handler)();
    }
}

void PatchWindow::SetProgress(double progress) {
    if (rt::Slider* bar = progressBar.Get()) {
        // Clamped here as well, since the unpack progress arrives unchecked.
        bar->SetValue(static_cast<float>(Clamp01(progress)));
    }
}

void PatchWindow::SetText(const rt::WeakRef<rt::Text>& text, const std::string& value) {
    if (rt::Text* t = text.Get()) {
        t->text = value;
    }
}
