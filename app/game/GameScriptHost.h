// GameScriptHost: the scripting interface of the game code, the functions
// of the Lua `host` table beyond logging and quitting (docs/scripting.md
// lists every one with examples): timed callbacks (TimeCallBack), messages
// (MessageDispatcher), preferences (PlayerPrefsTool), player records
// (PlayerRecordStore), resources through the game module's resource seam,
// localised texts (I18NTools), analytics and event reports (BiManager,
// EventReportManager), the host's arguments (GameArgs), the screen, sounds
// (AudioManager: music by resource id with its fades, effects by resource
// id), the scene objects it made (clicks, keys, texts, colours and layout)
// and the framework facade (VeskMain Init, Tick, Release).
//
// Callbacks never outlive their owner. Every timer and message receiver the
// code registers, every resource reference it holds and every instance it
// made belongs to this host; Shutdown (the entry module's release) stops
// the timers, unregisters the receivers, gives the references back and
// destroys the instances; it also stops the music the code started (no
// fade), releases its effects and, when the code initialised VeskMain and
// did not release it, releases VeskMain. The C++ callbacks reach the host through a weak
// handle and do nothing once it is gone; the Lua side names timers,
// receivers, instances and looping effects by number, and a number whose target has gone
// reads as gone (active/alive false, stop/off/destroy false).
//
// A Lua error inside a callback is caught and logged with its traceback as
// "[script] <what> failed: <error>"; the frame goes on. A host call given
// wrong arguments raises a Lua error in the calling code.
//
// Thread rule: main thread only.
// Ownership: the host is shared (Install returns it); the VM's host
// functions hold it weakly. The resource seam is shared with the game module.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/game/IGameResources.h"
#include "framework/audio/AudioInfo.h"
#include "framework/core/MessageDispatcher.h"
#include "framework/core/ObjectRef.h"
#include "runtime/Object.h"
#include "runtime/ScriptVm.h"

namespace rt {
class GameObject;
}

class GameScriptHost : public std::enable_shared_from_this<GameScriptHost> {
public:
    struct Options {
        std::shared_ptr<IGameResources> resources;  // REQUIRES: set
        // host.quit(); empty: the engine's main loop quits at the end of the frame.
        std::function<void()> requestQuit;
        // host.arg / host.args.
        std::map<std::string, std::string> gameArgs;
        // host.screen.draw(text) and host.screen.isTerminal(); empty: standard
        // output, and whether it is a terminal.
        std::function<void(std::string_view)> drawScreen;
        std::function<bool()> isTerminal;
    };

    // Limits on what the code may hold (docs/scripting.md gives the figures
    // and the sample game's use). A timer, receiver or instance beyond its
    // limit, or a delayed message while kMaxDelayedMessages wait, is refused
    // with a Lua error; a preference write
    // beyond the byte limits is refused (the setter returns false).
    static constexpr std::size_t kMaxLiveTimers = 4096;
    static constexpr std::size_t kMaxDelayedMessages = 4096;
    static constexpr std::size_t kMaxReceivers = 4096;
    static constexpr std::size_t kMaxInstances = 4096;
    static constexpr std::size_t kMaxPrefKeyBytes = 256;
    static constexpr std::size_t kMaxPrefTextBytes = 64 * 1024;
    static constexpr std::size_t kMaxPrefStoreBytes = 1024 * 1024;

    // Sets up the whole host table of vm (log, warn, error and quit included).
    static std::shared_ptr<GameScriptHost> Install(rt::ScriptVm& vm, Options options);

    ~GameScriptHost();
    GameScriptHost(const GameScriptHost&) = delete;
    GameScriptHost& operator=(const GameScriptHost&) = delete;

    // Stops what the code registered (see above). Later host calls from the
    // code are refused; a second call does nothing.
    void Shutdown();

    std::size_t LiveTimers() const { return m_timers.size(); }
    std::size_t LiveReceivers() const { return m_receivers.size(); }
    std::size_t HeldResources() const;
    std::size_t LiveLoops() const;

private:
    struct TimerKey {
        std::uint64_t host = 0;
        std::int64_t id = 0;
        bool operator==(const TimerKey&) const = default;
    };
    struct Timer {
        Engine::Framework::ObjectRef target;  // the boxed TimerKey the scheduler knows it by
        std::shared_ptr<rt::ScriptFunction> function;
        bool once = true;
    };
    struct Receiver {
        int msgNo = 0;
        Engine::Framework::DelegateReceiveMsg delegate;
        std::shared_ptr<rt::ScriptFunction> function;
    };

    explicit GameScriptHost(Options options);
    void Bind(rt::ScriptVm& vm);
    void BindTimers(rt::ScriptVm& vm);
    void BindMessages(rt::ScriptVm& vm);
    void BindStorage(rt::ScriptVm& vm);
    void BindResources(rt::ScriptVm& vm);
    void BindServices(rt::ScriptVm& vm);
    void BindAudio(rt::ScriptVm& vm);
    void BindVesk(rt::ScriptVm& vm);
    // host.scene (GameScriptHostScene.cpp): the code's view of its scene objects.
    struct SceneState;
    void BindScene(rt::ScriptVm& vm);
    void StopScene();
    rt::GameObject* SceneObject(std::int64_t id) const;
    void DeliverClick(rt::GameObject& clicked);
    void DeliverKey(std::string_view key);
    // The AudioManager group of this host's one-shot effects.
    int EffectGroup() const;
    void StopSounds();
    void StopEffects();
    // Sets host.<path> to a call that runs on this host while it is up.
    void Set(rt::ScriptVm& vm, const std::string& path,
             std::function<rt::ScriptValues(GameScriptHost&, const rt::ScriptValues&)> call);

    enum class TimerKind { After, Every, Frames };
    std::int64_t StartTimer(TimerKind kind, double amount,
                            std::shared_ptr<rt::ScriptFunction> function);
    bool StopTimer(std::int64_t id);
    void FireTimer(std::int64_t id);
    std::int64_t AddReceiver(int msgNo, std::shared_ptr<rt::ScriptFunction> function);
    bool RemoveReceiver(std::int64_t id);
    void Deliver(std::int64_t id, int msgNo, const Engine::Framework::ObjectRef& value);
    void RunCallback(const rt::ScriptFunction& function, const rt::ScriptValues& args,
                     std::string_view what);

    Options m_options;
    const std::uint64_t m_serial;
    bool m_shutDown = false;
    std::int64_t m_nextId = 1;
    std::map<std::int64_t, Timer> m_timers;
    std::map<std::int64_t, Receiver> m_receivers;
    std::map<std::string, int> m_heldResources;  // path -> references the code holds
    std::map<std::int64_t, rt::WeakRef<rt::GameObject>> m_instances;
    std::map<std::int64_t, Engine::Framework::AudioInfoRef> m_loops;
    bool m_playedSounds = false;  // effects or music started by the code
    bool m_musicStarted = false;
    bool m_veskInited = false;
    std::shared_ptr<SceneState> m_scene;
};
