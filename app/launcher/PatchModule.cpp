/*
 * Ties the launcher singleton to this module's life: Init starts it, Update ticks it once a frame,
 * and the first tick that leaves it done swaps in the game module.
 */
#include "app/launcher/PatchModule.h"

#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherServices.h"
#include "framework/core/ModuleSwitch.h"
#include "framework/util/LogUtils.h"

void PatchModule::Init(std::function<void()> /*onChangeFinishEvent*/) {
    LauncherController::Instance().StartLauncher();
    m_inited = true;
}

void PatchModule::Release() {
    LauncherController::Instance().StopLauncher();
    m_inited = false;
}

void PatchModule::Update(float /*deltaTime*/) {
    auto& launcher = LauncherController::Instance();
    launcher.TickLauncher();
    if (!launcher.IsLauncherDone() || m_handedOver) {
        return;
    }
    // Set before the game module is requested, so a null result logs its error once instead of
    // every frame.
    m_handedOver = true;
    auto game = launcher.Services().CreateGameModule();
    if (!game) {
        Engine::Framework::LogUtils::LogError("Launcher: this build has no game module to enter");
        return;
    }
    // Releases this module (stopping the launcher); it is destroyed at the end of the frame.
    Engine::Framework::SwitchModule(std::move(game), nullptr);
}
