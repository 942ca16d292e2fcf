/*
 * Holds the one installed switch function and forwards each module change to it, passing on
 * ownership of the module and its finish callback.
 */
#include "framework/core/ModuleSwitch.h"

#include <utility>

#include "base/NoDestructor.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {

namespace {

ModuleSwitchFn& InstalledSwitch() {
    static rt::NoDestructor<ModuleSwitchFn> installed;
    return *installed;
}

}  // namespace

void SetModuleSwitch(ModuleSwitchFn switchFn) {
    InstalledSwitch() = std::move(switchFn);
}

void SwitchModule(std::unique_ptr<IModule> module, std::function<void()> onChangeFinishEvent) {
    const ModuleSwitchFn& installed = InstalledSwitch();
    if (!installed) {
        // onChangeFinishEvent is dropped along with the module, so whoever waits for it is not
        // called.
        LogUtils::LogError("ModuleSwitch: nothing runs modules; the module is dropped");
        return;
    }
    installed(std::move(module), std::move(onChangeFinishEvent));
}

}  // namespace Engine::Framework
