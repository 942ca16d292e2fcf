/*
 * Runs the real PatchWindow against a scripted launcher, so that each view, refresh, button and
 * shutdown path can be checked without downloads. The fixture writes short text patterns and sets
 * the launcher's figures; a test then opens a window on a widget tree, enters states through the
 * listener the window registered, steps frames, and reads the widgets back. Figures and call
 * counts live in one ScriptedLauncher that the window reaches through a ScriptedSource. Texts and
 * figures must be in place before the view that reads them is shown. The last two tests leave the
 * window aside and check the sample texts and the encrypted tables of the build.
 */
#include "app/launcher/PatchWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/PatchWindowSource.h"
#include "framework/core/TimeCallBack.h"
#include "framework/data/AESHelper.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/I18NTools.h"
#include "framework/platform/CryptoConfig.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/DataTableFiles.h"
#include "tests/support/PatchWindowTree.h"

namespace {

using nlohmann::json;

// A launcher the test scripts: every figure the window reads is a field, and
// every call the window makes is counted.
struct ScriptedLauncher {
    // Filled by the window when it subscribes and empty again once it has let go, so its truth
    // value tells whether the window is subscribed.
    std::function<void(int)> listener;
    // Counts subscribing and unsubscribing alike, so tests compare it with an earlier reading.
    int listenerChanges = 0;
    int state = 1;
    int confirms = 0;
    int dismisses = 0;
    float progress = 0.0f;
    // Showing or refreshing a download view reads the progress once, which lets the tests count
    // refreshes by this number.
    int progressReads = 0;
    double unzipProgress = 0.0;
    int unzipReads = 0;
    std::int64_t speed = 0;
    std::int64_t totalBytes = 0;
    std::vector<PatchVersionInfo> patches;
    std::vector<PatchVersionInfo> repairs;
    // Counts from zero: 1 is the second patch and is shown as 2.
    int unzipIndex = 0;
    E_DialogAnswer answer = E_DialogAnswer::None;
    bool updateFailed = false;
    bool lacksSpace = false;
    int releases = 0;
    // Null before a release, but also after a release whose instance was already destroyed, so it
    // has meaning only together with the releases count.
    rt::GameObject* releasedInstance = nullptr;
    std::string releasedTemplate;
};

// The window owns this object, while the data stays in the test's ScriptedLauncher. The counts can
// therefore still be read after the window and its source are gone, and the launcher has to
// outlive both.
class ScriptedSource : public IPatchWindowSource {
public:
    explicit ScriptedSource(ScriptedLauncher& l) : m(l) {}
    void SetStateListener(std::function<void(int)> onStateChanged) override {
        m.listener = std::move(onStateChanged);
        ++m.listenerChanges;
    }
    int GetLauncherState() const override { return m.state; }
    void ConfirmCurrentState() override { ++m.confirms; }
    void DismissCurrentState() override { ++m.dismisses; }
    float GetDownloadProgress() const override {
        // Counting works in a const method because m is a reference: the object it refers to is
        // not const here.
        ++m.progressReads;
        return m.progress;
    }
    std::int64_t GetDownloadSpeed() const override { return m.speed; }
    std::int64_t GetTotalBytes() const override { return m.totalBytes; }
    // Hands out the test's own vector, so a change to a patch is seen by the window's next read
    // without any further call.
    const std::vector<PatchVersionInfo>& GetPatchList() const override { return m.patches; }
    const std::vector<PatchVersionInfo>& GetRepairPatchList() const override { return m.repairs; }
    int GetUnzipIndex() const override { return m.unzipIndex; }
    double GetUnzipProgress() const override {
        ++m.unzipReads;
        return m.unzipProgress;
    }
    E_DialogAnswer GetDialogAnswer() const override { return m.answer; }
    bool HasUpdateFailed() const override { return m.updateFailed; }
    bool UpdateLacksSpace() const override { return m.lacksSpace; }
    void ReleaseWindow(rt::GameObject* instance, const std::string& templatePath) override {
        ++m.releases;
        m.releasedInstance = instance;
        m.releasedTemplate = templatePath;
    }

private:
    ScriptedLauncher& m;
};

// Sets the version alone; a test that needs a size fills in capacity itself.
PatchVersionInfo Patch(const std::string& version) {
    PatchVersionInfo p;
    p.clientversion = version;
    return p;
}

// Nothing is loaded from this path in these tests. It is handed to the window at setup and must
// come back unchanged on release.
constexpr const char* kTemplate = "Assets/UI/Prefab/package_ui_patch/ui_patch_window.prefab";

class PatchWindowTest : public vesk::test::EngineFixture {
protected:
    // Prepares everything a window reads while it opens: the table key, the text tables, the two
    // versions and the launcher's figures. Tests may change these afterwards, but before Open if
    // setup is to see the change.
    void SetUp() override {
        EngineFixture::SetUp();
        engine().application().SetPlaying(true);
        Engine::Framework::AESHelper::Instance().SetKey(vesk::test::kTableKey);
        // The index row covers ids 10001 to 10200, the same range that the name of the text table
        // carries; the ids written below all lie inside it.
        vesk::test::WriteTable(
            m_shipped, "IdArray.json",
            json::array({{{"Id", 1}, {"TableType", 113}, {"StartId", 10001}, {"EndId", 10200}}}));
        // The patterns are short and differ from each other, so a failed comparison shows which
        // text was picked and which argument went into which slot.
        WriteTexts({{10071, "checking"},
                    {10072, "app {0} hot {1}"},
                    {10073, "dl {0}|{1}|{2}"},
                    {10074, "unzip {0}/{1} v{2}"},
                    {10075, "repair check"},
                    {10076, "repair dl {0}"},
                    {10077, "repair unzip {0}/{1} v{2}"},
                    {10078, "ready"},
                    {10079, "failed, starting {0}"},
                    {10080, "no space, starting {0}"},
                    {10066, "store title"},
                    {10065, "store content"},
                    {10098, "store note"}});
        auto& versions = Engine::Framework::GameVersionManager::Instance();
        // The two versions differ, so swapping them in the version line would be noticed. They
        // belong to a shared instance and are set anew for each test.
        versions.AppVersion = Engine::Framework::GameVersion("1.0.0");
        versions.HotVersion = Engine::Framework::GameVersion("1.0.4");
        // The download message names the last patch of this list, 1.0.6, as the version being
        // fetched.
        m_launcher.patches = {Patch("1.0.5"), Patch("1.0.6")};
        m_launcher.repairs = {Patch("1.0.3")};
        // 1536 bytes are shown as 1.5 KB and the 2048 below as 2.0 KB, which tells the size from
        // the speed in the messages.
        m_launcher.totalBytes = 1536;
        m_launcher.speed = 2048;
        m_launcher.progress = 0.5f;
        m_launcher.unzipProgress = 0.25;
        m_launcher.unzipIndex = 1;
    }

    // Writes the whole text table, not single rows: an id that is left out of a second call no
    // longer has a text. Call it before Open when the version line matters, since setup already
    // reads texts.
    void WriteTexts(const std::vector<std::pair<int, std::string>>& rows) {
        json records = json::array();
        for (const auto& [id, en] : rows) {
            records.push_back({{"Id", id}, {"En", en}});
        }
        vesk::test::WriteTable(m_shipped, "Language_10001_10200.json", records);
    }

    // The caller must keep the returned pointer for as long as the window is needed, because
    // destroying it unsubscribes. The source is new for each window, but all of them share
    // m_launcher.
    std::unique_ptr<PatchWindow> Open(rt::GameObject& root) {
        auto window = std::make_unique<PatchWindow>(std::make_unique<ScriptedSource>(m_launcher));
        window->SetupWindow(&root, kTemplate);
        return window;
    }

    // Runs the launcher's state-entry callback, as a state entry does.
    void Enter(int state) {
        // The state is stored before the listener runs, so a window that asks for the current
        // state during the call gets the new one.
        m_launcher.state = state;
        // Calling an empty std::function would throw. A failed ASSERT leaves only this helper, so
        // the calling test goes on after it.
        ASSERT_TRUE(m_launcher.listener) << "the window is not subscribed";
        m_launcher.listener(state);
    }

    // A path that is not found gives a marker text, so the comparison fails with a readable
    // message instead of a null access. An object that is found must carry a Text.
    static std::string TextAt(rt::GameObject& root, const char* path) {
        rt::Transform* t = root.transform().Find(path);
        return t != nullptr ? t->gameObject().GetComponent<rt::Text>()->text : "<missing>";
    }
    // There is no check for a missing bar here, so the root must come from BuildPatchWindowTree.
    static float BarOf(rt::GameObject& root) {
        return root.transform()
            .Find(PatchWindow::PROGRESS_BAR_PATH)
            ->gameObject()
            .GetComponent<rt::Slider>()
            ->value();
    }
    static bool DialogShown(rt::GameObject& root) {
        // Reads the dialog's own flag and not that of its parents, since this is what opening and
        // dismissing the dialog change.
        return rt::IsShownSelf(*root.transform().Find(PatchWindow::DIALOG_PATH));
    }
    static rt::Button& ButtonAt(rt::GameObject& root, const char* path) {
        return *root.transform().Find(path)->gameObject().GetComponent<rt::Button>();
    }

    ScriptedLauncher m_launcher;
};

TEST_F(PatchWindowTest, EveryStateEntryShowsItsView) {
    struct Case {
        int state;
        std::string percent;
        std::string message;
        std::optional<float> bar;  // nullopt: left as the previous view set it
        bool dialog;
    };
    // The rows run in this order on one window, so a row also checks what the previous one left
    // behind. State 3 shows "2/2" because unzipIndex 1 counts from zero and the list holds two
    // patches; state 10 opens the dialog and keeps the bar, percent and message of state 7.
    const std::vector<Case> cases = {
        {1, "Checking...", "checking", 0.0f, false},
        {2, "50%", "dl 1.0.6|1.5 KB|2.0 KB", 0.5f, false},
        {3, "25%", "unzip 2/2 v1.0.6", 0.25f, false},
        {4, "100%", "repair check", 1.0f, false},
        {5, "50%", "repair dl 2.0 KB", 0.5f, false},
        // unzipIndex 1 lies beyond the one repair patch: the message stays.
        {6, "25%", "repair dl 2.0 KB", 0.25f, false},
        {7, "100%", "ready", 1.0f, false},
        {10, "100%", "ready", 1.0f, true},
        // EnterGame and UpdateFailed leave everything as it was.
        {8, "100%", "ready", 1.0f, true},
        {9, "100%", "ready", 1.0f, true},
    };
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    // No state has been entered by the test yet, so this line comes from the setup.
    EXPECT_EQ(TextAt(root, PatchWindow::VERSION_TEXT_PATH), "app 1.0.0 hot 1.0.4");
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        Enter(c.state);
        EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), c.percent);
        EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), c.message);
        if (c.bar) {
            EXPECT_FLOAT_EQ(BarOf(root), *c.bar);
        }
        EXPECT_EQ(DialogShown(root), c.dialog);
    }
    // Read after the loop: states 8 and 9 came after the dialog opened and must have left its
    // texts alone.
    EXPECT_EQ(TextAt(root, PatchWindow::DIALOG_TITLE_TEXT_PATH), "store title");
    EXPECT_EQ(TextAt(root, PatchWindow::DIALOG_CONTENT_TEXT_PATH), "store content");
    EXPECT_EQ(TextAt(root, PatchWindow::DIALOG_NOTE_TEXT_PATH), "store note");
    EXPECT_EQ(TextAt(root, PatchWindow::VERSION_TEXT_PATH), "app 1.0.0 hot 1.0.4");
}

TEST_F(PatchWindowTest, ReadyViewSaysWhenTheDiskCouldNotHoldTheUpdate) {
    // With this flag the ready view takes the text of id 10080 in place of 10078 and fills in the
    // hot version.
    m_launcher.lacksSpace = true;
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    Enter(7);
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "no space, starting 1.0.4");
}

TEST_F(PatchWindowTest, SetupShowsTheCurrentStateAfterTheVersionCheckView) {
    // The state is set without calling the listener, so the setup itself has to ask for it. The
    // test never calls Enter.
    m_launcher.state = 4;
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "repair check");
    EXPECT_EQ(TextAt(root, PatchWindow::VERSION_TEXT_PATH), "app 1.0.0 hot 1.0.4");
}

TEST_F(PatchWindowTest, MessageLineAndBarStayShownForTheProgress) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    // A template that comes with both hidden still shows them.
    rt::SetShown(&root.transform().Find(PatchWindow::MESSAGE_TEXT_PATH)->gameObject(), false);
    rt::SetShown(&root.transform().Find(PatchWindow::PROGRESS_BAR_PATH)->gameObject(), false);
    auto window = Open(root);
    Enter(2);
    // Looks at the parents too, so a shown label under a hidden parent would not pass.
    EXPECT_TRUE(rt::IsShownInHierarchy(
        root.transform().Find(PatchWindow::MESSAGE_TEXT_PATH)->gameObject()));
    EXPECT_TRUE(rt::IsShownInHierarchy(
        root.transform().Find(PatchWindow::PROGRESS_BAR_PATH)->gameObject()));
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "dl 1.0.6|1.5 KB|2.0 KB");
}

TEST_F(PatchWindowTest, DownloadAndUnzipViewsRefreshTenTimesASecond) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    Step();
    Enter(2);
    EXPECT_EQ(m_launcher.progressReads, 1) << "the view is shown at once";
    // Two steps of 50 ms follow: after the first the old 50% must still stand, and the second
    // completes the 0.1 s interval and brings 75%.
    m_launcher.progress = 0.75f;
    Step(std::chrono::milliseconds(50));
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "50%") << "not refreshed before 0.1 s";
    Step(std::chrono::milliseconds(50));
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "75%");
    // The 60 frames of 16,667 µs add up to 1,000,020 µs, just past the tenth interval. With 16,666
    // µs the sum would be 999,960 and the tenth refresh could be missing.
    const int before = m_launcher.progressReads;
    // One second of 60 frames: ten refreshes.
    Step(std::chrono::microseconds(16'667), 60);
    EXPECT_EQ(m_launcher.progressReads - before, 10);

    // Entering the unpack view must replace the running refresh and not add a second one, so the
    // download count is frozen here and compared after two more intervals.
    Enter(3);
    const int downloadReads = m_launcher.progressReads;
    EXPECT_EQ(m_launcher.unzipReads, 1);
    m_launcher.unzipProgress = 0.5;
    Step(std::chrono::milliseconds(100));
    Step(std::chrono::milliseconds(100));
    EXPECT_EQ(m_launcher.progressReads, downloadReads) << "the download refresh stopped";
    // One read on entry and one for each of the two steps of 100 ms.
    EXPECT_EQ(m_launcher.unzipReads, 3);
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "50%");

    Enter(8);
    // A refresh that was still running would read this value and show 90%.
    m_launcher.unzipProgress = 0.9;
    Step(std::chrono::milliseconds(100), 5);
    EXPECT_EQ(m_launcher.unzipReads, 3) << "EnterGame stops every refresh";
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "50%");
}

TEST_F(PatchWindowTest, ProgressShownStaysWithinZeroAndHundredPercent) {
    struct Case {
        float progress;
        std::string percent;
        float bar;
    };
    // Percents are cut off and not rounded, so 0.999 stays at 99% and 100% means complete. 0.29f
    // is stored slightly below 0.29, and a plain cut of its exact product with 100 would give 28,
    // yet 29% is expected. NaN fails every ordered comparison, so an ordinary clamp would let it
    // through.
    const std::vector<Case> cases = {
        {0.999f, "99%", 0.999f},
        {0.29f, "29%", 0.29f},
        {1.0f, "100%", 1.0f},
        // More bytes than the record announced (a wrong capacity) is still 100 %.
        {1.7f, "100%", 1.0f},
        {-0.2f, "0%", 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), "0%", 0.0f},
        {std::numeric_limits<float>::infinity(), "100%", 1.0f},
    };
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    for (const Case& c : cases) {
        // The percent alone does not identify a row, since several inputs lead to "100%" and to
        // "0%"; the input is therefore part of the trace.
        SCOPED_TRACE(c.percent + " from " + std::to_string(c.progress));
        m_launcher.progress = c.progress;
        // The state is entered anew for each row, which also starts the bar afresh: -0.2 after 1.7
        // has to show 0% and not keep the 100% before it.
        Enter(2);
        EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), c.percent);
        EXPECT_FLOAT_EQ(BarOf(root), c.bar);
    }
}

TEST_F(PatchWindowTest, TheDownloadBarNeverFallsWithinOneState) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    m_launcher.progress = 0.6f;
    Enter(2);
    // A retry starts the file's bytes again: the bar holds what it showed.
    m_launcher.progress = 0.1f;
    Step(std::chrono::milliseconds(100));
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "60%");
    EXPECT_FLOAT_EQ(BarOf(root), 0.6f);
    // Progress above the held value moves the bar again. 0.7f is stored just below 0.7 and still
    // has to show 70%.
    m_launcher.progress = 0.7f;
    Step(std::chrono::milliseconds(100));
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "70%");
    // The repair download is a state of its own and starts from its own bytes.
    m_launcher.progress = 0.2f;
    // A fall from 70% to 20% is right here, because the value held belongs to the state that was
    // left.
    Enter(5);
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "20%");
}

TEST_F(PatchWindowTest, TheFirstDownloadViewShowsTheListsSizeBeforeTheStateCountsIt) {
    m_launcher.totalBytes = 0;  // the state adds the sizes up after the window's first view
    // Capacities are byte counts kept as strings. Their sum, 1024 + 2048 = 3072, appears as 3.0 KB
    // in place of the total, which is still zero.
    m_launcher.patches[0].capacity = "1024";
    m_launcher.patches[1].capacity = "2048";
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    Enter(2);
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "dl 1.0.6|3.0 KB|2.0 KB");
}

TEST_F(PatchWindowTest, TheReadyViewSaysWhenTheUpdateFailed) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    // The same window shows the plain ready text first, so the later change can be put down to the
    // failure flag.
    Enter(7);
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "ready");
    m_launcher.updateFailed = true;
    // State 9 draws nothing itself; the failure shows up when the ready view is entered again.
    Enter(9);
    Enter(7);
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "failed, starting 1.0.4");
    EXPECT_EQ(TextAt(root, PatchWindow::PERCENT_TEXT_PATH), "100%") << "only the message changes";
}

TEST_F(PatchWindowTest, FormatSizeUnits) {
    // The size is divided by 1024 for as long as it is above 1024 and a larger unit is left. 1024
    // * 1024 becomes exactly 1024 after one step and stops there as "1024.0 KB", while 1.5 MB
    // becomes 1536 and is divided once more. 5 * 1024 GB has no further unit and prints 5120.0 GB.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0.0 B"},
        {1024, "1024.0 B"},  // the first step is strictly above 1024
        {1025, "1.0 KB"},
        {1536, "1.5 KB"},
        {1024 * 1024, "1024.0 KB"},
        {1024 * 1024 + 1024 * 512, "1.5 MB"},
        {3LL * 1024 * 1024 * 1024, "3.0 GB"},
        {5LL * 1024 * 1024 * 1024 * 1024, "5120.0 GB"},  // no unit above GB
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(PatchWindow::FormatSize(bytes), text) << bytes;
    }
}

TEST_F(PatchWindowTest, DialogButtonsRunTheCurrentStateActions) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    Enter(10);
    ASSERT_TRUE(DialogShown(root));
    EXPECT_TRUE(ButtonAt(root, PatchWindow::CONFIRM_BUTTON_PATH).Click());
    EXPECT_EQ(m_launcher.confirms, 1);
    EXPECT_EQ(m_launcher.dismisses, 0);
    // Opening the store is no decision to go on, so the dialog must stay until it is dismissed.
    EXPECT_TRUE(DialogShown(root)) << "confirm keeps the dialog";
    EXPECT_TRUE(ButtonAt(root, PatchWindow::DISMISS_BUTTON_PATH).Click());
    EXPECT_EQ(m_launcher.dismisses, 1);
    EXPECT_FALSE(DialogShown(root));
}

TEST_F(PatchWindowTest, ScriptedAnswersPressTheDialogButtonsAndEnd) {
    struct Case {
        E_DialogAnswer answer;
        int confirms;
        int dismisses;
    };
    // A scripted Confirm expects a dismiss as well, since confirming alone would leave the dialog
    // open and the run waiting. With None nothing is pressed and the dialog stays.
    for (const Case& c : {Case{E_DialogAnswer::Dismiss, 0, 1}, Case{E_DialogAnswer::Confirm, 1, 1},
                          Case{E_DialogAnswer::None, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // The launcher is shared by all three cases, so the counts of the previous one have to be
        // cleared.
        m_launcher.confirms = m_launcher.dismisses = 0;
        m_launcher.answer = c.answer;
        rt::GameObject& root = vesk::test::BuildPatchWindowTree();
        auto window = Open(root);
        Enter(10);
        EXPECT_EQ(m_launcher.confirms + m_launcher.dismisses, 0) << "not inside the state entry";
        // The answer comes on later frames; four of them leave room for a confirm and the dismiss
        // that follows it.
        Step();
        Step();
        Step();
        Step();
        EXPECT_EQ(m_launcher.confirms, c.confirms);
        EXPECT_EQ(m_launcher.dismisses, c.dismisses);
        EXPECT_EQ(DialogShown(root), c.dismisses == 0);
        // There is a single listener slot, so this window lets go of it before the next case
        // subscribes its own.
        window->CloseWindow();
    }
}

TEST_F(PatchWindowTest, CloseHandsTheInstanceBackOnceAndStopsEverything) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    Enter(2);
    // Taken after Open, so the one further change expected below is the unsubscribing.
    const int listenerChanges = m_launcher.listenerChanges;
    window->CloseWindow();
    EXPECT_FALSE(m_launcher.listener) << "unsubscribed";
    EXPECT_EQ(m_launcher.listenerChanges, listenerChanges + 1);
    EXPECT_EQ(m_launcher.releases, 1);
    EXPECT_EQ(m_launcher.releasedInstance, &root);
    EXPECT_EQ(m_launcher.releasedTemplate, kTemplate);
    const int reads = m_launcher.progressReads;
    Step(std::chrono::milliseconds(100), 3);
    EXPECT_EQ(m_launcher.progressReads, reads) << "the refresh stopped";
    // A callback still registered for the window would run after the window is gone.
    EXPECT_FALSE(Engine::Framework::TimeCallBack::GetCallBackInfoByTarget(
        Engine::Framework::ObjectRef(window.get())));
    // Buttons of the instance no longer reach the window or the launcher.
    EXPECT_TRUE(ButtonAt(root, PatchWindow::DISMISS_BUTTON_PATH).Click());
    // The click itself succeeds, because the button outlives the window; what must be gone is its
    // link to the launcher.
    EXPECT_EQ(m_launcher.dismisses, 0);
    // A second close has to do nothing, or the instance would be handed back twice.
    window->CloseWindow();
    EXPECT_EQ(m_launcher.releases, 1);
    EXPECT_EQ(m_launcher.listenerChanges, listenerChanges + 1);
}

// The reload on the way into the game destroys the pooled instance while the
// window still exists; the game closes the window later. Under
// AddressSanitizer any touch of a freed widget fails this test.
TEST_F(PatchWindowTest, CloseAfterTheInstanceWasDestroyedTouchesNothing) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    Enter(2);
    rt::Destroy(&root);
    Step();  // the destroy completes at the end of the frame: the widgets are freed
    ASSERT_EQ(engine().world().Find("ui_patch_window"), nullptr);
    Step(std::chrono::milliseconds(100), 3);  // refreshes with nothing to set
    // The window is still subscribed, so state entries go on arriving. The dialog and ready views
    // must cope with widgets that no longer exist.
    Enter(10);
    Enter(7);
    window->CloseWindow();
    EXPECT_EQ(m_launcher.releases, 1);
    EXPECT_EQ(m_launcher.releasedInstance, nullptr) << "nothing to hand back";
    EXPECT_EQ(m_launcher.releasedTemplate, kTemplate) << "the template reference is still released";
    EXPECT_FALSE(m_launcher.listener);
}

TEST_F(PatchWindowTest, MissingElementsAreTolerated) {
    // An object without children: none of the window's paths leads anywhere, so each lookup has to
    // come back empty without harm.
    rt::GameObject& root = rt::GameObject::Create("bare_window");
    m_launcher.answer = E_DialogAnswer::Confirm;
    auto window = Open(root);
    for (int state = 1; state <= 10; ++state) {
        // State 8 is replaced by 10, so the dialog view is entered twice in this loop.
        Enter(state == 8 ? 10 : state);
        // Two steps of 100 ms let the timed refreshes and the scripted answer run on the bare
        // window, not just the state entry.
        Step(std::chrono::milliseconds(100), 2);
    }
    // Without buttons a scripted answer still reaches the launcher.
    EXPECT_GE(m_launcher.confirms, 1);
    EXPECT_GE(m_launcher.dismisses, 1);
    window->CloseWindow();
    EXPECT_EQ(m_launcher.releasedInstance, &root);
}

TEST_F(PatchWindowTest, DestroyingAnOpenWindowUnsubscribes) {
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    Enter(3);
    // The window is destroyed without CloseWindow, so the destructor has to unsubscribe and stop
    // the refresh by itself.
    window.reset();
    EXPECT_FALSE(m_launcher.listener);
    const int reads = m_launcher.unzipReads;
    Step(std::chrono::milliseconds(100), 3);
    EXPECT_EQ(m_launcher.unzipReads, reads);
    EXPECT_TRUE(ButtonAt(root, PatchWindow::CONFIRM_BUTTON_PATH).Click());
    EXPECT_EQ(m_launcher.confirms, 0);
}

TEST_F(PatchWindowTest, MalformedPatternsFromDataAreShownWithoutThrowing) {
    // This replaces the fixture's whole table, so the other ids have no text in this test. It
    // comes before Open because setup fills the version line.
    WriteTexts({{10073, "{0} of {1} at {2"},
                {10072, "{1}{0}{7}{-1}{x}}{"},
                {10074, "{0:N2} {1,5} {2:}}"},
                {10076, "{{0}} {99999999999999999999}"}});
    rt::GameObject& root = vesk::test::BuildPatchWindowTree();
    auto window = Open(root);
    // {1} gives 1.0.4 and {0} gives 1.0.0, with nothing between them. Index 7 has no argument, and
    // -1 and x are no valid indexes, so these stay as written; the doubled brace becomes one and
    // the open brace at the end is kept.
    EXPECT_EQ(TextAt(root, PatchWindow::VERSION_TEXT_PATH), "1.0.41.0.0{7}{-1}{x}{");
    Enter(2);
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "1.0.6 of 1.5 KB at {2");
    Enter(3);
    // The format N2 and the width 5 are ignored and just the arguments are put in. {2:} gives
    // 1.0.6, and the brace left over after it stays.
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "2 2 1.0.6}");
    Enter(5);
    // The doubled opening brace is an escape, so "{{0}" ends as the literal {0}. The other index
    // is too large for a 64-bit integer and must be left as text, not overflow or throw.
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "{0} {99999999999999999999}");
    Enter(1);
    EXPECT_EQ(TextAt(root, PatchWindow::MESSAGE_TEXT_PATH), "") << "an id without a row";
}

// The sample content ships a text for every id the window uses, each with
// exactly the placeholders the window fills, and its encrypted tables are
// made from the plain sources beside them.
class SampleLanguageRows : public vesk::test::EngineFixture {
protected:
    static std::string SampleFolder(const char* sub) {
        return std::string(VESK_SOURCE_DIR) + "/samples/content/" + sub;
    }
    // The shipped folder the build assembles, with the tables it encrypted.
    static std::string ShippedFolder() { return std::string(VESK_BINARY_DIR) + "/shipped"; }
};

TEST_F(SampleLanguageRows, EveryWindowTextExistsWithItsPlaceholders) {
    engine().application().SetPlaying(true);
    // The folder and the passphrase are set before the first lookup, because the shipped tables
    // are encrypted.
    engine().application().streamingAssetsPath = ShippedFolder();
    Engine::Framework::AESHelper::Instance().SetKey(Engine::Framework::BuildConfig::kAesPassphrase);
    const std::vector<std::pair<int, int>> idsAndArgs = {
        {PatchWindow::TEXT_VERSION_CHECK, 0},  {PatchWindow::TEXT_VERSION_LINE, 2},
        {PatchWindow::TEXT_PATCH_DOWNLOAD, 3}, {PatchWindow::TEXT_PATCH_UNZIP, 3},
        {PatchWindow::TEXT_REPAIR_CHECK, 0},   {PatchWindow::TEXT_REPAIR_DOWNLOAD, 1},
        {PatchWindow::TEXT_REPAIR_UNZIP, 3},   {PatchWindow::TEXT_READY_TO_ENTER, 0},
        {PatchWindow::TEXT_STORE_TITLE, 0},    {PatchWindow::TEXT_STORE_CONTENT, 0},
        {PatchWindow::TEXT_STORE_NOTE, 0},     {PatchWindow::TEXT_UPDATE_FAILED, 1},
    };
    for (const auto& [id, argCount] : idsAndArgs) {
        const std::string text = Engine::Framework::I18NTools::GetStrById(id);
        EXPECT_FALSE(text.empty()) << id;
        // The loop goes one past the last argument on purpose. With three arguments, {0}, {1} and
        // {2} must be present and {3} absent; with none, {0} must be absent.
        for (int i = 0; i <= argCount; ++i) {
            const bool present = text.find("{" + std::to_string(i) + "}") != std::string::npos;
            EXPECT_EQ(present, i < argCount) << id << " placeholder " << i << ": " << text;
        }
    }
}

TEST_F(SampleLanguageRows, TheBuildShipsEveryTableEncrypted) {
    Engine::Framework::AESHelper::Instance().SetKey(Engine::Framework::BuildConfig::kAesPassphrase);
    // Counts the tables compared, so that a folder without any .json file fails at the end and
    // does not pass for lack of work.
    int compared = 0;
    for (const auto& source : std::filesystem::directory_iterator(SampleFolder("tables"))) {
        if (source.path().extension() != ".json") {
            continue;
        }
        const std::string shipped = ShippedFolder() + "/data/" + source.path().filename().string();
        ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
        const std::string cipher = vesk::test::ReadFile(shipped);
        const std::string plain = Engine::Framework::AESHelper::Instance().Decrypt(cipher);
        // Parsed values are compared, so spacing and the order of keys within an object may
        // differ. Text that did not decrypt to JSON makes parse throw, which fails the test.
        EXPECT_EQ(json::parse(plain), json::parse(vesk::test::ReadFile(source.path())))
            << source.path();
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
