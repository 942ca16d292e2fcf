/*
 * Exposes engine and framework features to a script VM as named host calls, and records what the
 * script obtains through them so that Shutdown can give it back. Install puts the host in a
 * shared_ptr before Bind registers the calls, because the wrappers made by Set and the timer and
 * message callbacks hold weak references to it. Arguments pass through typed readers that throw on
 * a wrong type, and results return as a list of values. Timers, receivers, instances and loops
 * take their handles from one rising counter, so a handle of one kind never matches another kind.
 */
#include "app/GameScriptHost.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "app/PlayerRecordStore.h"
#include "framework/audio/AudioManager.h"
#include "framework/core/TimeCallBack.h"
#include "framework/data/I18NTools.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/report/BiManager.h"
#include "framework/report/EventReportManager.h"
#include "framework/resource/VeskMain.h"
#include "framework/util/GameObjectCreator.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

using Engine::Framework::AudioManager;
using Engine::Framework::E_AudioType;
using Engine::Framework::LogUtils;
using Engine::Framework::ObjectRef;
using Engine::Framework::PlayerPrefsTool;
using Engine::Framework::TimeCallBack;
using rt::ScriptValue;
using rt::ScriptValues;

namespace {

// Names for the two trailing bool arguments of LoadResource. res.loadText needs the synchronous
// form because it reads the result right after the call.
constexpr bool kSync = true;
constexpr bool kFromResources = false;

// Gives each host in the process its own number, starting at 1. TimerKey and EffectGroup use it to
// tell one host's timers and sounds from another's. Relaxed order is enough, since only the
// uniqueness of the number matters and no other data is published with it.
std::uint64_t NextHostSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Argument readers: a wrong type is a Lua error in the calling code.
const ScriptValue& At(const ScriptValues& args, std::size_t i) {
    // A missing argument reads like an explicit nil, so f(a) and f(a, nil) are the same to the
    // readers. It is static because the function returns a reference to it.
    static const ScriptValue kNil;
    return i < args.size() ? args[i] : kNil;
}
bool IsNil(const ScriptValues& args, std::size_t i) {
    return std::holds_alternative<std::monostate>(At(args, i));
}
// Positions are reported from 1, as Lua counts them: index 0 becomes "argument 1". Being noreturn
// lets the readers below end without a return value.
[[noreturn]] void Wrong(std::size_t i, const char* wanted) {
    throw std::invalid_argument("argument " + std::to_string(i + 1) + ": " + wanted + " expected");
}
std::string Text(const ScriptValues& args, std::size_t i) {
    if (const auto* text = std::get_if<std::string>(&At(args, i))) {
        return *text;
    }
    Wrong(i, "a text");
}
// Takes both number kinds of the script. An integer beyond 2^53 may lose its lowest digits in the
// double.
double Number(const ScriptValues& args, std::size_t i) {
    if (const auto* integer = std::get_if<std::int64_t>(&At(args, i))) {
        return static_cast<double>(*integer);
    }
    if (const auto* number = std::get_if<double>(&At(args, i))) {
        return *number;
    }
    Wrong(i, "a number");
}
// Strict about the kind held: a double is refused even when its value is whole, so a 3.0 held as a
// double is an error here while Number accepts it.
std::int64_t Integer(const ScriptValues& args, std::size_t i) {
    if (const auto* integer = std::get_if<std::int64_t>(&At(args, i))) {
        return *integer;
    }
    Wrong(i, "an integer");
}
// Refuses a value out of range instead of letting it wrap: 2147483648 is an error and does not
// turn into a negative number.
int Int32(const ScriptValues& args, std::size_t i) {
    const std::int64_t value = Integer(args, i);
    if (value < INT32_MIN || value > INT32_MAX) {
        Wrong(i, "a 32-bit integer");
    }
    return static_cast<int>(value);
}
bool Flag(const ScriptValues& args, std::size_t i) {
    if (const auto* flag = std::get_if<bool>(&At(args, i))) {
        return *flag;
    }
    Wrong(i, "a boolean");
}
std::shared_ptr<rt::ScriptFunction> Function(const ScriptValues& args, std::size_t i) {
    if (const auto* function = std::get_if<std::shared_ptr<rt::ScriptFunction>>(&At(args, i))) {
        return *function;
    }
    Wrong(i, "a function");
}
// A nil or missing table counts as an empty object, so scripts may leave it out; any other type is
// an error.
nlohmann::json Table(const ScriptValues& args, std::size_t i) {
    if (const auto* table = std::get_if<nlohmann::json>(&At(args, i))) {
        return *table;
    }
    if (IsNil(args, i)) {
        return nlohmann::json::object();
    }
    Wrong(i, "a table");
}

ScriptValues None() {
    return {};
}
// Pushed by move, since a braced initializer list would copy its element, which costs something
// for long texts and tables.
ScriptValues One(ScriptValue value) {
    ScriptValues values;
    values.push_back(std::move(value));
    return values;
}

// What the code holds outside the script heap is bounded by count: one more
// beyond `limit` is a Lua error in the calling code.
void RefuseBeyond(std::size_t held, std::size_t limit, const char* what) {
    // The count is taken before the addition, hence >=: with a limit of 3, holding 2 lets a third
    // through and holding 3 is refused.
    if (held >= limit) {
        throw std::length_error("at most " + std::to_string(limit) + " " + what +
                                " may be held at once; let one go first");
    }
}

// Whether the game code may set key (to text, or to a number when null):
// each key and text and the whole store are bounded, so that no code can
// grow the file every later launch reads. A refusal is logged and the code
// is told by the setter's false.
bool PrefsWriteFits(const std::string& key, const std::string* text) {
    // The first failing check supplies the reason, so the size of the whole store is worked out
    // only for a key and text that are within their own limits. A size exactly at a limit still
    // passes.
    const char* why = nullptr;
    if (key.size() > GameScriptHost::kMaxPrefKeyBytes) {
        why = "the key is longer than the limit";
    } else if (text != nullptr && text->size() > GameScriptHost::kMaxPrefTextBytes) {
        why = "the text is longer than the limit";
    } else if ((text != nullptr ? PlayerPrefsTool::StoredBytesIfSet(key, *text)
                                : PlayerPrefsTool::StoredBytesIfSetNumber(key)) >
               GameScriptHost::kMaxPrefStoreBytes) {
        why = "the preferences would exceed their limit";
    }
    if (why == nullptr) {
        return true;
    }
    // The key is cut to 64 bytes for the log, because an overlong key is one of the reasons for
    // getting here.
    LogUtils::LogWarning(
        "[script] preference \"{0}\" not written: {1} (keys {2} bytes, texts {3} bytes, all "
        "preferences {4} bytes)",
        key.substr(0, 64), why, GameScriptHost::kMaxPrefKeyBytes, GameScriptHost::kMaxPrefTextBytes,
        GameScriptHost::kMaxPrefStoreBytes);
    return false;
}

// A message parameter as Lua sees it: the boxed kinds the framework sends.
ScriptValue FromMessageValue(const ObjectRef& value) {
    // Each As asks for one boxed type, so both widths of integer and of floating point are tried;
    // int widens to int64 and float to double, the two number kinds a script value has. A box
    // matching none of them reaches the script as nil.
    if (const auto* text = value.As<const std::string>()) {
        return *text;
    }
    if (const auto* integer = value.As<const std::int64_t>()) {
        return *integer;
    }
    if (const auto* integer = value.As<const int>()) {
        return static_cast<std::int64_t>(*integer);
    }
    if (const auto* number = value.As<const double>()) {
        return *number;
    }
    if (const auto* number = value.As<const float>()) {
        return static_cast<double>(*number);
    }
    if (const auto* flag = value.As<const bool>()) {
        return *flag;
    }
    return std::monostate{};
}

// Numbers and booleans travel as the value parameter, texts as the object
// parameter, as the framework's own senders do.
void SendMessage(int msgNo, const ScriptValue& value, float delay) {
    auto& dispatcher = Engine::Framework::MessageDispatcher::Instance();
    if (const auto* text = std::get_if<std::string>(&value)) {
        dispatcher.DispatchMessage(msgNo, *text, delay);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        dispatcher.DispatchMessage(msgNo, *integer, delay);
    } else if (const auto* number = std::get_if<double>(&value)) {
        dispatcher.DispatchMessage(msgNo, *number, delay);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        dispatcher.DispatchMessage(msgNo, *flag, delay);
    } else if (std::holds_alternative<std::monostate>(value)) {
        // nil still sends the message, with an empty object reference as its parameter.
        dispatcher.DispatchMessage(msgNo, ObjectRef(), delay);
    } else {
        // Tables and functions end up here. The position is written out because msg.send passes
        // its second argument as this value.
        throw std::invalid_argument("argument 2: a message carries a number, a text or a boolean");
    }
}

}  // namespace

// The host must belong to a shared_ptr before Bind runs: Set calls weak_from_this, which is empty
// for an object not yet owned, and every call would then throw as released. The caller has to keep
// the returned pointer, since the calls bound through Set hold the host only weakly.
std::shared_ptr<GameScriptHost> GameScriptHost::Install(rt::ScriptVm& vm, Options options) {
    std::shared_ptr<GameScriptHost> host(new GameScriptHost(std::move(options)));
    host->Bind(vm);
    return host;
}

GameScriptHost::GameScriptHost(Options options)
    : m_options(std::move(options)), m_serial(NextHostSerial()) {}

// By now the last shared_ptr is gone, so weak.lock() fails in all the callbacks and none can reach
// the host during teardown. After an explicit Shutdown this second one returns at once.
GameScriptHost::~GameScriptHost() {
    Shutdown();
}

// Counts the handles whose sound still tests true. Ended loops can stay in m_loops until
// audio.loop next starts one, so the size of the map may be larger than this.
std::size_t GameScriptHost::LiveLoops() const {
    std::size_t live = 0;
    for (const auto& [id, loop] : m_loops) {
        live += loop ? 1 : 0;
    }
    return live;
}

// Adds up the loads per path: two loads of one path and one of another give 3.
std::size_t GameScriptHost::HeldResources() const {
    std::size_t held = 0;
    for (const auto& [path, count] : m_heldResources) {
        held += static_cast<std::size_t>(count);
    }
    return held;
}

void GameScriptHost::Shutdown() {
    if (m_shutDown) {
        return;
    }
    // Set before anything is torn down, so that code triggered by the steps below finds the host
    // closed: the wrappers from Set throw, and FireTimer and Deliver return without running script
    // code.
    m_shutDown = true;
    if (!m_timers.empty()) {
        // Picks out this host's timers by the serial in their key. Targets of another type give a
        // null key and, like the timers of other hosts, are left running.
        TimeCallBack::StopAllOwned([serial = m_serial](const ObjectRef& target) {
            const TimerKey* key = target.As<const TimerKey>();
            return key != nullptr && key->host == serial;
        });
    }
    m_timers.clear();
    auto& dispatcher = Engine::Framework::MessageDispatcher::Instance();
    // Unregistering needs the delegate stored at registration, so it comes before the map is
    // cleared.
    for (auto& [id, receiver] : m_receivers) {
        dispatcher.UnRegisterMsgCallback(receiver.msgNo, receiver.delegate);
    }
    m_receivers.clear();
    // The count is the number of loads the script has not given back, so a path loaded twice is
    // released twice.
    for (const auto& [path, count] : m_heldResources) {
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
    // Releases the facade only when the script initialised it through this host and has not
    // released it since, and only while it is still up.
    if (m_veskInited && Engine::Framework::VeskMain::Inited()) {
        Engine::Framework::VeskMain::Release();
    }
    m_veskInited = false;
}

// Registers a call without making the VM an owner of the host. The wrapper locks its weak
// reference for the length of the call, so the host cannot be destroyed halfway through, even if
// the call makes its owner let go of it.
void GameScriptHost::Set(rt::ScriptVm& vm, const std::string& path,
                         std::function<ScriptValues(GameScriptHost&, const ScriptValues&)> call) {
    vm.SetHostCall(
        path,
        [weak = weak_from_this(), path,
         call = std::move(call)](const ScriptValues& args) -> ScriptValues {
            const std::shared_ptr<GameScriptHost> host = weak.lock();
            // After release or Shutdown the script gets an error naming the call, such as
            // "host.timer.after: the game module was released".
            if (!host || host->m_shutDown) {
                throw std::runtime_error("host." + path + ": the game module was released");
            }
            return call(*host, args);
        });
}

// An error status from the script is logged and goes no further, so the timer or message code that
// made the call carries on. The text in what tells the log which kind of callback it was.
void GameScriptHost::RunCallback(const rt::ScriptFunction& function, const ScriptValues& args,
                                 std::string_view what) {
    const rt::Status status = function.Call(args);
    if (!status.ok()) {
        LogUtils::LogError("[script] {0} failed: {1}", what, status.message());
    }
}

void GameScriptHost::Bind(rt::ScriptVm& vm) {
    // These functions hold no reference to the host, so unlike the calls made through Set they do
    // not start throwing after Shutdown.
    vm.SetHostFunction("log", [](std::string_view text) { LogUtils::Log(text); });
    vm.SetHostFunction("warn", [](std::string_view text) { LogUtils::LogWarning(text); });
    vm.SetHostFunction("error", [](std::string_view text) { LogUtils::LogError(text); });
    // The hook is copied into the closure, so quitting does not need the host either. Without a
    // hook the engine loop is asked directly.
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

// --- timed callbacks ---

void GameScriptHost::BindTimers(rt::ScriptVm& vm) {
    Set(vm, "timer.after", [](GameScriptHost& host, const ScriptValues& args) {
        return One(host.StartTimer(TimerKind::After, Number(args, 0), Function(args, 1)));
    });
    Set(vm, "timer.every", [](GameScriptHost& host, const ScriptValues& args) {
        const double period = Number(args, 0);
        // Written as a negation so that NaN is refused as well: comparisons with NaN are false,
        // and a test for period <= 0.0 would let it pass.
        if (!(period > 0.0)) {
            throw std::invalid_argument("argument 1: a period above 0 seconds expected");
        }
        return One(host.StartTimer(TimerKind::Every, period, Function(args, 1)));
    });
    Set(vm, "timer.frames", [](GameScriptHost& host, const ScriptValues& args) {
        // A double holds every 32-bit integer exactly, so the frame count survives the trip
        // through amount and back to int.
        return One(host.StartTimer(TimerKind::Frames, static_cast<double>(Int32(args, 0)),
                                   Function(args, 1)));
    });
    Set(vm, "timer.stop", [](GameScriptHost& host, const ScriptValues& args) {
        return One(host.StopTimer(Integer(args, 0)));
    });
    Set(vm, "timer.active", [](GameScriptHost& host, const ScriptValues& args) {
        // A one-shot timer leaves m_timers before its callback runs, so it already reads as
        // inactive inside that callback.
        return One(host.m_timers.count(Integer(args, 0)) != 0);
    });
}

std::int64_t GameScriptHost::StartTimer(TimerKind kind, double amount,
                                        std::shared_ptr<rt::ScriptFunction> function) {
    // Checked before an id is taken or an entry made, so a refused start leaves nothing behind.
    RefuseBeyond(m_timers.size(), kMaxLiveTimers, "timers");
    const std::int64_t id = m_nextId++;
    Timer& timer = m_timers[id];
    // The boxed key is the timer's identity in TimeCallBack: StopTimer passes it back to stop this
    // one timer, and Shutdown matches on its host serial.
    timer.target = ObjectRef::Box(TimerKey{m_serial, id});
    timer.function = std::move(function);
    // After and Frames fire once and FireTimer drops their entry; Every keeps its entry until it
    // is stopped.
    timer.once = kind != TimerKind::Every;
    // Carries the id and not a reference to the map entry, so a firing that arrives after the
    // timer was stopped finds nothing in FireTimer and does no harm.
    auto fire = [weak = weak_from_this(), id](const ObjectRef&) {
        if (const std::shared_ptr<GameScriptHost> host = weak.lock()) {
            host->FireTimer(id);
        }
    };
    switch (kind) {
        case TimerKind::After:
            TimeCallBack::BeginForNormalCallBack(timer.target, static_cast<float>(amount), fire,
                                                 TimeCallBack::E_Style_Once);
            break;
        case TimerKind::Every:
            TimeCallBack::BeginForNormalCallBack(timer.target, static_cast<float>(amount), fire,
                                                 TimeCallBack::E_Style_Repeat);
            break;
        case TimerKind::Frames:
            TimeCallBack::BeginForHowManyFramesAfterCallBack(timer.target, static_cast<int>(amount),
                                                             fire);
            break;
    }
    return id;
}

// False means the id is not live, which includes a one-shot that has already fired.
bool GameScriptHost::StopTimer(std::int64_t id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return false;
    }
    // Has to come before the erase, which destroys the entry that the target is read from.
    TimeCallBack::StopAllSelf(it->second.target);
    m_timers.erase(it);
    return true;
}

void GameScriptHost::FireTimer(std::int64_t id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end() || m_shutDown) {
        return;
    }
    // Kept across the call: the callback may stop its own timer.
    const std::shared_ptr<rt::ScriptFunction> function = it->second.function;
    // Erased before the call, which frees the slot: with kMaxLiveTimers timers running, a one-shot
    // can still start its successor from its own callback. The iterator must not be used after the
    // call, as the callback may change the map.
    if (it->second.once) {
        m_timers.erase(it);
    }
    RunCallback(*function, {id}, "timer callback");
}

// --- messages ---

void GameScriptHost::BindMessages(rt::ScriptVm& vm) {
    Set(vm, "msg.on", [](GameScriptHost& host, const ScriptValues& args) {
        return One(host.AddReceiver(Int32(args, 0), Function(args, 1)));
    });
    Set(vm, "msg.off", [](GameScriptHost& host, const ScriptValues& args) {
        return One(host.RemoveReceiver(Integer(args, 0)));
    });
    Set(vm, "msg.send", [](GameScriptHost&, const ScriptValues& args) {
        // The delay is optional and defaults to 0. A delay of zero or less skips the bound below,
        // which concerns only messages that have to wait.
        const float delay = IsNil(args, 2) ? 0.0f : static_cast<float>(Number(args, 2));
        // Delayed messages wait outside the script heap: their number is bounded.
        if (delay > 0.0f) {
            RefuseBeyond(Engine::Framework::MessageDispatcher::Instance().DelayedCount(),
                         GameScriptHost::kMaxDelayedMessages, "delayed messages");
        }
        SendMessage(Int32(args, 0), At(args, 1), delay);
        return None();
    });
}

std::int64_t GameScriptHost::AddReceiver(int msgNo, std::shared_ptr<rt::ScriptFunction> function) {
    RefuseBeyond(m_receivers.size(), kMaxReceivers, "message receivers");
    const std::int64_t id = m_nextId++;
    // The entry is filled in completely before the delegate is registered, so a delivery finds its
    // number and function in place.
    Receiver& receiver = m_receivers[id];
    receiver.msgNo = msgNo;
    receiver.function = std::move(function);
    // The parameter is in the value or the object slot, whichever the sender used.
    receiver.delegate = Engine::Framework::DelegateReceiveMsg(
        [weak = weak_from_this(), id](int no, const ObjectRef& value, const ObjectRef& object) {
            // Only the id is captured. Deliver looks it up again, so a message that arrives after
            // msg.off is dropped.
            if (const std::shared_ptr<GameScriptHost> host = weak.lock()) {
                host->Deliver(id, no, value ? value : object);
            }
        });
    Engine::Framework::MessageDispatcher::Instance().RegisterMsgCallback(msgNo, receiver.delegate);
    return id;
}

bool GameScriptHost::RemoveReceiver(std::int64_t id) {
    const auto it = m_receivers.find(id);
    if (it == m_receivers.end()) {
        return false;
    }
    // Number and delegate are read from the entry, so this precedes the erase.
    Engine::Framework::MessageDispatcher::Instance().UnRegisterMsgCallback(it->second.msgNo,
                                                                           it->second.delegate);
    m_receivers.erase(it);
    return true;
}

void GameScriptHost::Deliver(std::int64_t id, int msgNo, const ObjectRef& value) {
    const auto it = m_receivers.find(id);
    if (it == m_receivers.end() || m_shutDown) {
        return;
    }
    // The copy keeps the function alive if the receiver calls msg.off on itself, which erases the
    // entry.
    const std::shared_ptr<rt::ScriptFunction> function = it->second.function;
    // The script receives the message number first and the parameter second, so one function can
    // serve several numbers.
    RunCallback(*function, {static_cast<std::int64_t>(msgNo), FromMessageValue(value)},
                "message receiver");
}

// --- preferences and player records ---

void GameScriptHost::BindStorage(rt::ScriptVm& vm) {
    Set(vm, "prefs.getInt", [](GameScriptHost&, const ScriptValues& args) {
        // The fallback is checked before the lookup, so one of the wrong type is an error even
        // when the key exists.
        const int fallback = IsNil(args, 1) ? 0 : Int32(args, 1);
        return One(static_cast<std::int64_t>(PlayerPrefsTool::GetInt(Text(args, 0), fallback)));
    });
    Set(vm, "prefs.setInt", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        const int value = Int32(args, 1);
        // Runs after both arguments are read: a wrong type is raised as an error, while a write
        // that does not fit is answered with false. The null text makes the check measure a
        // number.
        if (!PrefsWriteFits(key, nullptr)) {
            return One(false);
        }
        PlayerPrefsTool::SetInt(key, value);
        return One(true);
    });
    Set(vm, "prefs.getFloat", [](GameScriptHost&, const ScriptValues& args) {
        const float fallback = IsNil(args, 1) ? 0.0f : static_cast<float>(Number(args, 1));
        return One(static_cast<double>(PlayerPrefsTool::GetFloat(Text(args, 0), fallback)));
    });
    Set(vm, "prefs.setFloat", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        // The script's double is narrowed to float, so precision is lost: 0.1 comes to about
        // 0.100000001 when widened again.
        const auto value = static_cast<float>(Number(args, 1));
        if (!PrefsWriteFits(key, nullptr)) {
            return One(false);
        }
        PlayerPrefsTool::SetFloat(key, value);
        return One(true);
    });
    Set(vm, "prefs.getString", [](GameScriptHost&, const ScriptValues& args) {
        const std::string fallback = IsNil(args, 1) ? std::string() : Text(args, 1);
        return One(PlayerPrefsTool::GetString(Text(args, 0), fallback));
    });
    Set(vm, "prefs.setString", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        const std::string value = Text(args, 1);
        // Passing the text itself lets the check cover its own length as well as the growth of the
        // store.
        if (!PrefsWriteFits(key, &value)) {
            return One(false);
        }
        PlayerPrefsTool::SetString(key, value);
        return One(true);
    });
    Set(vm, "prefs.getBool", [](GameScriptHost&, const ScriptValues& args) {
        const bool fallback = IsNil(args, 1) ? false : Flag(args, 1);
        return One(PlayerPrefsTool::GetBool(Text(args, 0), fallback));
    });
    Set(vm, "prefs.setBool", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        const bool value = Flag(args, 1);
        // A boolean is measured like a number, hence the null text.
        if (!PrefsWriteFits(key, nullptr)) {
            return One(false);
        }
        PlayerPrefsTool::SetBool(key, value);
        return One(true);
    });
    Set(vm, "prefs.has", [](GameScriptHost&, const ScriptValues& args) {
        return One(PlayerPrefsTool::HasKey(Text(args, 0)));
    });
    Set(vm, "prefs.delete", [](GameScriptHost&, const ScriptValues& args) {
        PlayerPrefsTool::DeleteKey(Text(args, 0));
        return None();
    });
    Set(vm, "prefs.save",
        [](GameScriptHost&, const ScriptValues&) { return One(PlayerPrefsTool::Save()); });
    Set(vm, "records.get", [](GameScriptHost&, const ScriptValues& args) {
        return One(PlayerRecordStore::GetRecordJson(Text(args, 0)));
    });
    Set(vm, "records.set", [](GameScriptHost&, const ScriptValues& args) {
        const std::string kind = Text(args, 0);
        const nlohmann::json members = Table(args, 1);
        // A record is stored as a preference text: the same bounds apply.
        const std::size_t bytes = members.dump().size();
        // The members count as wholly new, with nothing subtracted for a record they replace. With
        // the store 10 bytes below its limit, 11 bytes of members are refused even if they would
        // overwrite longer ones.
        if (bytes > GameScriptHost::kMaxPrefTextBytes ||
            PlayerPrefsTool::StoredBytes() + bytes > GameScriptHost::kMaxPrefStoreBytes) {
            LogUtils::LogWarning(
                "[script] record \"{0}\" not written: {1} bytes of members pass the limits of "
                "the preferences",
                kind.substr(0, 64), bytes);
            return One(false);
        }
        return One(PlayerRecordStore::SetRecordMembers(kind, members));
    });
}

// --- resources ---

void GameScriptHost::BindResources(rt::ScriptVm& vm) {
    Set(vm, "res.loadText", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string path = Text(args, 0);
        std::optional<std::string> text;
        // The callback writes to a local by reference, which relies on the answer arriving before
        // LoadResource returns. The implementation in app/GameResources.cpp ensures this by
        // answering with null itself and dropping a late reply.
        host.m_options.resources->LoadResource(
            path,
            [&](const std::string&, const std::string* bytes) {
                // Null means not loaded, while an empty text is a valid result: the script gets ""
                // for it and nil only for null.
                if (bytes != nullptr) {
                    text = *bytes;
                }
            },
            kSync, kFromResources);
        if (!text) {
            // Nothing for the code to hold: the reference the load took goes back now.
            host.m_options.resources->ReleaseResource(path);
            return One(std::monostate{});
        }
        // A new path starts from 0. The script owes one res.release for each successful load, so
        // two loads of a path need two releases.
        ++host.m_heldResources[path];
        return One(std::move(*text));
    });
    Set(vm, "res.release", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string path = Text(args, 0);
        const auto it = host.m_heldResources.find(path);
        if (it == host.m_heldResources.end()) {
            return One(false);  // not the code's to give back
        }
        // Entries are removed at zero, so a path found in the map has at least one load to give
        // back, and a release too many is answered with false above.
        if (--it->second == 0) {
            host.m_heldResources.erase(it);
        }
        host.m_options.resources->ReleaseResource(path);
        return One(true);
    });
    Set(vm, "res.instantiate", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string path = Text(args, 0);
        // Objects destroyed by other code leave dead weak references behind. They are swept only
        // when the map is full, which spares the scan on other calls: if 3 of the kMaxInstances
        // entries are dead, those 3 go and the new object fits.
        if (host.m_instances.size() >= kMaxInstances) {
            std::erase_if(host.m_instances,
                          [](const auto& entry) { return entry.second.Get() == nullptr; });
        }
        RefuseBeyond(host.m_instances.size(), kMaxInstances, "instances");
        rt::GameObject* object = host.m_options.resources->Instantiate(path);
        if (object == nullptr) {
            return One(std::monostate{});
        }
        const std::int64_t id = host.m_nextId++;
        // The handle does not keep the object alive. Scripts find out through res.alive, or a nil
        // from res.name, that it has gone.
        host.m_instances[id] = rt::WeakRef<rt::GameObject>(object);
        return One(id);
    });
    Set(vm, "res.alive", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_instances.find(Integer(args, 0));
        return One(it != host.m_instances.end() && it->second.Get() != nullptr);
    });
    Set(vm, "res.name", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_instances.find(Integer(args, 0));
        if (it == host.m_instances.end() || it->second.Get() == nullptr) {
            return One(std::monostate{});
        }
        return One(it->second.Get()->name());
    });
    Set(vm, "res.destroy", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_instances.find(Integer(args, 0));
        if (it == host.m_instances.end()) {
            return One(false);
        }
        rt::GameObject* object = it->second.Get();
        // The entry goes even when its object is already dead; the false below then says there was
        // nothing left to destroy. Either way the handle is unknown from here on.
        host.m_instances.erase(it);
        if (object == nullptr) {
            return One(false);
        }
        Engine::Framework::GameObjectCreator::Destroy(object);
        return One(true);
    });
}

// --- texts, analytics, arguments, screen ---

void GameScriptHost::BindServices(rt::ScriptVm& vm) {
    Set(vm, "data.text", [](GameScriptHost&, const ScriptValues& args) {
        return One(Engine::Framework::I18NTools::GetStrById(Int32(args, 0)));
    });
    Set(vm, "bi.funnel", [](GameScriptHost&, const ScriptValues& args) {
        Engine::Framework::BiManager::Instance().SendAppTechFunnelMsg(Text(args, 0), Text(args, 1));
        return None();
    });
    Set(vm, "report.event", [](GameScriptHost&, const ScriptValues& args) {
        // A script that leaves out the third argument sends an empty object, the text "{}".
        Engine::Framework::EventReportManager::Instance().SendLogEventRequest(
            Int32(args, 0), Int32(args, 1), Table(args, 2).dump());
        return None();
    });
    Set(vm, "arg", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_options.gameArgs.find(Text(args, 0));
        if (it != host.m_options.gameArgs.end()) {
            return One(it->second);
        }
        // For an unknown name the script's own default comes back unchanged, whatever its type, or
        // nil if it gave none.
        return One(At(args, 1));
    });
    Set(vm, "args", [](GameScriptHost& host, const ScriptValues&) {
        // Built anew on each call, so a script that changes the table does not change gameArgs.
        nlohmann::json all = nlohmann::json::object();
        for (const auto& [key, value] : host.m_options.gameArgs) {
            all[key] = value;
        }
        return One(std::move(all));
    });
    Set(vm, "screen.isTerminal", [](GameScriptHost& host, const ScriptValues&) {
        // The hook decides when there is one. Otherwise standard output is tested, where isatty
        // returns 1 for a terminal and 0 for a file or pipe.
        return One(host.m_options.isTerminal ? host.m_options.isTerminal()
                                             : ::isatty(STDOUT_FILENO) == 1);
    });
    Set(vm, "screen.draw", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string text = Text(args, 0);
        if (host.m_options.drawScreen) {
            host.m_options.drawScreen(text);
        } else {
            // Written by length, so zero bytes inside the text are kept. The flush is needed
            // because stdout may hold back text that does not end in a newline.
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        }
        return None();
    });
}

// --- sounds ---

namespace {

// A missing volume means 1.0; a given one is passed on as it is, without clamping.
float Volume(const ScriptValues& args, std::size_t i) {
    return IsNil(args, i) ? 1.0f : static_cast<float>(Number(args, i));
}

}  // namespace

// Maps the serial to a group number that fits an int: the remainder is 0 to 2147483646, so results
// run from -1 down to -2147483647. Serial 1 gives -2.
int GameScriptHost::EffectGroup() const {
    // Negative, so that it never meets a group the framework's own callers use.
    return -1 - static_cast<int>(m_serial % 0x7fffffff);
}

void GameScriptHost::StopSounds() {
    if (!m_playedSounds) {
        return;  // the manager (and its timed callbacks) may be long gone
    }
    // Music is left alone unless this host has started some, so that shutting down does not
    // silence music begun by other code alone.
    if (m_musicStarted) {
        AudioManager::Instance().StopBGMForce();
        m_musicStarted = false;
    }
    StopEffects();
}

// Serves both audio.stopEffects and StopSounds, and leaves music untouched. audio.effect and
// audio.loop set m_playedSounds before they play, so while it is unset there is no group or loop
// to release.
void GameScriptHost::StopEffects() {
    if (!m_playedSounds) {
        return;
    }
    // One-shots made while the manager's cache was full are outside any
    // group; they still release themselves after their clip.
    AudioManager::Instance().ReleaseAudioGroup(EffectGroup());
    for (const auto& [id, loop] : m_loops) {
        loop.Release();
    }
    // Old handles stay invalid after this: audio.active and audio.stop answer false for them, and
    // the rising counter does not give their numbers out again.
    m_loops.clear();
}

void GameScriptHost::BindAudio(rt::ScriptVm& vm) {
    Set(vm, "audio.enable", [](GameScriptHost&, const ScriptValues& args) {
        AudioManager::Instance().SetBGMSwitch(Flag(args, 0));
        AudioManager::Instance().SetSoundSwitch(Flag(args, 1));
        return None();
    });
    Set(vm, "audio.playMusic", [](GameScriptHost& host, const ScriptValues& args) {
        auto& audio = AudioManager::Instance();
        // Read before the switch is tested, so a wrong argument is an error even while music is
        // off.
        const int id = Int32(args, 0);
        if (!audio.BGMSwitch()) {
            return One(false);
        }
        // Both flags are set ahead of PlayBGM, so StopSounds will still stop the music if that
        // call throws.
        host.m_musicStarted = true;
        host.m_playedSounds = true;
        audio.PlayBGM(id);
        return One(true);
    });
    Set(vm, "audio.stopMusic", [](GameScriptHost&, const ScriptValues& args) {
        // A missing argument counts as true and takes the StopBGM path. False takes StopBGMForce,
        // the same call that StopSounds makes.
        const bool fade = IsNil(args, 0) ? true : Flag(args, 0);
        if (fade) {
            AudioManager::Instance().StopBGM(true);
        } else {
            AudioManager::Instance().StopBGMForce();
        }
        return None();
    });
    Set(vm, "audio.pauseMusic", [](GameScriptHost&, const ScriptValues&) {
        AudioManager::Instance().PauseBGM();
        return None();
    });
    Set(vm, "audio.resumeMusic", [](GameScriptHost&, const ScriptValues&) {
        AudioManager::Instance().ResumeBGM();
        return None();
    });
    Set(vm, "audio.musicPlaying", [](GameScriptHost&, const ScriptValues&) {
        return One(AudioManager::Instance().IsPlayBGM());
    });
    Set(vm, "audio.setMusicVolume", [](GameScriptHost&, const ScriptValues& args) {
        AudioManager::Instance().SetBGMVolume(static_cast<float>(Number(args, 0)));
        return None();
    });
    Set(vm, "audio.setEffectVolume", [](GameScriptHost&, const ScriptValues& args) {
        AudioManager::Instance().SetSoundEffectVolume(static_cast<float>(Number(args, 0)));
        return None();
    });
    Set(vm, "audio.effect", [](GameScriptHost& host, const ScriptValues& args) {
        auto& audio = AudioManager::Instance();
        const int id = Int32(args, 0);
        const float volume = Volume(args, 1);
        if (!audio.SoundSwitch()) {
            return One(false);
        }
        host.m_playedSounds = true;
        // The script gets no handle for a one-shot. The host's group is what lets StopEffects
        // reach it later.
        audio.PlayOneShotVolume(id, static_cast<int>(E_AudioType::Effect), {}, volume,
                                host.EffectGroup());
        return One(true);
    });
    Set(vm, "audio.loop", [](GameScriptHost& host, const ScriptValues& args) {
        const int id = Int32(args, 0);
        const float volume = Volume(args, 1);
        host.m_playedSounds = true;
        Engine::Framework::AudioInfoRef loop = AudioManager::Instance().PlayVolume(
            id, static_cast<int>(E_AudioType::LoopEffect), {}, volume, host.EffectGroup());
        // Unlike audio.effect, this call does not test the sound switch; it goes by the reference
        // it gets back, and an empty one becomes nil for the script.
        if (!loop) {
            return One(std::monostate{});
        }
        // Ended loops are cleared out whenever a new one starts, so the map does not grow with
        // every loop ever played.
        std::erase_if(host.m_loops, [](const auto& entry) { return !entry.second; });
        const std::int64_t handle = host.m_nextId++;
        host.m_loops.emplace(handle, loop);
        return One(handle);
    });
    Set(vm, "audio.stop", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_loops.find(Integer(args, 0));
        if (it == host.m_loops.end()) {
            return One(false);
        }
        // Released before the erase because the reference lives in the entry. The script gets the
        // outcome of Release, so false can also come back for a known handle.
        const bool stopped = it->second.Release();
        host.m_loops.erase(it);
        return One(stopped);
    });
    Set(vm, "audio.active", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_loops.find(Integer(args, 0));
        // An entry can outlast its sound, so finding the handle is not enough and the reference is
        // tested too.
        return One(it != host.m_loops.end() && static_cast<bool>(it->second));
    });
    Set(vm, "audio.stopEffects", [](GameScriptHost& host, const ScriptValues&) {
        host.StopEffects();
        return None();
    });
}

// --- the framework facade ---

void GameScriptHost::BindVesk(rt::ScriptVm& vm) {
    using Engine::Framework::VeskMain;
    Set(vm, "vesk.init", [](GameScriptHost& host, const ScriptValues&) {
        VeskMain::Init();
        // Remembered so that Shutdown releases the facade if the script does not.
        host.m_veskInited = true;
        return None();
    });
    Set(vm, "vesk.tick", [](GameScriptHost&, const ScriptValues& args) {
        VeskMain::Tick(static_cast<float>(Number(args, 0)));
        return None();
    });
    Set(vm, "vesk.release", [](GameScriptHost& host, const ScriptValues&) {
        // The test lets a script call vesk.release twice, or without vesk.init, with no effect.
        if (VeskMain::Inited()) {
            VeskMain::Release();
        }
        // Cleared even if nothing was released, so Shutdown leaves alone a facade that other code
        // brings up afterwards.
        host.m_veskInited = false;
        return None();
    });
    Set(vm, "vesk.inited",
        [](GameScriptHost&, const ScriptValues&) { return One(VeskMain::Inited()); });
}
