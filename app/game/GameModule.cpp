#include "app/game/GameModule.h"

#include "base/RelativeName.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "app/game/CheckListInfo.h"
#include "app/game/GameArgs.h"
#include "app/game/GameScriptHost.h"
#include "framework/core/ModuleSwitch.h"
#include "framework/core/ScriptModule.h"
#include "framework/data/CodeSignature.h"
#include "framework/data/GameVersionManager.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/data/ZFileManager.h"
#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

using Engine::Framework::CodeSignature;
using Engine::Framework::LogUtils;
using Engine::Framework::PlayerPrefsTool;
using Engine::Framework::ScriptModule;
using Engine::Framework::ZFileManager;

namespace {

constexpr bool kSync = true;
constexpr bool kFromResources = false;  // the game's resources, not the engine's built-in ones
constexpr std::string_view kLuaSuffix = ".lua";

// The require name of a library file: its name without ".lua".
std::string RequireName(const std::string& fileName) {
    if (fileName.size() > kLuaSuffix.size() && fileName.ends_with(kLuaSuffix)) {
        return fileName.substr(0, fileName.size() - kLuaSuffix.size());
    }
    return fileName;
}

// The packaged script for require("a.b"): the file "a/b.lua" that the
// packaged file manager finds; a name with an empty segment finds nothing.
std::optional<std::string> ReadPackagedScript(std::string_view requireName) {
    std::string path(requireName);
    std::replace(path.begin(), path.end(), '.', '/');
    if (path.empty() || path.front() == '/' || path.back() == '/' ||
        path.find("//") != std::string::npos || path.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::span<const std::uint8_t> bytes;
    if (!ZFileManager::Instance().ReadBytes(path, bytes)) {
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

// A list entry names a file inside the library folder, never outside it.
bool StaysInFolder(const std::string& name) {
    static constexpr rt::RelativeNameRules kRules{.refuseControl = false,
                                                  .refuseDriveLetter = false};
    return rt::IsSafeRelativeName(name, kRules);
}

}  // namespace

std::function<bool()> MakeShippedFallBack(std::function<void()> clearInstalledPatches,
                                          std::function<void()> reloadResources) {
    return [clearInstalledPatches = std::move(clearInstalledPatches),
            reloadResources = std::move(reloadResources)] {
        try {
            if (clearInstalledPatches) {
                clearInstalledPatches();
            }
            auto& versions = Engine::Framework::GameVersionManager::Instance();
            if (!versions.SaveHotVersion(versions.AppVersion.StrVersion()) ||
                !versions.HotVersion.IsEqual(versions.AppVersion)) {
                // The reload would read the cleared patches' version as current.
                LogUtils::LogError(
                    "GameModule: the fall-back to the shipped game code failed: the hot version "
                    "stays {0}",
                    versions.HotVersion.StrVersion());
                return false;
            }
            if (reloadResources) {
                reloadResources();
            }
            LogUtils::Log("GameModule: patches cleared, hot version {0}, resources reloaded",
                          versions.AppVersion.StrVersion());
            return true;
        } catch (const std::exception& e) {
            LogUtils::LogError("GameModule: the fall-back to the shipped game code failed: {0}",
                               e.what());
            return false;
        }
    };
}

GameModule::GameModule(std::shared_ptr<IGameResources> resources, GameModuleHooks hooks,
                       rt::ScriptLimits limits)
    : m_resources(std::move(resources)), m_hooks(std::move(hooks)), m_limits(limits) {}

GameModule::~GameModule() = default;

void GameModule::Init(std::function<void()> /*onChangeFinishEvent*/) {
    std::string reason;
    if (StartGameCode(&reason)) {
        return;
    }
    if (m_afterFallBack) {
        Fail("the shipped game code cannot start either (" + reason + ")");
        return;
    }
    LogUtils::LogError(
        "GameModule: the game code cannot start ({0}); falling back to the shipped game code",
        reason);
    if (!m_hooks.fallBackToShipped || !m_hooks.fallBackToShipped()) {
        Fail("the game code cannot start (" + reason +
             ") and the fall-back to the shipped code failed");
        return;
    }
    m_afterFallBack = true;
    std::string shippedReason;
    if (!StartGameCode(&shippedReason)) {
        Fail("the shipped game code cannot start either (" + shippedReason + ")");
    }
}

void GameModule::OnStopped(const std::shared_ptr<IGameResources>& resources,
                           const GameModuleHooks& hooks, const rt::ScriptLimits& limits,
                           bool afterFallBack, const std::string& reason) {
    if (afterFallBack) {
        LogUtils::LogError("GameModule: the shipped game code was stopped: {0}", reason);
        if (hooks.fail) {
            hooks.fail("the shipped game code was stopped (" + reason + ")");
        }
        return;
    }
    LogUtils::LogError(
        "GameModule: the game code was stopped ({0}); falling back to the shipped game code",
        reason);
    if (!hooks.fallBackToShipped || !hooks.fallBackToShipped()) {
        LogUtils::LogError("GameModule: the fall-back to the shipped code failed");
        if (hooks.fail) {
            hooks.fail("the game code was stopped (" + reason +
                       ") and the fall-back to the shipped code failed");
        }
        return;
    }
    auto shipped = std::make_unique<GameModule>(resources, hooks, limits);
    shipped->m_afterFallBack = true;
    if (hooks.changeModule) {
        hooks.changeModule(std::move(shipped), [] {});
    } else {
        Engine::Framework::SwitchModule(std::move(shipped), [] {});
    }
}

void GameModule::Fail(const std::string& reason) {
    LogUtils::LogError("GameModule: {0}", reason);
    if (m_hooks.fail) {
        m_hooks.fail(reason);
    }
}

bool GameModule::StartGameCode(std::string* reason) {
    auto vm = std::make_shared<rt::ScriptVm>(m_limits);
    if (!vm->IsUsable()) {
        *reason = "the script interpreter could not start";
        return false;
    }
    rt::ScriptClock clock = m_hooks.clock;
    if (!clock.quitRequested) {
        clock.quitRequested = [] { return rt::Engine::Get().loop().IsQuitPending(); };
    }
    if (!clock.frame) {
        clock.frame = [] { return rt::Time::frameCount(); };
    }
    vm->SetClock(std::move(clock));
    std::shared_ptr<GameScriptHost> host = SetUpHostTable(*vm);
    LoadMetadata(*vm);
    // require searches the metadata libraries first, then the packaged
    // script files (signed packages); the mapping files are read afresh so
    // that a hot update's packages are the ones found.
    ZFileManager::Instance().Release();
    ZFileManager::Instance().Init();
    vm->SetLibrarySource(&ReadPackagedScript);

    bool started = false;
    *reason = "the code module " + std::string(kCodeModulePath) + " is missing or not a text asset";
    LoadSigned(
        kCodeModulePath,
        [&](const std::string& text, const std::string& version) {
            // After the fall-back the installed patches are gone: this is the
            // application's own code, which no server can replace, so it runs
            // whatever version it names.
            *reason = m_afterFallBack ? std::string() : RefusedAsRollback(version);
            started = reason->empty() && CreateEntryModule(vm, host, text, version, reason);
        },
        reason);
    m_resources->ReleaseResource(kCodeModulePath);
    m_resources->UnLoadResource(kCodeModulePath);
    return started;
}

std::shared_ptr<GameScriptHost> GameModule::SetUpHostTable(rt::ScriptVm& vm) {
    GameScriptHost::Options options;
    options.resources = m_resources;
    options.requestQuit = m_hooks.requestQuit;
    options.gameArgs = GameArgs::values;
    options.drawScreen = m_hooks.drawScreen;
    options.isTerminal = m_hooks.isTerminal;
    return GameScriptHost::Install(vm, std::move(options));
}

std::vector<std::string> GameModule::ReadMetadataList() {
    const std::string listPath = std::string(kMetadataFolder) + kMetadataListName;
    std::vector<std::string> names;
    m_resources->LoadResource(
        listPath,
        [&](const std::string&, const std::string* text) {
            if (text == nullptr) {
                return;  // no list: no supplementary libraries
            }
            std::string error;
            const std::optional<CheckListInfo> info = CheckListInfo::Parse(*text, error);
            if (!info) {
                LogUtils::LogError("GameModule: library list {0} unreadable: {1}", listPath, error);
                return;
            }
            for (const std::string& name : info->checkList) {
                if (name.find(kExcludeMarker) != std::string::npos) {
                    continue;
                }
                if (!StaysInFolder(name)) {
                    LogUtils::LogError(
                        "GameModule: library entry \"{0}\" skipped: not a name inside {1}", name,
                        kMetadataFolder);
                    continue;
                }
                names.push_back(name);
            }
        },
        kSync, kFromResources);
    m_resources->ReleaseResource(listPath);
    m_resources->UnLoadResource(listPath);
    return names;
}

void GameModule::LoadMetadata(rt::ScriptVm& vm) {
    const std::vector<std::string> names = ReadMetadataList();
    for (const std::string& name : names) {
        const std::string path = kMetadataFolder + name;
        std::string reason;
        const bool loaded = LoadSigned(
            path,
            [&](const std::string& text, const std::string& /*version*/) {
                const rt::Status status = vm.AddLibrary(RequireName(name), text);
                if (!status.ok()) {
                    // A library the interpreter rejects is ignored, as a faulty image would be.
                    LogUtils::LogError("GameModule: library {0} rejected: {1}", path,
                                       status.message());
                }
            },
            &reason);
        if (!loaded) {
            LogUtils::LogError("GameModule: library {0} skipped: {1}", path, reason);
        }
    }
    for (const std::string& name : names) {
        m_resources->ReleaseResource(kMetadataFolder + name);
    }
}

std::string GameModule::RefusedAsRollback(const std::string& version) {
    using Engine::Framework::GameVersion;
    const std::string newest = PlayerPrefsTool::GetString(kNewestCodeKey);
    if (!GameVersion::IsCanonical(newest) || !GameVersion::IsCanonical(version)) {
        return {};  // nothing recorded yet (a signed version is always canonical)
    }
    const GameVersion code(version);
    // The shipped code is signed for the application version and stays the
    // fall-back whatever ran before.
    const auto& appVersion = Engine::Framework::GameVersionManager::Instance().AppVersion;
    if (!GameVersion(newest).IsBigger(code) || code.IsEqual(appVersion)) {
        return {};
    }
    return "the game code " + version + " is older than the game code " + newest +
           " that has already run on this install";
}

void GameModule::RecordHasRun(const std::string& version) {
    using Engine::Framework::GameVersion;
    const std::string newest = PlayerPrefsTool::GetString(kNewestCodeKey);
    if (GameVersion::IsCanonical(newest) && !GameVersion(version).IsBigger(GameVersion(newest))) {
        return;
    }
    PlayerPrefsTool::SetString(kNewestCodeKey, version);
    if (!PlayerPrefsTool::Save()) {
        LogUtils::LogError("GameModule: the game-code version {0} could not be saved", version);
    }
}

bool GameModule::LoadSigned(
    const std::string& path,
    const std::function<void(const std::string& text, const std::string& version)>& use,
    std::string* reason) {
    const std::string signaturePath = path + kSignatureSuffix;
    std::optional<std::string> signature;
    m_resources->LoadResource(
        signaturePath,
        [&](const std::string&, const std::string* text) {
            if (text != nullptr) {
                signature = *text;
            }
        },
        kSync, kFromResources);
    m_resources->ReleaseResource(signaturePath);
    m_resources->UnLoadResource(signaturePath);

    bool used = false;
    m_resources->LoadResource(
        path,
        [&](const std::string&, const std::string* text) {
            if (text == nullptr) {
                *reason = path + " is missing or not a text asset";
            } else if (!signature) {
                *reason = path + " is not signed (no " + signaturePath + ")";
            } else if (const std::optional<std::string> version =
                           CodeSignature::VerifyCodeWithBuildKey(*text, *signature)) {
                used = true;
                use(*text, *version);
            } else {
                *reason = "the signature of " + path + " does not verify";
            }
        },
        kSync, kFromResources);
    return used;
}

bool GameModule::CreateEntryModule(const std::shared_ptr<rt::ScriptVm>& vm,
                                   const std::shared_ptr<GameScriptHost>& host,
                                   const std::string& text, const std::string& version,
                                   std::string* reason) {
    rt::ScriptRef code;
    rt::Status status = vm->LoadModule(kCodeModulePath, text, &code);
    if (!status.ok()) {
        *reason = std::string(kCodeModulePath) + " failed to load: " + status.message();
        return false;
    }
    rt::ScriptRef object;
    status = vm->CreateObject(code, kEntryTypeName, &object);
    vm->Release(code);
    if (!status.ok()) {
        *reason = std::string(kEntryTypeName) + " could not be created: " + status.message();
        return false;
    }
    std::string missing;
    if (!ScriptModule::IsModule(*vm, object, &missing)) {
        vm->Release(object);
        *reason =
            std::string(kEntryTypeName) + " is not a module (it has no " + missing + " method)";
        return false;
    }
    // What the code registers through the host ends with the entry module.
    auto entry = std::make_unique<ScriptModule>(
        vm, object, kEntryTypeName, [host] { host->Shutdown(); },
        [resources = m_resources, hooks = m_hooks, limits = m_limits,
         afterFallBack = m_afterFallBack](const std::string& why) {
            OnStopped(resources, hooks, limits, afterFallBack, why);
        });
    if (m_hooks.migrateLegacyRecords) {
        m_hooks.migrateLegacyRecords();
    }
    LogUtils::Log("GameModule: starting the game module {0} (game code {1})", kEntryTypeName,
                  version);
    // This releases GameModule (which does nothing) and hands the callback to
    // the entry module: the game code decides when the patch window goes.
    std::function<void()> closePatchWindow =
        m_hooks.closePatchWindow ? m_hooks.closePatchWindow : [] {};
    if (m_hooks.changeModule) {
        m_hooks.changeModule(std::move(entry), std::move(closePatchWindow));
    } else {
        Engine::Framework::SwitchModule(std::move(entry), std::move(closePatchWindow));
    }
    if (!m_afterFallBack) {
        RecordHasRun(version);
    }
    if (m_hooks.started) {
        m_hooks.started(kEntryTypeName, m_afterFallBack, version);
    }
    if (Engine::Framework::GlobalTools::bIsOpenDebugConsole && m_hooks.startDebugConsole) {
        m_hooks.startDebugConsole();
    }
    return true;
}
