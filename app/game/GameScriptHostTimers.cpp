// host.timer: one-shot, repeating and frame-stepped callbacks, all stopped with the host.
#include "app/game/GameScriptArgs.h"
#include "app/game/GameScriptHost.h"
#include "framework/core/ObjectRef.h"
#include "framework/core/TimeCallBack.h"
#include "framework/util/LogUtils.h"

using Engine::Framework::ObjectRef;
using Engine::Framework::TimeCallBack;
using game_script::Function;
using game_script::Int32;
using game_script::Integer;
using game_script::Number;
using game_script::One;
using game_script::RefuseBeyond;
using rt::ScriptValue;
using rt::ScriptValues;

void GameScriptHost::BindTimers(rt::ScriptVm& vm) {
    Set(vm, "timer.after", [](GameScriptHost& host, const ScriptValues& args) {
        return One(host.StartTimer(TimerKind::After, Number(args, 0), Function(args, 1)));
    });
    Set(vm, "timer.every", [](GameScriptHost& host, const ScriptValues& args) {
        const double period = Number(args, 0);
        // Written as a negation so that NaN is refused too: NaN > 0.0 is false, but so is NaN <=
        // 0.0, which would let it through.
        if (!(period > 0.0)) {
            throw std::invalid_argument("argument 1: a period above 0 seconds expected");
        }
        return One(host.StartTimer(TimerKind::Every, period, Function(args, 1)));
    });
    Set(vm, "timer.frames", [](GameScriptHost& host, const ScriptValues& args) {
        // The count travels as a double and is cast back to int in StartTimer; a double holds
        // every 32-bit integer exactly, so nothing is lost.
        return One(host.StartTimer(TimerKind::Frames, static_cast<double>(Int32(args, 0)),
                                   Function(args, 1)));
    });
    Set(vm, "timer.stop", [](GameScriptHost& host, const ScriptValues& args) {
        return One(host.StopTimer(Integer(args, 0)));
    });
    Set(vm, "timer.active", [](GameScriptHost& host, const ScriptValues& args) {
        // A one-shot timer already reads as inactive inside its own callback, because FireTimer
        // erases it first; a repeating one reads as active until it is stopped.
        return One(host.m_timers.count(Integer(args, 0)) != 0);
    });
}

std::int64_t GameScriptHost::StartTimer(TimerKind kind, double amount,
                                        std::shared_ptr<rt::ScriptFunction> function) {
    // Comes before an id is taken and an entry made, so a refusal leaves nothing to undo.
    RefuseBeyond(m_timers.size(), kMaxLiveTimers, "timers");
    const std::int64_t id = m_nextId++;
    Timer& timer = m_timers[id];
    // This box is the handle under which TimeCallBack knows the timer, and StopTimer passes the
    // same one back. The host's serial stands beside the id because each host counts its own ids,
    // and two hosts may both have a timer 5.
    timer.target = ObjectRef::Box(TimerKey{m_serial, id});
    timer.function = std::move(function);
    // After and Frames fire once; only Every keeps its entry after firing.
    timer.once = kind != TimerKind::Every;
    // Captures the id and a weak host, not the entry: a pending callback neither keeps the host
    // alive nor points at a timer erased meanwhile.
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

bool GameScriptHost::StopTimer(std::int64_t id) {
    // Unknown ids, timers stopped before and one-shot timers that have fired all give false.
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return false;
    }
    // Must come before the erase, since the target is stored in the entry.
    TimeCallBack::StopAllSelf(it->second.target);
    m_timers.erase(it);
    return true;
}

void GameScriptHost::FireTimer(std::int64_t id) {
    const auto it = m_timers.find(id);
    // A firing that arrives after the timer was stopped finds no entry and does nothing.
    if (it == m_timers.end() || m_shutDown) {
        return;
    }
    // Kept across the call: the callback may stop its own timer.
    const std::shared_ptr<rt::ScriptFunction> function = it->second.function;
    // Erased before the call, so a callback that starts a new timer does not have this one counted
    // against the limit. The iterator is not used after the call, as the callback may erase the
    // entry.
    if (it->second.once) {
        m_timers.erase(it);
    }
    // The function receives the timer's id, so one function can serve several timers.
    RunCallback(*function, {id}, "timer callback");
}
