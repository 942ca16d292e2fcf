// GameModule on real signed Lua files behind an in-memory resource seam:
// the sample game starting through the application controller, every way
// downloaded code can be refused followed by the fall-back to the shipped
// code, the libraries of the metadata list, and the end of the road when the
// shipped code fails too.
#include "app/game/GameModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/host/AppController.h"
#include "app/game/GameArgs.h"
#include "app/game/PlayerRecordStore.h"
#include "framework/audio/AudioManager.h"
#include "framework/core/ScriptModule.h"
#include "framework/data/AESHelper.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/data/ZipFileWithIndex.h"
#include "framework/platform/CryptoConfig.h"
#include "framework/platform/GlobalTools.h"
#include "framework/resource/VeskMain.h"
#include "framework/util/LogUtils.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LuaChunks.h"
#include "tests/support/PackageFiles.h"
#include "tests/support/ZipArchiveMaker.h"

namespace {

namespace fs = std::filesystem;
using Engine::Framework::GlobalTools;
using Engine::Framework::LogUtils;
using Engine::Framework::PlayerPrefsTool;
using Engine::Framework::ScriptModule;
using vesk::test::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// The signed sample code as loose files, as the build stages it before packing
// it into its asset archive.
const fs::path kSampleShipped = VESK_BINARY_DIR "/staged-assets";

// Resources as the resource manager resolves them: the patch folder first,
// the shipped folder otherwise. Paths listed in notText load as some other
// asset type; those in notTextInPatch only from the patch folder. Every call
// is recorded.
class FolderResources : public IGameResources {
public:
    FolderResources(fs::path patch, fs::path shipped)
        : m_patch(std::move(patch)), m_shipped(std::move(shipped)) {}

    void LoadResource(const std::string& strPath, const OnTextLoaded& onLoaded, bool bSync,
                      bool bIsFromResources) override {
        EXPECT_TRUE(bSync) << strPath;
        EXPECT_FALSE(bIsFromResources) << strPath;
        calls.push_back("load " + strPath);
        if (notText.count(strPath) == 0) {
            for (const fs::path& root : {m_patch, m_shipped}) {
                if (fs::is_regular_file(root / strPath)) {
                    if (root == m_patch && notTextInPatch.count(strPath) != 0) {
                        break;
                    }
                    const std::string text = ReadFile(root / strPath);
                    onLoaded(strPath, &text);
                    return;
                }
            }
        }
        onLoaded(strPath, nullptr);
    }
    void ReleaseResource(const std::string& strPath) override {
        calls.push_back("release " + strPath);
    }
    void UnLoadResource(const std::string& strPath) override {
        calls.push_back("unload " + strPath);
    }

    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::vector<std::string> calls;
    std::set<std::string> notText;
    std::set<std::string> notTextInPatch;

private:
    fs::path m_patch;
    fs::path m_shipped;
};

class GameModuleTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GlobalTools::bIsOpenDebugConsole = false;
        OpenDebugLog();
        // The package the shipped sample code is signed for; no code has run yet.
        Engine::Framework::GameVersionManager::Instance().AppVersion.ResetGameVersion("1.0.0");
        PlayerPrefsTool::DeleteKey(GameModule::kNewestCodeKey);
        m_patch = m_root.path() / "patch";
        fs::create_directories(m_patch);
        m_resources = std::make_shared<FolderResources>(m_patch, kSampleShipped);
        m_hooks.closePatchWindow = [this] { m_events.push_back("closePatchWindow"); };
        m_hooks.migrateLegacyRecords = [this] { m_events.push_back("migrate"); };
        m_hooks.requestQuit = [this] { m_events.push_back("quit"); };
        m_hooks.fallBackToShipped = [this] {
            m_events.push_back("fallBack");
            fs::remove_all(m_patch);  // the installed patches are cleared
            return true;
        };
        m_hooks.fail = [this](const std::string& reason) { m_events.push_back("fail: " + reason); };
        m_hooks.started = [this](const std::string& type, bool afterFallBack,
                                 const std::string& codeVersion) {
            m_events.push_back("started " + type + (afterFallBack ? " after fall-back" : ""));
            m_startedVersions.push_back(codeVersion);
        };
        m_hooks.startDebugConsole = [this] { m_events.push_back("debugConsole"); };
        m_hooks.isTerminal = [] { return false; };
        // The sample plays three moves, then ends its game and quits.
        GameArgs::values = {{"moves", "3"}};
        // The sample's data tables (its game-end report reads EventReport),
        // where the data manager reads them, encrypted with the build's passphrase.
        // Its sounds: the resource table and the audio archive with the manifest.
        for (const char* file :
             {"data/IdArray.json", "data/EventReport.json", "data/ResourceData_1_1000.json",
              "art/assetbundle.bundle", "art/package_audio.bundle"}) {
            fs::create_directories((fs::path(m_shipped) / file).parent_path());
            fs::copy_file(fs::path(VESK_BINARY_DIR "/shipped") / file, fs::path(m_shipped) / file,
                          fs::copy_options::overwrite_existing);
        }
        Engine::Framework::AESHelper::Instance().SetKey(
            Engine::Framework::BuildConfig::kAesPassphrase);
    }

    // A file of the patch, signed for `version` with `key` (the development
    // key when empty; no signature with kUnsigned).
    void Patch(const std::string& path, const std::string& text, const std::string& key = {},
               const std::string& version = "1.0.1") {
        const fs::path file = m_patch / path;
        fs::create_directories(file.parent_path());
        WriteFile(file, text);
        if (key != kUnsigned) {
            const std::string pem = key.empty() ? ReadFile(vesk::test::DevelopmentKeyPath()) : key;
            WriteFile(file.string() + ".sig", vesk::test::SignCodeWithKey(pem, version, text));
        }
    }

    // Runs GameModule through the application controller, as the patch module does.
    void StartThroughController(rt::ScriptLimits limits = {}) {
        AppController::Instance().ChangeModule(
            std::make_unique<GameModule>(m_resources, m_hooks, limits), {});
    }
    ScriptModule* RunningScript() const {
        return dynamic_cast<ScriptModule*>(AppController::Instance().CurrentModule());
    }
    std::string ErrorLines() const {
        std::string all;
        for (const auto& line : m_console.Lines()) {
            if (line.type == rt::LogType::Error) {
                all += line.text + "\n";
            }
        }
        return all;
    }

    static inline const std::string kUnsigned = "unsigned";
    fs::path m_patch;
    std::shared_ptr<FolderResources> m_resources;
    GameModuleHooks m_hooks;
    std::vector<std::string> m_events;
    std::vector<std::string> m_startedVersions;
};

TEST_F(GameModuleTest, TheSignedSampleGameStartsAndTheControllerRunsIt) {
    ASSERT_TRUE(fs::exists(kSampleShipped / "Assets/Code/package_code/game.lua.sig"))
        << "the build signs the sample code";
    StartThroughController();
    ScriptModule* entry = RunningScript();
    ASSERT_NE(entry, nullptr) << ErrorLines();
    EXPECT_EQ(entry->TypeName(), "Game.GameEntry");
    EXPECT_TRUE(entry->Inited());
    EXPECT_TRUE(m_console.Contains("block puzzle 1.0.0 started"));
    EXPECT_EQ(m_events,
              (std::vector<std::string>{"migrate", "closePatchWindow", "started Game.GameEntry"}));
    for (int frame = 0; frame < 4; ++frame) {
        entry->Update(0.016f);
    }
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "quit"), 1)
        << "quits once, after three moves";
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 0u) << ErrorLines();

    // Every resource taken is given back; the list and the code are unloaded too.
    const std::string list = "Assets/Code/package_code/lib/liblist.json";
    for (const std::string& call :
         {"load " + list, "release " + list, "unload " + list,
          std::string("load Assets/Code/package_code/lib/samplelib.lua"),
          std::string("release Assets/Code/package_code/lib/samplelib.lua"),
          std::string("load Assets/Code/package_code/game.lua"),
          std::string("release Assets/Code/package_code/game.lua"),
          std::string("unload Assets/Code/package_code/game.lua")}) {
        EXPECT_TRUE(m_resources->Called(call)) << call;
    }
    EXPECT_FALSE(m_resources->Called("load Assets/Code/package_code/lib/#devtools.lua"))
        << "the excluded entry is not loaded";
}

TEST_F(GameModuleTest, WithoutAQuitHookTheSampleQuitsTheMainLoop) {
    m_hooks.requestQuit = {};
    GameArgs::values = {{"moves", "2"}};
    StartThroughController();
    ScriptModule* entry = RunningScript();
    ASSERT_NE(entry, nullptr) << ErrorLines();
    entry->Update(0.016f);
    entry->Update(0.016f);
    EXPECT_FALSE(engine().loop().IsQuitRequested());
    entry->Update(0.016f);
    EXPECT_TRUE(engine().loop().IsQuitRequested());
}

TEST_F(GameModuleTest, ThePatchWindowStaysOpenUntilTheGameCallsBack) {
    Patch("Assets/Code/package_code/game.lua", R"(
        local E = {}
        E.__index = E
        function E.new() return setmetatable({ frames = 0 }, E) end
        function E:Init(done) self.done = done end
        function E:Update() self.frames = self.frames + 1 if self.frames == 2 then self.done() end end
        return { Game = { GameEntry = E } })");
    StartThroughController();
    ScriptModule* entry = RunningScript();
    ASSERT_NE(entry, nullptr) << ErrorLines();
    auto closed = [this] {
        return std::count(m_events.begin(), m_events.end(), "closePatchWindow");
    };
    EXPECT_EQ(closed(), 0);
    entry->Update(0.016f);
    EXPECT_EQ(closed(), 0);
    entry->Update(0.016f);
    EXPECT_EQ(closed(), 1);
}

struct RefusedCase {
    const char* name;
    std::string code;  // the patch's game.lua
    enum Signing { Good, Unsigned, OtherKey, Tampered, Missing, NotText } signing = Good;
    const char* reason;  // in the logged error
    rt::ScriptLimits limits = {};
};

std::vector<RefusedCase> RefusedCases() {
    const std::string module =
        "local E = { new = function() return { Init = function() end, Update = function() end } "
        "end }\n"
        "return { Game = { GameEntry = E } }";
    return {
        // The shipped signature lies beneath the unsigned patch file and does not match it.
        {"unsigned over shipped code", module, RefusedCase::Unsigned,
         "the signature of Assets/Code/package_code/game.lua does not verify"},
        {"signed with another key", module, RefusedCase::OtherKey,
         "the signature of Assets/Code/package_code/game.lua does not verify"},
        {"changed after signing", module, RefusedCase::Tampered,
         "the signature of Assets/Code/package_code/game.lua does not verify"},
        {"not a text asset", module, RefusedCase::NotText,
         "Assets/Code/package_code/game.lua is missing or not a text asset"},
        {"a syntax error", "return {", RefusedCase::Good,
         "Assets/Code/package_code/game.lua failed to load: Assets/Code/package_code/game.lua:1:"},
        {"a binary chunk", vesk::test::CompileToBinaryChunk(module), RefusedCase::Good,
         "binary chunk"},
        {"a forbidden function at load", "io.open('/etc/passwd')\n" + module, RefusedCase::Good,
         "global 'io'"},
        {"returns no table", "return 7", RefusedCase::Good, "returned number, not a table"},
        {"no entry type", "return { Game = {} }", RefusedCase::Good,
         "type 'Game.GameEntry' not found"},
        {"throws in new()",
         "local function build() error('constructor broke') end\n"
         "return { Game = { GameEntry = { new = function() build() end } } }",
         RefusedCase::Good,
         "Game.GameEntry could not be created: Assets/Code/package_code/game.lua:1: constructor "
         "broke"},
        {"not a module",
         "return { Game = { GameEntry = { new = function() return { Init = function() end } end } "
         "} }",
         RefusedCase::Good, "Game.GameEntry is not a module (it has no Update method)"},
        {"a memory bomb in new()",
         "return { Game = { GameEntry = { new = function() local t = {} while true do t[#t + 1] = "
         "{} end end } } }",
         RefusedCase::Good,
         "not enough memory",
         {.memoryBytes = 16u << 20, .instructionsPerCall = 0}},
        {"an endless loop at load",
         "while true do end",
         RefusedCase::Good,
         "instruction budget",
         {.memoryBytes = 16u << 20, .instructionsPerCall = 5'000'000}},
    };
}

TEST_F(GameModuleTest, RefusedCodeIsLoggedAndTheShippedCodeStarts) {
    const std::string otherKey = vesk::test::MakeOtherKeyPem();
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.name);
        fs::create_directories(m_patch);
        switch (c.signing) {
            case RefusedCase::Good:
                Patch("Assets/Code/package_code/game.lua", c.code);
                break;
            case RefusedCase::Unsigned:
                Patch("Assets/Code/package_code/game.lua", c.code, kUnsigned);
                break;
            case RefusedCase::OtherKey:
                Patch("Assets/Code/package_code/game.lua", c.code, otherKey);
                break;
            case RefusedCase::Tampered:
                Patch("Assets/Code/package_code/game.lua", c.code);
                WriteFile(m_patch / "Assets/Code/package_code/game.lua", c.code + "\nhost.quit()");
                break;
            case RefusedCase::NotText:
                Patch("Assets/Code/package_code/game.lua", c.code);
                m_resources->notTextInPatch = {"Assets/Code/package_code/game.lua"};
                break;
            case RefusedCase::Missing:
                break;
        }
        m_events.clear();
        m_console.Clear();
        std::unique_ptr<Engine::Framework::IModule> started;
        GameModuleHooks hooks = m_hooks;
        hooks.changeModule = [&](std::unique_ptr<Engine::Framework::IModule> entry,
                                 std::function<void()> cb) {
            started = std::move(entry);
            started->Init(std::move(cb));
        };
        GameModule module(m_resources, hooks, c.limits);
        module.Init({});
        m_resources->notTextInPatch.clear();

        const std::string errors = ErrorLines();
        EXPECT_NE(errors.find("GameModule: the game code cannot start ("), std::string::npos)
            << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_NE(errors.find("falling back to the shipped game code"), std::string::npos)
            << errors;
        EXPECT_EQ(m_events, (std::vector<std::string>{"fallBack", "migrate", "closePatchWindow",
                                                      "started Game.GameEntry after fall-back"}));
        ASSERT_NE(dynamic_cast<ScriptModule*>(started.get()), nullptr);
        EXPECT_TRUE(m_console.Contains("block puzzle 1.0.0 started"));
    }
}

TEST_F(GameModuleTest, ATracebackOfTheFailingConstructorIsLogged) {
    Patch("Assets/Code/package_code/game.lua",
          "local function deep() error('no board') end\nlocal function build() deep() end\n"
          "return { Game = { GameEntry = { new = function() build() end } } }");
    StartThroughController();
    const std::string errors = ErrorLines();
    EXPECT_NE(errors.find("Assets/Code/package_code/game.lua:1: no board"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("stack traceback:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("'deep'"), std::string::npos) << errors;
    EXPECT_NE(errors.find("'build'"), std::string::npos) << errors;
    ASSERT_NE(RunningScript(), nullptr) << "the shipped game runs";
}

TEST_F(GameModuleTest, WhenTheFallBackFailsTheHostIsToldAndNothingStarts) {
    struct Case {
        const char* name;
        bool fallBackWorks;
        bool shippedCodeBroken;
        const char* failure;
    };
    const Case cases[] = {
        {"the fall-back itself fails", false, false,
         "fail: the game code cannot start (the signature of Assets/Code/package_code/game.lua "
         "does not verify) and "
         "the fall-back to "
         "the shipped code failed"},
        {"the shipped code is refused too", true, true,
         "fail: the shipped game code cannot start either (Assets/Code/package_code/game.lua is "
         "missing or not a text "
         "asset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(m_patch);
        Patch("Assets/Code/package_code/game.lua", "return {}", vesk::test::MakeOtherKeyPem());
        m_events.clear();
        m_hooks.fallBackToShipped = [&] {
            m_events.push_back("fallBack");
            if (c.shippedCodeBroken) {
                m_resources->notText = {"Assets/Code/package_code/game.lua"};
            }
            return c.fallBackWorks;
        };
        bool changed = false;
        m_hooks.changeModule = [&](std::unique_ptr<Engine::Framework::IModule>,
                                   std::function<void()>) { changed = true; };
        GameModule module(m_resources, m_hooks);
        module.Init({});
        m_resources->notText.clear();
        EXPECT_FALSE(changed);
        ASSERT_EQ(m_events.size(), 2u);
        EXPECT_EQ(m_events[0], "fallBack");
        EXPECT_EQ(m_events[1], c.failure);
    }
}

TEST_F(GameModuleTest, LibrariesLoadOnlyWhenListedInsideTheFolderSignedAndValid) {
    Patch("Assets/Code/package_code/lib/liblist.json",
          R"({"checkList": ["good.lua", "unsigned.lua", "wrong.lua", "#excluded.lua",
        "../escape.lua", "/abs.lua", "bad-syntax.lua", "missing.lua", 7, "deep/nested.lua"]})",
          kUnsigned);
    Patch("Assets/Code/package_code/lib/good.lua", "return { Answer = 42 }");
    Patch("Assets/Code/package_code/lib/deep/nested.lua", "return 'nested'");
    Patch("Assets/Code/package_code/lib/unsigned.lua", "return {}", kUnsigned);
    Patch("Assets/Code/package_code/lib/wrong.lua", "return {}", vesk::test::MakeOtherKeyPem());
    Patch("Assets/Code/package_code/lib/#excluded.lua", "return {}");
    Patch("Assets/Code/package_code/escape.lua", "return {}");
    Patch("Assets/Code/package_code/lib/bad-syntax.lua", "return {");
    Patch("Assets/Code/package_code/game.lua", R"(
        assert(require("good").Answer == 42)
        assert(require("deep/nested") == "nested")
        for _, name in ipairs({"unsigned", "wrong", "#excluded", "../escape", "bad-syntax", "missing"}) do
          assert(not pcall(require, name), name)
        end
        local E = { new = function() return { Init = function() end, Update = function() end } end }
        return { Game = { GameEntry = E } })");
    StartThroughController();
    ASSERT_NE(RunningScript(), nullptr) << ErrorLines();
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "fallBack"), 0);
    const std::string errors = ErrorLines();
    for (const char* line : {
             "GameModule: library Assets/Code/package_code/lib/unsigned.lua skipped: "
             "Assets/Code/package_code/lib/unsigned.lua is not "
             "signed",
             "GameModule: library Assets/Code/package_code/lib/wrong.lua skipped: the signature of "
             "Assets/Code/package_code/lib/wrong.lua "
             "does not verify",
             "GameModule: library entry \"../escape.lua\" skipped: not a name inside "
             "Assets/Code/package_code/lib/",
             "GameModule: library entry \"/abs.lua\" skipped",
             "GameModule: library Assets/Code/package_code/lib/bad-syntax.lua rejected: "
             "bad-syntax:1:",
             "GameModule: library Assets/Code/package_code/lib/missing.lua skipped: "
             "Assets/Code/package_code/lib/missing.lua is missing",
         }) {
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    }
    EXPECT_FALSE(m_resources->Called("load Assets/Code/package_code/lib/#excluded.lua"));
    EXPECT_FALSE(m_resources->Called("load Assets/Code/package_code/escape.lua"));
    for (const char* name :
         {"good.lua", "unsigned.lua", "wrong.lua", "bad-syntax.lua", "missing.lua"}) {
        EXPECT_TRUE(
            m_resources->Called(std::string("release Assets/Code/package_code/lib/") + name))
            << name;
    }
}

// require searches the metadata libraries first, then the packaged script
// files; an unsigned package is refused.
TEST_F(GameModuleTest, RequireFallsBackToThePackagedScripts) {
    const auto package = [&](const std::string& pack,
                             const std::vector<vesk::test::ZipEntrySpec>& entries, bool sign) {
        const fs::path zip = fs::path(m_shipped) / (pack + ".zip");
        fs::create_directories(zip.parent_path());
        vesk::test::MakeZipWithPython(zip, entries);
        Engine::Framework::ZipFileWithIndex::CreateIndexFile(zip.string());
        if (sign) {
            vesk::test::SignPackage(zip);
        }
    };
    package("script/zscript/script",
            {{"good.lua", "return { Answer = 'packaged' }"},
             {"ui/panel.lua", "return 'from the package'"}},
            true);
    package("script/zscript/loose", {{"loose.lua", "return 'unsigned'"}}, false);
    vesk::test::WriteMappingWithPython(fs::path(m_shipped) / "script/zscript/res_mapping.byte",
                                       {{"script/zscript/script", {"good.lua", "ui/panel.lua"}},
                                        {"script/zscript/loose", {"loose.lua"}}});
    Patch("Assets/Code/package_code/lib/liblist.json", R"({"checkList": ["good.lua"]})", kUnsigned);
    Patch("Assets/Code/package_code/lib/good.lua", "return { Answer = 42 }");
    Patch("Assets/Code/package_code/game.lua", R"(
        assert(require("good").Answer == 42)
        assert(require("ui.panel") == "from the package")
        assert(not pcall(require, "loose"))
        assert(not pcall(require, "..ui.panel"))
        local E = { new = function() return { Init = function() end, Update = function() end } end }
        return { Game = { GameEntry = E } })");
    StartThroughController();
    ASSERT_NE(RunningScript(), nullptr) << ErrorLines();
    EXPECT_TRUE(m_console.Contains("Package refused, it has no signature: "));
}

TEST_F(GameModuleTest, CodeWithoutAnySignatureIsRefused) {
    m_resources = std::make_shared<FolderResources>(m_patch, m_root.path() / "nothing-shipped");
    Patch("Assets/Code/package_code/game.lua",
          "return { Game = { GameEntry = { new = function() return { Init = print, Update = print "
          "} end } } }",
          kUnsigned);
    m_hooks.fallBackToShipped = [] { return true; };
    GameModule module(m_resources, m_hooks);
    module.Init({});
    EXPECT_NE(ErrorLines().find("Assets/Code/package_code/game.lua is not signed (no "
                                "Assets/Code/package_code/game.lua.sig)"),
              std::string::npos)
        << ErrorLines();
    ASSERT_FALSE(m_events.empty());
    EXPECT_EQ(m_events.back(),
              "fail: the shipped game code cannot start either (Assets/Code/package_code/game.lua "
              "is not signed (no "
              "Assets/Code/package_code/game.lua.sig))");
}

TEST_F(GameModuleTest, NoMetadataListMeansNoLibraries) {
    m_resources = std::make_shared<FolderResources>(m_patch, m_root.path() / "nothing-shipped");
    Patch("Assets/Code/package_code/game.lua", R"(
        assert(not pcall(require, "samplelib"))
        return { Game = { GameEntry = { new = function() return { Init = function() end, Update = function() end } end } } })");
    StartThroughController();
    EXPECT_NE(RunningScript(), nullptr) << ErrorLines();
    EXPECT_TRUE(m_resources->Called("release Assets/Code/package_code/lib/liblist.json"));
    EXPECT_TRUE(m_resources->Called("unload Assets/Code/package_code/lib/liblist.json"));
}

TEST_F(GameModuleTest, TheDebugConsoleStartsOnlyWithItsSwitch) {
    for (const bool on : {false, true}) {
        GlobalTools::bIsOpenDebugConsole = on;
        m_events.clear();
        m_hooks.changeModule = [](std::unique_ptr<Engine::Framework::IModule>,
                                  std::function<void()>) {};
        GameModule module(m_resources, m_hooks);
        module.Init({});
        EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "debugConsole"), on ? 1 : 0) << on;
    }
    GlobalTools::bIsOpenDebugConsole = false;
}

TEST_F(GameModuleTest, TheShippedFallBackClearsResetsAndReloadsInOrder) {
    engine().application().version = "1.2.0";
    auto& versions = Engine::Framework::GameVersionManager::Instance();
    versions.Init();
    ASSERT_TRUE(versions.SaveHotVersion("1.2.7"));
    ASSERT_EQ(versions.HotVersion.StrVersion(), "1.2.7");
    std::vector<std::string> steps;
    const auto fallBack = MakeShippedFallBack(
        [&] { steps.push_back("clear with hot " + versions.HotVersion.StrVersion()); },
        [&] { steps.push_back("reload with hot " + versions.HotVersion.StrVersion()); });
    EXPECT_TRUE(fallBack());
    EXPECT_EQ(steps, (std::vector<std::string>{"clear with hot 1.2.7", "reload with hot 1.2.0"}));
    EXPECT_EQ(versions.HotVersion.StrVersion(), "1.2.0");

    const auto failing = MakeShippedFallBack([] { throw std::runtime_error("disk gone"); }, {});
    EXPECT_FALSE(failing());
    EXPECT_TRUE(
        m_console.Contains("GameModule: the fall-back to the shipped game code failed: disk gone"));
    EXPECT_TRUE(MakeShippedFallBack({}, {})()) << "empty steps are skipped";
}

TEST_F(GameModuleTest, AfterAFailedStartTheControllerRunsNoCodeAndItsQuitReleasesNothing) {
    Patch("Assets/Code/package_code/game.lua", "return {}", vesk::test::MakeOtherKeyPem());
    m_hooks.fallBackToShipped = [this] {
        m_events.push_back("fallBack");
        return false;
    };
    StartThroughController();
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_TRUE(m_events[1].starts_with("fail: ")) << m_events[1];
    EXPECT_EQ(RunningScript(), nullptr) << "no game code runs";
    Engine::Framework::IModule* current = AppController::Instance().CurrentModule();
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->Inited()) << "the controller must not release what never started";

    const std::vector<std::string> callsAtFailure = m_resources->calls;
    current->Update(0.016f);
    AppController::Instance().FocusChanged(false);
    AppController::Instance().PauseChanged(true);
    AppController::Instance().QuitApplication();
    EXPECT_EQ(m_resources->calls, callsAtFailure) << "frames and the quit touch no resource";
    EXPECT_EQ(m_events.size(), 2u) << "nor any hook";
}

}  // namespace

namespace {

int CountLinesStarting(const vesk::test::ConsoleCapture& console, const std::string& prefix) {
    int n = 0;
    for (const auto& line : console.Lines()) {
        n += line.text.starts_with(prefix) ? 1 : 0;
    }
    return n;
}

}  // namespace

class SampleGameTest : public GameModuleTest {
protected:
    // Starts the game code over `patch` (the shipped files beneath) and runs
    // frames until it quits; returns the frames run.
    int Play(const fs::path& patch, int moves) {
        GameArgs::values = {{"moves", std::to_string(moves)}, {"seed", "7"}};
        m_resources = std::make_shared<FolderResources>(patch, kSampleShipped);
        m_events.clear();
        StartThroughController();
        int frames = 0;
        while (std::count(m_events.begin(), m_events.end(), "quit") == 0 && frames < 1000) {
            ScriptModule* entry = RunningScript();
            if (entry == nullptr) {
                ADD_FAILURE() << ErrorLines();
                break;
            }
            entry->Update(0.016f);
            ++frames;
        }
        return frames;
    }
    static int BestScore() {
        return PlayerRecordStore::GetRecordJson("classic")["maxScore"].get<int>();
    }
};

TEST_F(SampleGameTest, PlaysItselfLogsEachMoveAndKeepsTheBestScoreAcrossRuns) {
    Play(m_patch, 30);
    EXPECT_TRUE(m_console.Contains("block puzzle 1.0.0 started: 30 moves, best score 0"));
    const int moves = CountLinesStarting(m_console, "move ");
    EXPECT_TRUE(moves == 30 || m_console.Contains("no offered block fits")) << moves;
    EXPECT_TRUE(m_console.Contains("move 1: ")) << "one log line per move without a terminal";
    const int best = BestScore();
    EXPECT_GT(best, 0);
    EXPECT_TRUE(m_console.Contains("best score " + std::to_string(best) + " (new best)"));
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 0u) << ErrorLines();
    // The framework facade and the sounds, all given back with the module
    // when the application quits.
    EXPECT_TRUE(m_console.Contains("VeskMain.Init...."));
    EXPECT_TRUE(Engine::Framework::VeskMain::Inited());
    AppController::Instance().QuitApplication();
    EXPECT_TRUE(m_console.Contains("VeskMain.Released"));
    EXPECT_FALSE(Engine::Framework::VeskMain::Inited());
    const auto& sounds = Engine::Framework::AudioManager::Instance().Cache();
    EXPECT_GE(sounds.size(), 2u) << "the title music and the clicks were asked for";
    for (const auto& sound : sounds) {
        EXPECT_TRUE(sound->IsFree()) << sound->SourceId;
    }

    // A second, shorter game starts from the best score and does not lower it.
    m_console.Clear();
    Play(m_patch, 3);
    EXPECT_TRUE(m_console.Contains("started: 3 moves, best score " + std::to_string(best)))
        << "the record was read back";
    EXPECT_EQ(BestScore(), best);
    EXPECT_EQ(PlayerRecordStore::GetRecordJson("classic")["score"].get<int>() < best, true);
    EXPECT_TRUE(PlayerPrefsTool::Save());
}

TEST_F(SampleGameTest, ThePatchedVersionsShowWhatTheyChange) {
    // The asset sources the build staged for the patch archives, signed by the build.
    const fs::path versions = VESK_BINARY_DIR "/samples/versions";
    std::string screens[3];
    const char* names[3] = {"1.0.0", "1.0.1", "1.0.2"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        m_console.Clear();
        std::string screen;
        m_hooks.isTerminal = [] { return true; };
        m_hooks.drawScreen = [&screen](std::string_view text) { screen += text; };
        Play(i == 0 ? m_patch : versions / (std::string(names[i]) + "-assets"), 12);
        EXPECT_TRUE(m_console.Contains(std::string("block puzzle ") + names[i] + " started"));
        EXPECT_EQ(CountLinesStarting(m_console, "move "), 0) << "a terminal gets the board instead";
        EXPECT_NE(screen.find("\x1b[H\x1b[2J"), std::string::npos) << "the board is redrawn";
        screens[i] = screen;
    }
    // 1.0.1 colours the blocks anew; 1.0.2 adds the plus block (seed 7 deals it).
    // Colours only 1.0.0 uses, and colours only the patches use.
    auto uses = [](const std::string& screen, std::initializer_list<int> colours) {
        for (int colour : colours) {
            if (screen.find("\x1b[" + std::to_string(colour) + "m") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(uses(screens[0], {41, 44, 101, 104}));
    EXPECT_FALSE(uses(screens[0], {102, 103, 105, 106}));
    EXPECT_FALSE(uses(screens[1], {41, 44, 101, 104}));
    EXPECT_TRUE(uses(screens[1], {102, 103, 105, 106}));
    EXPECT_EQ(screens[0].find(" plus at "), std::string::npos);
    EXPECT_NE(screens[2].find(" plus at "), std::string::npos);
}

namespace {

const char* const kQuietModule = R"(
    local E = {}
    E.__index = E
    function E.new() return setmetatable({}, E) end
    function E:Init(done) done() end
    function E:Update() end
    return { Game = { GameEntry = E } })";

TEST_F(GameModuleTest, CodeOlderThanCodeThatHasRunIsRefusedWhileTheShippedCodeStaysValid) {
    const std::string code = "Assets/Code/package_code/game.lua";

    Patch(code, kQuietModule, {}, "1.0.2");
    StartThroughController();
    EXPECT_EQ(m_events.back(), "started Game.GameEntry") << ErrorLines();
    EXPECT_EQ(PlayerPrefsTool::GetString(GameModule::kNewestCodeKey), "1.0.2");

    // A server hands out older signed code as a newer patch.
    m_events.clear();
    Patch(code, kQuietModule, {}, "1.0.1");
    StartThroughController();
    EXPECT_NE(ErrorLines().find("the game code 1.0.1 is older than the game code 1.0.2 that has "
                                "already run on this install"),
              std::string::npos)
        << ErrorLines();
    EXPECT_EQ(m_events, (std::vector<std::string>{"fallBack", "migrate", "closePatchWindow",
                                                  "started Game.GameEntry after fall-back"}));
    EXPECT_EQ(m_startedVersions.back(), "1.0.0") << "the shipped code, signed for the package";
    EXPECT_TRUE(m_console.Contains("block puzzle 1.0.0 started"));
    EXPECT_EQ(PlayerPrefsTool::GetString(GameModule::kNewestCodeKey), "1.0.2")
        << "code started after a fall-back does not count as having run";

    // The studio rolls back on purpose: the old code signed again under a new version.
    m_events.clear();
    fs::create_directories(m_patch);
    Patch(code, kQuietModule, {}, "1.0.3");
    StartThroughController();
    EXPECT_EQ(m_events.back(), "started Game.GameEntry") << ErrorLines();
    EXPECT_EQ(m_startedVersions.back(), "1.0.3");
    EXPECT_EQ(PlayerPrefsTool::GetString(GameModule::kNewestCodeKey), "1.0.3");
}

TEST_F(GameModuleTest, CodeThatKeepsSpendingTheFrameBudgetIsStoppedAndTheShippedCodeRuns) {
    std::int64_t frame = 100;
    m_hooks.clock.frame = [&] { return frame; };
    Patch("Assets/Code/package_code/game.lua", R"(
        local E = {}
        E.__index = E
        function E.new() return setmetatable({}, E) end
        function E:Init(done) done() end
        function E:Update() while true do pcall(function() while true do end end) end end
        return { Game = { GameEntry = E } })");
    StartThroughController({.instructionsPerCall = 0, .instructionsPerFrame = 5'000'000});
    ScriptModule* looping = RunningScript();
    ASSERT_NE(looping, nullptr) << ErrorLines();
    ++frame;
    looping->Update(0.016f);
    EXPECT_EQ(RunningScript(), looping) << "one frame over its budget is not yet stopped";
    ++frame;
    looping->Update(0.016f);
    ScriptModule* shipped = RunningScript();
    ASSERT_NE(shipped, nullptr) << ErrorLines();
    EXPECT_NE(shipped, looping);
    const std::string errors = ErrorLines();
    EXPECT_NE(errors.find("[script] Game.GameEntry stopped: the game code spent the instruction "
                          "budget of the frame (5000000) in 2 frames in a row"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("falling back to the shipped game code"), std::string::npos) << errors;
    EXPECT_EQ(m_events.back(), "started Game.GameEntry after fall-back");
    EXPECT_TRUE(m_console.Contains("block puzzle 1.0.0 started"));
    const std::size_t errorCount = m_console.Count(rt::LogType::Error);
    looping->Update(0.016f);  // the retired module is still safe to call; it runs nothing
    EXPECT_EQ(m_console.Count(rt::LogType::Error), errorCount) << "a stopped module logs no more";
}

}  // namespace
