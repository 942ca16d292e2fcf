// The scripting host's life: installing it binds every area (one file
// each: GameScriptHostTimers.cpp, ...Messages, ...Storage, ...Resources,
// ...Services, ...Audio, ...Vesk, ...Scene), and Shutdown takes back all the
// game code held.
#include "app/game/GameScriptHost.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "framework/audio/AudioManager.h"
#include "framework/core/MessageDispatcher.h"
#include "framework/core/TimeCallBack.h"
#include "framework/resource/VeskMain.h"
#include "framework/util/GameObjectCreator.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

using Engine::Framework::LogUtils;
using Engine::Framework::ObjectRef;
using Engine::Framework::TimeCallBack;
using rt::ScriptValues;

namespace {

// Builds a script host, ties the VM's host functions to it and takes back what game code
// registered when the host goes down. Install constructs first and binds second, because Set
// captures weak_from_this, which yields a usable handle only once a shared_ptr owns the object. A
// call bound through Set locks that handle and checks m_shutDown before it runs. Each host draws a
// serial, counted up from 1, that marks its timers and its effect group, so Shutdown can pick out
// its own entries in managers shared with other code.
std::uint64_t NextHostSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::shared_ptr<GameScriptHost> GameScriptHost::Install(rt::ScriptVm& vm, Options options) {
    std::shared_ptr<GameScriptHost> host(new GameScriptHost(std::move(options)));
    host->Bind(vm);
    return host;
}

GameScriptHost::GameScriptHost(Options options)
    : m_options(std::move(options)), m_serial(NextHostSerial()) {}

GameScriptHost::~GameScriptHost() {
    // By now the last shared_ptr has gone, so weak handles no longer lock; after an explicit
    // Shutdown this returns at once.
    Shutdown();
}

std::size_t GameScriptHost::LiveLoops() const {
    std::size_t live = 0;
    for (const auto& [id, loop] : m_loops) {
        // An entry whose reference has gone empty stays in the map until audio.loop sweeps it, so
        // the map's size could count too many.
        live += loop ? 1 : 0;
    }
    return live;
}

std::size_t GameScriptHost::HeldResources() const {
    std::size_t held = 0;
    for (const auto& [path, count] : m_heldResources) {
        // Sums references, not paths: one path held twice and another once give 3.
        held += static_cast<std::size_t>(count);
    }
    return held;
}

void GameScriptHost::Shutdown() {
    if (m_shutDown) {
        return;
    }
    // Set before the teardown, so a host call or message delivery that comes in while it runs is
    // turned away.
    m_shutDown = true;
    if (!m_timers.empty()) {
        TimeCallBack::StopAllOwned([serial = m_serial](const ObjectRef& target) {
            // Targets that are not a TimerKey, or that carry another host's serial, are left
            // running.
            const TimerKey* key = target.As<const TimerKey>();
            return key != nullptr && key->host == serial;
        });
    }
    m_timers.clear();
    auto& dispatcher = Engine::Framework::MessageDispatcher::Instance();
    for (auto& [id, receiver] : m_receivers) {
        // Needs the number and delegate used at registration, so the map is cleared only
        // afterwards.
        dispatcher.UnRegisterMsgCallback(receiver.msgNo, receiver.delegate);
    }
    m_receivers.clear();
    for (const auto& [path, count] : m_heldResources) {
        // Gives back one reference per counted load: a count of 3 makes three releases.
        for (int i = 0; i < count; ++i) {
            m_options.resources->ReleaseResource(path);
        }
    }
    m_heldResources.clear();
    for (auto& [id, instance] : m_instances) {
        Engine::Framework::GameObjectCreator::Destroy(instance.Get());
    }
    StopScene();
    m_instances.clear();
    StopSounds();
    // The flag limits this to a facade the game code initialised; Inited() covers one that was
    // released elsewhere since.
    if (m_veskInited && Engine::Framework::VeskMain::Inited()) {
        Engine::Framework::VeskMain::Release();
    }
    m_veskInited = false;
}

void GameScriptHost::Set(rt::ScriptVm& vm, const std::string& path,
                         std::function<ScriptValues(GameScriptHost&, const ScriptValues&)> call) {
    vm.SetHostCall(
        path,
        [weak = weak_from_this(), path,
         call = std::move(call)](const ScriptValues& args) -> ScriptValues {
            // The locked pointer keeps the host alive until the call returns, even if the call
            // drops the last other owner.
            const std::shared_ptr<GameScriptHost> host = weak.lock();
            if (!host || host->m_shutDown) {
                throw std::runtime_error("host." + path + ": the game module was released");
            }
            return call(*host, args);
        });
}

void GameScriptHost::RunCallback(const rt::ScriptFunction& function, const ScriptValues& args,
                                 std::string_view what) {
    const rt::Status status = function.Call(args);
    if (!status.ok()) {
        // The error ends here instead of travelling up into the scheduler or dispatcher that made
        // the callback.
        LogUtils::LogError("[script] {0} failed: {1}", what, status.message());
    }
}

void GameScriptHost::Bind(rt::ScriptVm& vm) {
    vm.SetHostFunction("log", [](std::string_view text) { LogUtils::Log(text); });
    vm.SetHostFunction("warn", [](std::string_view text) { LogUtils::LogWarning(text); });
    vm.SetHostFunction("error", [](std::string_view text) { LogUtils::LogError(text); });
    // Captures a copy of requestQuit and not the host, so quitting still works after Shutdown,
    // unlike calls bound through Set.
    vm.SetHostFunction("quit", [quit = m_options.requestQuit](std::string_view) {
        if (quit) {
            quit();
        } else {
            rt::Engine::Get().loop().RequestQuit();
        }
    });
    BindTimers(vm);
    BindMessages(vm);
    BindStorage(vm);
    BindResources(vm);
    BindServices(vm);
    BindAudio(vm);
    BindVesk(vm);
    BindScene(vm);
}
