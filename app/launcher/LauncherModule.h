// LauncherModule: the first module the application controller starts. Its
// two-state machine lasts two frames (LauncherBegin, then LauncherEnd), and
// on entering LauncherEnd it hands over to a new PatchModule.
//
// Thread rule: main thread. Ownership: the module owns its machine between
// Init and Release; the application controller owns the module.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/FiniteState.h"
#include "framework/core/FiniteStateMachine.h"
#include "framework/core/IModule.h"

class LauncherModule;

class LauncherModuleStateType : public Engine::Framework::FiniteStateType {
public:
    static constexpr int LauncherBegin = 10001;
    static constexpr int LauncherEnd = 10099;
};

// The default state (type 0): moves on to LauncherBegin.
class LauncherModuleState : public Engine::Framework::FiniteState<LauncherModule> {
public:
    using FiniteState::FiniteState;

protected:
    int OnTick(float /*deltaTime*/) override { return LauncherModuleStateType::LauncherBegin; }
};

class LauncherBeginState : public LauncherModuleState {
public:
    using LauncherModuleState::LauncherModuleState;
    int GetStateType() const override { return LauncherModuleStateType::LauncherBegin; }

protected:
    int OnTick(float /*deltaTime*/) override { return LauncherModuleStateType::LauncherEnd; }
};

class LauncherEndState : public LauncherModuleState {
public:
    using LauncherModuleState::LauncherModuleState;
    int GetStateType() const override { return LauncherModuleStateType::LauncherEnd; }

protected:
    int OnTick(float /*deltaTime*/) override { return LauncherModuleStateType::LauncherBegin; }
};

class LauncherModuleStateMachine : public Engine::Framework::FiniteStateMachine<LauncherModule> {
public:
    explicit LauncherModuleStateMachine(LauncherModule* owner) : FiniteStateMachine(owner) {}

protected:
    std::unique_ptr<Engine::Framework::FiniteState<LauncherModule>> CreateState(
        int stateType) override;
};

class LauncherModule : public Engine::Framework::ModuleBase {
public:
    bool Inited() const override { return m_inited; }
    void Init(std::function<void()> onChangeFinishEvent) override;
    void Release() override;
    void Update(float deltaTime) override;

    // Its machine, or nullptr outside Init..Release.
    LauncherModuleStateMachine* StateMachine() const { return stateMachine.get(); }

private:
    std::unique_ptr<LauncherModuleStateMachine> stateMachine;
    bool m_inited = false;
};
