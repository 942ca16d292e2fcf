// The progress window on the real launcher controller and its states: the
// store dialog answered by its buttons, and a close after the window's
// instance went with a resource reload.
#include <gtest/gtest.h>

#include <memory>

#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherServices.h"
#include "app/launcher/PatchWindow.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Text.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/PatchWindowTree.h"

namespace {

// Hands out a window built in code in place of the template from the archives.
class TreeServices : public ILauncherServices {
public:
    explicit TreeServices(rt::GameObject** instance) : m_instance(instance) {}
    rt::GameObject* InstantiatePatchWindowTemplate(const std::string& /*templatePath*/) override {
        *m_instance = &vesk::test::BuildPatchWindowTree();
        return *m_instance;
    }
    void ReloadResources() override {}
    std::unique_ptr<Engine::Framework::IModule> CreateGameModule() override { return nullptr; }

private:
    rt::GameObject** m_instance;
};

class PatchWindowLauncherTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine().application().SetPlaying(true);
        controller().SetServices(std::make_unique<TreeServices>(&m_instance));
        controller().OpenPatchWindow(nullptr);
        ASSERT_NE(m_instance, nullptr);
        controller().stateMachine = std::make_unique<LauncherStateMachine>(&controller());
    }
    void TearDown() override {
        controller().ClosePatchWindow();
        controller().stateMachine.reset();
        EngineFixture::TearDown();
    }
    static LauncherController& controller() { return LauncherController::Instance(); }

    // Frames with the launcher ticked, as the patch module does, until EnterGame.
    bool RunUntilEnterGame(int frames) {
        for (int i = 0; i < frames && !controller().IsLauncherDone(); ++i) {
            Step(std::chrono::milliseconds(20));
            controller().TickLauncher();
        }
        return controller().IsLauncherDone();
    }
    bool DialogShown() const {
        return rt::IsShownSelf(*m_instance->transform().Find(PatchWindow::DIALOG_PATH));
    }

    rt::GameObject* m_instance = nullptr;
};

TEST_F(PatchWindowLauncherTest, StoreDialogButtonsOpenTheStoreOrGoOn) {
    controller().stateMachine->ChangeState(LauncherStateType::StoreUpdate,
                                           Engine::Framework::Event());
    ASSERT_TRUE(DialogShown());
    rt::Button& confirm = *m_instance->transform()
                               .Find(PatchWindow::CONFIRM_BUTTON_PATH)
                               ->gameObject()
                               .GetComponent<rt::Button>();
    rt::Button& dismiss = *m_instance->transform()
                               .Find(PatchWindow::DISMISS_BUTTON_PATH)
                               ->gameObject()
                               .GetComponent<rt::Button>();
    ASSERT_TRUE(confirm.Click());
    EXPECT_EQ(engine().application().openedUrls().size(), 1u);
    EXPECT_TRUE(controller().launchRecord.storeOpened);
    EXPECT_FALSE(RunUntilEnterGame(20)) << "the store dialog waits for the user";
    EXPECT_TRUE(DialogShown());
    ASSERT_TRUE(dismiss.Click());
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(RunUntilEnterGame(30));
    const std::vector<int> tail(controller().launchRecord.states.end() - 3,
                                controller().launchRecord.states.end());
    EXPECT_EQ(tail, (std::vector<int>{10, 7, 8}));
}

TEST_F(PatchWindowLauncherTest, ScriptedAnswersEndTheStoreDialog) {
    struct Case {
        E_DialogAnswer answer;
        std::size_t storeOpened;
    };
    for (const Case& c : {Case{E_DialogAnswer::Confirm, 1}, Case{E_DialogAnswer::Dismiss, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        const std::size_t urlsBefore = engine().application().openedUrls().size();
        controller().dialogAnswer = c.answer;
        controller().stateMachine->ChangeState(LauncherStateType::StoreUpdate,
                                               Engine::Framework::Event());
        EXPECT_TRUE(RunUntilEnterGame(40));
        EXPECT_EQ(engine().application().openedUrls().size() - urlsBefore, c.storeOpened);
        EXPECT_FALSE(DialogShown());
    }
}

// The reload on the way into the game (ClearResource) destroys the window's
// instance; the game's start-up callback closes the window afterwards. Under
// AddressSanitizer a touch of a freed widget fails here.
TEST_F(PatchWindowLauncherTest, GameClosesTheWindowAfterItsInstanceWent) {
    // The window refreshes the download view, as during the patch download.
    controller().totalBytes = 100;
    controller().finishedBytes = 40;
    ASSERT_TRUE(controller().onStateChanged);
    controller().onStateChanged(LauncherStateType::PatchDownload);
    EXPECT_EQ(m_instance->transform()
                  .Find(PatchWindow::PERCENT_TEXT_PATH)
                  ->gameObject()
                  .GetComponent<rt::Text>()
                  ->text,
              "40%");
    controller().StopLauncher();
    rt::Destroy(m_instance);
    Step();
    ASSERT_EQ(engine().world().Find("ui_patch_window"), nullptr);
    Step(std::chrono::milliseconds(100), 3);
    ASSERT_TRUE(controller().patchWindow) << "the window outlives the launcher";
    controller().ClosePatchWindow();
    EXPECT_FALSE(controller().patchWindow);
    EXPECT_FALSE(controller().onStateChanged);
}

}  // namespace
