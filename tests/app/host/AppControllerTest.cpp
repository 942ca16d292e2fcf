/*
 * Drives the application controller frame by frame inside an engine fixture and checks what it
 * asks of its services and of its current module. The fake services and the test modules append to
 * one shared log, so a test can compare whole call sequences as well as look for single calls.
 * Boot hands over the fakes, loads the boot scene and spends one frame on it, which makes the next
 * Step the controller's first frame. Tests set flags on the fakes between those two points. Files,
 * scenes and the copy routine go through the real engine services.
 */
#include "app/host/AppController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <vector>

#include "app/host/Main.h"
#include "framework/platform/GlobalTools.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::GlobalTools;
using Engine::Framework::IModule;

// Points at the running fixture's m_log from the end of SetUp to the end of TearDown and is null
// otherwise.
std::vector<std::string>* g_log = nullptr;

// Drops the note while no log is attached, so a module destroyed outside that span does not write
// through a null pointer.
void Note(const std::string& what) {
    if (g_log != nullptr) {
        g_log->push_back(what);
    }
}

// A module that records what the controller asks of it.
class TestModule : public IModule {
public:
    explicit TestModule(std::string name = "module") : m_name(std::move(name)) {}
    // m_name is still alive in the destructor body. An OtherModule logs "other.destroyed" from
    // here too.
    ~TestModule() override { Note(m_name + ".destroyed"); }
    bool Inited() const override { return m_inited; }
    // The callback is ignored and never called, so no test can wait for it.
    void Init(std::function<void()>) override {
        m_inited = true;
        Note(m_name + ".Init");
    }
    void Release() override {
        m_inited = false;
        Note(m_name + ".Release");
    }
    void OnChangeModuleFinished() override {}
    void OnSceneLoaded() override {}
    void Update(float) override {
        Note(m_name + ".Update");
        // The hook runs after the log entry, so "x.Update" precedes whatever the hook itself logs.
        // Calling an empty std::function would throw, hence the check.
        if (onUpdate) {
            onUpdate();
        }
    }
    void LateUpdate(float) override { Note(m_name + ".LateUpdate"); }
    void FixedUpdate(float) override {}
    // The inner parentheses are needed: + binds tighter than ?:, so without them the condition
    // would be the joined string.
    void OnApplicationFocus(bool focus) override { Note(m_name + (focus ? ".Focus" : ".Unfocus")); }
    void OnApplicationPause(bool) override {}
    void OnApplicationQuit() override {}
    void OnDrawGizmos() override {}
    void OnGUI() override {}

    std::function<void()> onUpdate;
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    bool m_inited = false;
};

// A second concrete type. ChangeModule is expected to tell modules apart by type, so another name
// alone does not make a different module.
class OtherModule : public TestModule {
public:
    OtherModule() : TestModule("other") {}
};

// Wraps the product services and stands in for the ones this test scripts.
class FakeServices : public IAppServices {
public:
    explicit FakeServices(bool firstStart)
        : m_firstStart(firstStart), m_real(MakeFrameworkAppServices()) {}

    void LoadVersionRecords() override { Note("LoadVersionRecords"); }
    bool IsFirstStart() override { return m_firstStart; }
    void ClearInstalledPatches() override { Note("ClearInstalledPatches"); }
    // Goes to the real service, so the check list is read from the files a test writes below the
    // shipped folder.
    std::optional<std::string> SyncLoadText(const std::string& path) override {
        return m_real->SyncLoadText(path);
    }
    // Also real: the first step runs at once and the second at the next frame, which the frame
    // counts in the first-start tests rely on.
    void StartCopyRoutine(std::function<void()> first, std::function<void()> second) override {
        m_real->StartCopyRoutine(std::move(first), std::move(second));
    }
    // From here on the services answer "not a first start". The first-start test still expects
    // app().IsFirstStart() to be true afterwards, so the controller has to keep its earlier
    // answer.
    void SaveHotVersionAsAppVersion() override {
        Note("SaveHotVersion");
        m_firstStart = false;
    }
    void InitPlatform() override { Note("InitPlatform"); }
    void InitSystemInfo() override { Note("InitSystemInfo"); }
    void SetAesKey() override { Note("SetAesKey"); }
    void InitBi() override {
        Note("InitBi");
        // Throws after logging, so a failed start shows "InitBi" in the log and should show
        // nothing of the steps behind it.
        if (failInit) {
            throw std::runtime_error("analytics could not start");
        }
    }
    void InitServerNet() override { Note("InitServerNet"); }
    // Any non-zero constant would do: it tells a sampled value from the initial 0.
    float GetAvailableMemory() override { return 512.0f; }
    // Logs before constructing, so "CreateLauncher" comes ahead of the launcher's own entries. The
    // result is a TestModule, which lets a test cast CurrentModule() back and set its hook.
    std::unique_ptr<IModule> CreateLauncherModule() override {
        Note("CreateLauncher");
        return std::make_unique<TestModule>("launcher");
    }
    void DispatchDelayMessage() override {}
    void UpdateResourceManager(float) override {}
    void UpdateBi() override {}
    void UpdateServerNet() override {}

    bool failInit = false;

private:
    bool m_firstStart;
    std::unique_ptr<IAppServices> m_real;
};

class AppStart : public vesk::test::EngineFixture {
protected:
    // The log is attached after the base set-up, so entries from that phase cannot disturb the
    // exact comparisons.
    void SetUp() override {
        EngineFixture::SetUp();
        g_log = &m_log;
    }
    // The base goes first, while g_log still points at a live vector, because tearing down the
    // engine may destroy modules that log. The pointer is cleared before m_log dies with the
    // fixture.
    void TearDown() override {
        EngineFixture::TearDown();
        g_log = nullptr;
    }
    // Returns a reference to services the controller now owns; it is valid only as long as the
    // controller keeps them.
    FakeServices& Boot(bool firstStart) {
        auto services = std::make_unique<FakeServices>(firstStart);
        // Taken before the move, which leaves the local pointer null.
        FakeServices& ref = *services;
        // The fakes go in before any scene is loaded, so the controller's first service call
        // already reaches them.
        AppController::Instance().SetServices(std::move(services));
        RegisterAppScenes();
        engine().world().LoadScene(kBootSceneName);
        Step();  // the boot scene loads the main scene at the end of this frame
        return ref;
    }
    // Matches a whole entry: "launcher" alone does not find "launcher.Init".
    bool Logged(const std::string& what) const {
        return std::find(m_log.begin(), m_log.end(), what) != m_log.end();
    }
    AppController& app() { return AppController::Instance(); }
    std::vector<std::string> m_log;
};

// The application settings must hold right after Boot, before the controller's first frame. The
// main object becomes persistent only in the frame after, hence the extra Step.
TEST_F(AppStart, BootConfiguresTheEngineAndShowsTheBusyIndicator) {
    Boot(false);
    const rt::Application& a = engine().application();
    EXPECT_TRUE(a.IsActivityIndicatorShown());
    EXPECT_EQ(a.targetFrameRate, 120);
    EXPECT_FALSE(a.multiTouchEnabled);
    EXPECT_TRUE(a.runInBackground);
    rt::GameObject* main = engine().world().Find("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(engine().world().Find("EmptyMain"), nullptr);
    Step();
    EXPECT_TRUE(main->IsPersistent());
}

TEST_F(AppStart, NormalStartInitialisesServicesInOrderAndStartsTheLauncherInTheSameFrame) {
    Boot(false);
    Step();
    // The whole log is compared, so an extra, missing or repeated call fails as well as a wrong
    // order. The first-start entries "ClearInstalledPatches" and "SaveHotVersion" must be absent.
    const std::vector<std::string> expected{
        "LoadVersionRecords", "InitPlatform",  "InitSystemInfo",
        "SetAesKey",          "InitBi",        "InitServerNet",
        "CreateLauncher",     "launcher.Init", "launcher.Update",
        "launcher.LateUpdate"};
    EXPECT_EQ(m_log, expected);
    EXPECT_FALSE(app().IsFirstStart());
    EXPECT_EQ(app().RequestedModule(), E_AppModule::None);
}

// A first start takes three frames after Boot: copy, services, launcher. A normal start does its
// work in one.
TEST_F(AppStart, FirstStartCopiesInTheFirstFrameAndInitialisesInTheNext) {
    // Listed paths start with a slash and apply below both folders: "/info/gameinfo.txt" is read
    // from shipped and written to writable.
    m_root.Write("shipped/data/checklist.json",
                 R"({"checkList":["/info/gameinfo.txt","/deep/er/file.bin"]})");
    m_root.Write("shipped/info/gameinfo.txt", "shipped info");
    m_root.Write("shipped/deep/er/file.bin", "bytes");
    m_root.Write("writable/info/gameinfo.txt", "stale older copy");
    // What a copy killed before its rename leaves beside the target.
    m_root.Write("writable/info/.gameinfo.txt.Ab12Cd", "torn");
    Boot(true);

    Step();  // controller's first frame: clear patches, copy
    EXPECT_TRUE(Logged("ClearInstalledPatches"));
    EXPECT_EQ(vesk::test::ReadFile(m_writable + "/info/gameinfo.txt"), "shipped info");
    EXPECT_EQ(vesk::test::ReadFile(m_writable + "/deep/er/file.bin"), "bytes");
    EXPECT_FALSE(Logged("InitPlatform"));

    Step();  // routine's second step: services
    EXPECT_TRUE(Logged("SaveHotVersion"));
    EXPECT_TRUE(Logged("InitServerNet"));
    EXPECT_FALSE(Logged("CreateLauncher")) << "the launcher starts at the next FrameUpdate";

    Step();
    EXPECT_TRUE(Logged("launcher.Init"));
    EXPECT_TRUE(app().IsFirstStart());
    EXPECT_EQ(app().Report().filesCopied, 2);
    // Nothing but the copy is left beside it (no temporary files, also none
    // an earlier, killed copy left).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_writable + "/info"),
                            std::filesystem::directory_iterator{}),
              1);
}

struct BadCheckListCase {
    const char* name;
    std::string text;    // empty: no file
    const char* reason;  // in the log line; empty: none checked
};

class BadCheckList : public AppStart, public ::testing::WithParamInterface<BadCheckListCase> {};

// An unusable check list counts as an empty one: nothing is copied, but services and launcher
// still start.
TEST_P(BadCheckList, CopiesNothingAndStartUpGoesOn) {
    const std::string& text = GetParam().text;
    OpenDebugLog();  // the reason is on the console
    if (!text.empty()) {
        m_root.Write("shipped/data/checklist.json", text);
    }
    Boot(true);
    // Three frames cover the copy, the services and the launcher.
    Step(std::chrono::milliseconds(16), 3);
    EXPECT_TRUE(app().CheckListFiles().empty());
    EXPECT_TRUE(app().Report().servicesInitialised);
    EXPECT_TRUE(Logged("launcher.Init"));
    // Compares the first character, as comparing the pointer with "" would not test for an empty
    // text.
    if (*GetParam().reason != '\0') {
        const bool said =
            m_console.Contains("check list unreadable: ") && m_console.Contains(GetParam().reason);
        EXPECT_TRUE(said) << GetParam().reason;
    }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores. TooDeep nests 100000 arrays against a limit of 128
// levels.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCheckList,
    ::testing::Values(BadCheckListCase{"Empty", "", ""},
                      BadCheckListCase{"NotJson", "not json", "parse error"},
                      BadCheckListCase{"ListIsANumber", R"({"checkList": 3})",
                                       "no \"checkList\" array"},
                      // A shipped file is outside input too: it must not overflow the stack.
                      BadCheckListCase{"TooDeep",
                                       R"({"checkList":)" + std::string(100000, '[') +
                                           std::string(100000, ']') + "}",
                                       "nested deeper than 128 levels"}),
    [](const ::testing::TestParamInfo<BadCheckListCase>& info) { return info.param.name; });

// The missing file is listed first, so copying "/ok.txt" shows that the loop goes on after a
// failure. Only the successful copy is counted.
TEST_F(AppStart, UnfetchableListedFileIsSkipped) {
    m_root.Write("shipped/data/checklist.json", R"({"checkList":["/missing.txt","/ok.txt"]})");
    m_root.Write("shipped/ok.txt", "ok");
    Boot(true);
    Step(std::chrono::milliseconds(16), 3);
    EXPECT_FALSE(std::filesystem::exists(m_writable + "/missing.txt"));
    EXPECT_EQ(vesk::test::ReadFile(m_writable + "/ok.txt"), "ok");
    EXPECT_EQ(app().Report().filesCopied, 1);
}

// Setting failInit after Boot is early enough, since services start in the next frame.
// InitServerNet follows InitBi, so its absence shows that the sequence stopped at the exception.
TEST_F(AppStart, FailedStartUpIsReportedAndStartsNoModule) {
    FakeServices& services = Boot(false);
    services.failInit = true;
    Step(std::chrono::milliseconds(16), 3);
    EXPECT_EQ(app().Report().error, "analytics could not start");
    EXPECT_EQ(app().CurrentModule(), nullptr);
    EXPECT_FALSE(Logged("InitServerNet"));
}

// Here the exception leaves the routine's second step instead of the controller's normal start,
// and must end up in the same report.
TEST_F(AppStart, FailureInTheFirstStartRoutineIsReported) {
    m_root.Write("shipped/data/checklist.json", R"({"checkList":[]})");
    FakeServices& services = Boot(true);
    services.failInit = true;
    Step(std::chrono::milliseconds(16), 3);
    EXPECT_EQ(app().Report().error, "analytics could not start");
    EXPECT_EQ(app().CurrentModule(), nullptr);
}

class Modules : public AppStart {};

// Runs without Boot. "second" has the type of the current module, so it is destroyed without an
// Init and "first" stays. OtherModule differs, so "first" is released and "other" initialised.
TEST_F(Modules, SameConcreteTypeChangesNothing) {
    app().ChangeModule(std::make_unique<TestModule>("first"), nullptr);
    app().ChangeModule(std::make_unique<TestModule>("second"), nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"first.Init", "second.destroyed"}));
    app().ChangeModule(std::make_unique<OtherModule>(), nullptr);
    EXPECT_EQ(m_log.back(), "other.Init");
    EXPECT_TRUE(Logged("first.Release"));
}

TEST_F(Modules, OnlyTheLauncherRequestIsActedUpon) {
    Boot(false);
    Step();
    // The start-up already logged "CreateLauncher"; without clearing, the check below would find
    // that entry.
    m_log.clear();
    app().SetRequestedModule(E_AppModule::Game);
    Step();
    EXPECT_FALSE(Logged("CreateLauncher"));
    EXPECT_EQ(app().RequestedModule(), E_AppModule::Game) << "left alone";
}

// The old module must outlive its own Update. The hook is stored in the launcher, so destroying it
// during the call would also destroy the running lambda. The new module gets LateUpdate in the
// same frame, and the launcher goes after that.
TEST_F(Modules, ModuleSwitchingInsideItsOwnUpdateIsDestroyedAfterTheCall) {
    Boot(false);
    Step();
    auto* launcher = dynamic_cast<TestModule*>(app().CurrentModule());
    ASSERT_NE(launcher, nullptr);
    launcher->onUpdate = [launcher] {
        AppController::Instance().ChangeModule(std::make_unique<OtherModule>(), nullptr);
        Note(launcher->name() +
             ".still-alive");  // would be a use after free if destroyed in the call
    };
    m_log.clear();
    Step();
    const std::vector<std::string> expected{"launcher.Update",  "launcher.Release",
                                            "other.Init",       "launcher.still-alive",
                                            "other.LateUpdate", "launcher.destroyed"};
    EXPECT_EQ(m_log, expected);
}

// Release sets m_inited to false, so the first quit must leave the module alone. The second finds
// a freshly initialised module and releases it.
TEST_F(Modules, QuitReleasesOnlyAnInitedModule) {
    app().ChangeModule(std::make_unique<TestModule>(), nullptr);
    app().CurrentModule()->Release();
    m_log.clear();
    app().QuitApplication();
    EXPECT_TRUE(m_log.empty());
    app().ChangeModule(std::make_unique<OtherModule>(), nullptr);
    app().QuitApplication();
    EXPECT_EQ(m_log.back(), "other.Release");
}

TEST_F(Modules, FocusReachesTheModule) {
    Boot(false);
    Step();
    // Sent through the loop with no Step after it, so the module must be told during the call.
    engine().loop().SendFocus(false);
    EXPECT_EQ(m_log.back(), "launcher.Unfocus");
}

// Ten frames of 0.3 s outside debug mode must neither sample nor add to the timer, or the first
// debug frame would sample. With debug mode on, three frames make 0.9 s and the fourth, at 1.2 s,
// passes the second.
TEST_F(Modules, MemoryIsSampledOncePerSecondOnlyInDebugMode) {
    GlobalTools::bIsDebugMode = false;
    Boot(false);
    Step(std::chrono::milliseconds(300), 10);
    EXPECT_EQ(app().AvailableMemory(), 0.0f);
    GlobalTools::bIsDebugMode = true;
    Step(std::chrono::milliseconds(300), 3);
    EXPECT_EQ(app().AvailableMemory(), 0.0f) << "0.9 s: not yet";
    Step(std::chrono::milliseconds(300));
    EXPECT_EQ(app().AvailableMemory(), 512.0f);
}

// GetFps is the inverse of the smoothed frame time, so the test inverts it back: about 100 fps
// after the first frame and 34.5 after the second. The start from 0 requires that Boot's own frame
// does not count.
TEST_F(Modules, FrameTimeIsSmoothedWithWeightOneTenth) {
    Boot(false);
    Step(std::chrono::milliseconds(100));  // the controller's first frame: 0 + (0.1 - 0) * 0.1
    EXPECT_NEAR(1.0f / app().GetFps(), 0.01f, 1e-7f);
    Step(std::chrono::milliseconds(200));  // 0.01 + (0.2 - 0.01) * 0.1
    EXPECT_NEAR(1.0f / app().GetFps(), 0.029f, 1e-6f);
}

}  // namespace
