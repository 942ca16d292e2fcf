#include "app/launcher/LauncherServices.h"

namespace {

// This build's resource manager and game module are not wired yet: no
// window template, nothing to reload, no module to hand over to.
class LauncherServices final : public ILauncherServices {
public:
    rt::GameObject* InstantiatePatchWindowTemplate(const std::string& /*templatePath*/) override {
        return nullptr;
    }
    void ReloadResources() override {}
    std::unique_ptr<Engine::Framework::IModule> CreateGameModule() override { return nullptr; }
};

}  // namespace

std::unique_ptr<ILauncherServices> MakeLauncherServices() {
    return std::make_unique<LauncherServices>();
}
