// ModuleSwitch: how a module hands the running slot to the next one without
// knowing who runs modules. The owner of the running module (the
// application controller) installs the switch; the launcher, the patch
// module and the game module call SwitchModule.
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <memory>

#include "framework/core/IModule.h"

namespace Engine::Framework {

using ModuleSwitchFn =
    std::function<void(std::unique_ptr<IModule> module, std::function<void()> onChangeFinishEvent)>;

// Installs the switch; an empty function removes it.
void SetModuleSwitch(ModuleSwitchFn switchFn);
// Hands module to the installed switch. Without one the module is logged as
// an error and dropped uninitialised.
void SwitchModule(std::unique_ptr<IModule> module, std::function<void()> onChangeFinishEvent);

}  // namespace Engine::Framework
