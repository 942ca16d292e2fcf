// LauncherState: the base of the ten launcher states, and LauncherStateType,
// their ids.
//
// A launcher state never changes the machine from inside a callback: network
// replies, worker completions, timers and window buttons only record the
// wanted next id in `nextState`, and the change happens at the next Tick
// (one frame later at the earliest). OnTick returns `nextState` when it is
// not 0, otherwise the state's own type.
//
// Entering runs the base behaviour, then the controller's onStateChanged with
// the state's id, then the state's own entry action. An error raised by an
// entry action or by one of the state's callbacks is caught here, logged, and
// turns into UpdateFailed: a launch never stalls in a state that threw.
//
// Callbacks that may arrive after the state is gone (a -451 reply answered a
// second time, a download event, a timer) are wrapped with WhileAlive: once
// the state object is destroyed the wrapped callback does nothing at all.
//
// Ownership: the launcher state machine owns its current state; `content` is
// the LauncherController, which outlives every state. Thread rule: main thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/core/Event.h"
#include "framework/core/FiniteState.h"

class LauncherController;

class LauncherStateType : public Engine::Framework::FiniteStateType {
public:
    static constexpr int VersionCheck = 1;
    static constexpr int PatchDownload = 2;
    static constexpr int PatchUnzip = 3;
    static constexpr int RepairCheck = 4;
    static constexpr int RepairDownload = 5;
    static constexpr int RepairUnzip = 6;
    static constexpr int ReadyToEnter = 7;
    static constexpr int EnterGame = 8;
    static constexpr int UpdateFailed = 9;
    static constexpr int StoreUpdate = 10;
};

class LauncherState : public Engine::Framework::FiniteState<LauncherController> {
public:
    explicit LauncherState(LauncherController* owner) : FiniteState(owner) {}

    // Run by the patch window's confirm button; empty by default.
    virtual void ConfirmAction() {}
    // Run by the patch window's dismiss button after it hid the dialog; empty by default.
    virtual void DismissAction() {}

    // Pending next state id; 0 = none.
    int nextState = 0;

protected:
    // Base behaviour, onStateChanged(GetStateType()), then EnterAction (guarded).
    void OnEnter(const Engine::Framework::Event& e, int lastStateType) override;
    // Sets nextState to 0, then the base behaviour.
    void OnLeave(const Engine::Framework::Event& e, int nextStateType) override;
    int OnTick(float deltaTime) override;

    // The state's own entry action, after the common entry step.
    virtual void EnterAction(int /*lastStateType*/) {}

    // Runs `step`; an error it raises is logged with `what` and fails the update.
    void Guarded(const char* what, const std::function<void()>& step);
    // Logs "Launcher: <why>", notes it as the update's failure (the launch
    // report's "update") and sets UpdateFailed.
    void FailUpdate(const std::string& why);

    // `callback` wrapped so that it runs (guarded) only while this state
    // object exists; afterwards it touches nothing.
    template <typename... Args, typename F>
    std::function<void(Args...)> WhileAlive(const char* what, F callback) {
        return [life = std::weak_ptr<int>(m_life), this, what,
                callback = std::move(callback)](Args... args) {
            if (life.expired()) {
                return;
            }
            Guarded(what, [&] { callback(args...); });
        };
    }

private:
    // Expires with the state: the liveness token of WhileAlive callbacks.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
