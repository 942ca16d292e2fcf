#include "app/launcher/LauncherModule.h"

#include "app/launcher/PatchModule.h"
#include "framework/core/ModuleSwitch.h"

using Engine::Framework::FiniteState;

std::unique_ptr<FiniteState<LauncherModule>> LauncherModuleStateMachine::CreateState(
    int stateType) {
    switch (stateType) {
        case LauncherModuleStateType::LauncherBegin:
            return std::make_unique<LauncherBeginState>(content);
        case LauncherModuleStateType::LauncherEnd:
            return std::make_unique<LauncherEndState>(content);
        default:
            return std::make_unique<LauncherModuleState>(content);
    }
}

void LauncherModule::Init(std::function<void()> /*onChangeFinishEvent*/) {
    stateMachine = std::make_unique<LauncherModuleStateMachine>(this);
    stateMachine->Reset();
    m_inited = true;
}

void LauncherModule::Release() {
    stateMachine.reset();
    m_inited = false;
}

void LauncherModule::Update(float deltaTime) {
    if (!stateMachine) {
        return;
    }
    stateMachine->Tick(deltaTime);
    if (stateMachine->GetStateType() == LauncherModuleStateType::LauncherEnd) {
        // Releases this module; the controller keeps it alive until the frame ends.
        Engine::Framework::SwitchModule(std::make_unique<PatchModule>(), nullptr);
    }
}
