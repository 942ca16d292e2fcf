#include "app/launcher/LauncherServices.h"

namespace {

// Until the resource manager is connected: no window template, nothing to
// reload, and no game module (it reads its code through the resource
// manager; the host then returns GameModule(resources, MakeLauncherGameHooks())).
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
