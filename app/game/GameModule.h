// GameModule: the module the patch module starts once the launcher is done.
// Inside its Init, in one synchronous step, it registers the supplementary
// Lua libraries named by the metadata list, loads the signed game-code
// module, creates the entry module object that code defines and makes it
// the running module of the application controller, handing it a callback
// that closes the patch window.
//
// Every chunk is verified against the build's code-signing key before it
// reaches the interpreter; its signature names the game-code version it was
// signed for (CodeSignature). A library that fails the check is skipped with
// a log line. A code module that is missing, unsigned, wrongly signed, older
// than the newest code that has run on this install (kNewestCodeKey in the
// preferences; code signed for the application version stays valid, and so
// does whatever loads after the fall-back, which is the shipped code), fails
// to load, throws in new() or is not a module is logged
// and the launch falls back once (GameModuleHooks::fallBackToShipped: clear
// the installed patches, reset the hot version, reload resources) and loads
// the shipped code; when that fails too, GameModuleHooks::fail is told why
// and the host ends the process with an error. Code that starts without a
// fall-back raises kNewestCodeKey to its version.
//
// The entry module runs under the interpreter's frame budget: code the
// interpreter stops for spending it frame after frame is logged and falls
// back the same way (a fresh GameModule on the shipped code); stopped after
// the fall-back, the host is told to fail.
//
// The fixed names (folder, list, marker, module path, entry type) are
// documented in docs/scripting.md.
//
// Thread rule: main thread only.
// Ownership: the resource seam and the hooks are shared with the host; the
// entry module is handed to ChangeModule, which owns it from then on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/game/IGameResources.h"
#include "framework/core/IModule.h"
#include "runtime/ScriptVm.h"

class GameScriptHost;

// What GameModule needs from its host. Every member may be empty; an empty
// member does nothing, except changeModule (empty: the installed module
// switch) and requestQuit (empty: the engine's main loop quits).
struct GameModuleHooks {
    // AppController.ChangeModule; empty: Engine::Framework::SwitchModule.
    std::function<void(std::unique_ptr<Engine::Framework::IModule>, std::function<void()>)>
        changeModule;
    // LauncherController.ClosePatchWindow, the entry module's start-up callback.
    std::function<void()> closePatchWindow;
    // PlayerRecordStore.MigrateLegacyRecords, before the entry module starts.
    std::function<void()> migrateLegacyRecords;
    // Clears the installed patches, resets the hot version to the application
    // version and reloads resources, so that the next loads read the shipped
    // files. Returns false when that could not be done.
    std::function<bool()> fallBackToShipped;
    // The shipped code could not be started either: the host ends with an
    // error. The text says why.
    std::function<void(const std::string& reason)> fail;
    // Quit request from the game code (host.quit()); empty: rt::MainLoop::RequestQuit.
    std::function<void()> requestQuit;
    // Starts the debug console; called only when GlobalTools::bIsOpenDebugConsole.
    std::function<void()> startDebugConsole;
    // The entry module was handed to changeModule: its full type name, and
    // whether that happened after the fall-back to the shipped code.
    // codeVersion is the version the code's signature names.
    std::function<void(const std::string& typeName, bool afterFallBack,
                       const std::string& codeVersion)>
        started;
    // The interpreter's clock; empty members: the engine's quit request (or
    // signal) and frame count.
    rt::ScriptClock clock;
    // The game's screen (host.screen.draw) and whether it is a terminal
    // (host.screen.isTerminal); empty: standard output and isatty.
    std::function<void(std::string_view)> drawScreen;
    std::function<bool()> isTerminal;
};

// The fall-back the host hands in as GameModuleHooks::fallBackToShipped:
// clearInstalledPatches (LauncherController::ClearInstalledPatches), then the
// hot version reset to the application version (GameVersionManager), then
// reloadResources (the resource manager's clear and manifest reload), in
// that order. An empty step is skipped; a step that throws, or a hot version
// that does not reset, is logged and the fall-back reads as failed.
std::function<bool()> MakeShippedFallBack(std::function<void()> clearInstalledPatches,
                                          std::function<void()> reloadResources);

class GameModule : public Engine::Framework::IModule {
public:
    // Folder of the supplementary library chunks (resource path prefix).
    static constexpr const char* kMetadataFolder = "Assets/Code/package_code/lib/";
    // The list of library chunks, a CheckListInfo JSON object, inside the folder.
    static constexpr const char* kMetadataListName = "liblist.json";
    // A list entry containing this text is ignored.
    static constexpr const char* kExcludeMarker = "#";
    // Resource path of the game-code module.
    static constexpr const char* kCodeModulePath = "Assets/Code/package_code/game.lua";
    // Full type name of the entry module, looked up in the table the code returns.
    static constexpr const char* kEntryTypeName = "Game.GameEntry";
    // Suffix of the detached signature beside every signed chunk.
    static constexpr const char* kSignatureSuffix = ".sig";
    // Preference: the newest game-code version that started without a fall-back.
    static constexpr const char* kNewestCodeKey = "vesk_newest_game_code";

    // REQUIRES: resources is set.
    GameModule(std::shared_ptr<IGameResources> resources, GameModuleHooks hooks,
               rt::ScriptLimits limits = {});
    ~GameModule() override;

    bool Inited() const override { return false; }
    void Init(std::function<void()> onChangeFinishEvent) override;
    void Release() override {}
    void OnChangeModuleFinished() override {}
    void OnSceneLoaded() override {}
    void Update(float) override {}
    void LateUpdate(float) override {}
    void FixedUpdate(float) override {}
    void OnApplicationFocus(bool) override {}
    void OnApplicationPause(bool) override {}
    void OnApplicationQuit() override {}
    void OnDrawGizmos() override {}
    void OnGUI() override {}

private:
    // One attempt: a fresh interpreter, the libraries, the code module, the
    // entry module handed to changeModule. False, with the reason, when the
    // code module is missing, unsigned, wrongly signed, fails to load, throws
    // in new() or is not a module.
    bool StartGameCode(std::string* reason);
    // The host table (GameScriptHost) with the arguments of GameArgs.
    std::shared_ptr<GameScriptHost> SetUpHostTable(rt::ScriptVm& vm);
    // The names of the metadata list that are neither excluded nor outside the folder.
    std::vector<std::string> ReadMetadataList();
    void LoadMetadata(rt::ScriptVm& vm);
    // Loads path and path + ".sig"; calls use(text, version) only when the
    // signature verifies against the build's key. Leaves path loaded (the
    // caller releases it); false, with the reason, otherwise.
    bool LoadSigned(
        const std::string& path,
        const std::function<void(const std::string& text, const std::string& version)>& use,
        std::string* reason);
    // Empty when code of `version` may run; otherwise why not.
    static std::string RefusedAsRollback(const std::string& version);
    static void RecordHasRun(const std::string& version);
    bool CreateEntryModule(const std::shared_ptr<rt::ScriptVm>& vm,
                           const std::shared_ptr<GameScriptHost>& host, const std::string& text,
                           const std::string& version, std::string* reason);
    void Fail(const std::string& reason);
    // The entry module was stopped by the interpreter: fall back as for code
    // that does not start (or fail when this already is the fall-back).
    static void OnStopped(const std::shared_ptr<IGameResources>& resources,
                          const GameModuleHooks& hooks, const rt::ScriptLimits& limits,
                          bool afterFallBack, const std::string& reason);

    const std::shared_ptr<IGameResources> m_resources;
    const GameModuleHooks m_hooks;
    const rt::ScriptLimits m_limits;
    bool m_afterFallBack = false;
};
