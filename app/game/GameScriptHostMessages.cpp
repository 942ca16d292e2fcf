// host.msg: the framework's message dispatcher, heard and sent by the game code.
#include "app/game/GameScriptArgs.h"
#include "app/game/GameScriptHost.h"
#include "framework/core/MessageDispatcher.h"
#include "framework/core/ObjectRef.h"
#include "framework/util/LogUtils.h"

using Engine::Framework::ObjectRef;
using game_script::At;
using game_script::Function;
using game_script::Int32;
using game_script::Integer;
using game_script::IsNil;
using game_script::None;
using game_script::Number;
using game_script::One;
using game_script::RefuseBeyond;
using rt::ScriptValue;
using rt::ScriptValues;

namespace {

// A message parameter as Lua sees it: the boxed kinds the framework sends.
ScriptValue FromMessageValue(const ObjectRef& value) {
    // Each probe asks for one boxed type and falls through when it does not match.
    if (const auto* text = value.As<const std::string>()) {
        return *text;
    }
    if (const auto* integer = value.As<const std::int64_t>()) {
        return *integer;
    }
    // Lua values carry integers as 64-bit, so a boxed int is widened: int 7 arrives as the 64-bit
    // integer 7. A float becomes a double in the same way.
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
    // Whatever matched none of the probes reaches Lua as nil.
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
        // A nil value still sends the message, with an empty parameter; receivers run and see nil.
        dispatcher.DispatchMessage(msgNo, ObjectRef(), delay);
    } else {
        // Functions and tables end up here. The 2 is the position of the value in msg.send's own
        // argument list.
        throw std::invalid_argument("argument 2: a message carries a number, a text or a boolean");
    }
}

}  // namespace

void GameScriptHost::BindMessages(rt::ScriptVm& vm) {
    Set(vm, "msg.on", [](GameScriptHost& host, const ScriptValues& args) {
        return One(host.AddReceiver(Int32(args, 0), Function(args, 1)));
    });
    Set(vm, "msg.off", [](GameScriptHost& host, const ScriptValues& args) {
        // Takes the number msg.on returned; an unknown or already removed one gives false.
        return One(host.RemoveReceiver(Integer(args, 0)));
    });
    Set(vm, "msg.send", [](GameScriptHost&, const ScriptValues& args) {
        const float delay = IsNil(args, 2) ? 0.0f : static_cast<float>(Number(args, 2));
        // Delayed messages wait outside the script heap: their number is bounded.
        if (delay > 0.0f) {
            // The count comes from the shared dispatcher, not from this host. A delay of zero or
            // less skips the limit.
            RefuseBeyond(Engine::Framework::MessageDispatcher::Instance().DelayedCount(),
                         GameScriptHost::kMaxDelayedMessages, "delayed messages");
        }
        SendMessage(Int32(args, 0), At(args, 1), delay);
        return None();
    });
}

std::int64_t GameScriptHost::AddReceiver(int msgNo, std::shared_ptr<rt::ScriptFunction> function) {
    // Checked before a number is drawn or an entry made, so a refused call leaves nothing behind:
    // with 4096 receivers held, the next one throws.
    RefuseBeyond(m_receivers.size(), kMaxReceivers, "message receivers");
    const std::int64_t id = m_nextId++;
    // The entry is filled in the map before registration, so a delivery can find it by number. The
    // delegate is stored there too, because unregistering needs it again.
    Receiver& receiver = m_receivers[id];
    receiver.msgNo = msgNo;
    receiver.function = std::move(function);
    // The parameter is in the value or the object slot, whichever the sender used.
    receiver.delegate = Engine::Framework::DelegateReceiveMsg(
        [weak = weak_from_this(), id](int no, const ObjectRef& value, const ObjectRef& object) {
            // The delegate holds a weak handle and a number, not the host or the function, so the
            // dispatcher cannot keep either alive.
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
    // Must come before the erase, which destroys the delegate passed here.
    Engine::Framework::MessageDispatcher::Instance().UnRegisterMsgCallback(it->second.msgNo,
                                                                           it->second.delegate);
    m_receivers.erase(it);
    return true;
}

void GameScriptHost::Deliver(std::int64_t id, int msgNo, const ObjectRef& value) {
    const auto it = m_receivers.find(id);
    // A message can still arrive for a receiver that was just removed or during Shutdown; it is
    // dropped without a log entry.
    if (it == m_receivers.end() || m_shutDown) {
        return;
    }
    // Copies the shared pointer because the callback may call msg.off on its own number. That
    // erases the entry, and this copy keeps the function alive until it returns.
    const std::shared_ptr<rt::ScriptFunction> function = it->second.function;
    // The script function gets the message number first, then the value: message 12 sent with the
    // text "hi" calls it with 12 and "hi". An error in it is logged by RunCallback.
    RunCallback(*function, {static_cast<std::int64_t>(msgNo), FromMessageValue(value)},
                "message receiver");
}
