#include "app/launcher/LauncherServices.h"

#include <memory>
#include <string>
#include <vector>

#include "app/game/GameModule.h"
#include "app/game/GameResources.h"
#include "app/launcher/LauncherController.h"
#include "app/launcher/LauncherGameHooks.h"
#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/GameObject.h"

namespace {

using Engine::Framework::E_LoadPRI;
using Engine::Framework::E_PoolResourceTag;
using Engine::Framework::E_ResourcePersistType;
using Engine::Framework::LoaderManager;
using Engine::Framework::ResourceManagerBasic;

class LauncherServices final : public ILauncherServices {
public:
    rt::GameObject* InstantiatePatchWindowTemplate(const std::string& templatePath) override {
        // The request may be answered after this call returned (another
        // request opening the same archive asynchronously); only an answer
        // inside the call counts, and a late one finds the call closed.
        struct Answer {
            bool open = true;
            bool loaded = false;
        };
        auto answer = std::make_shared<Answer>();
        ResourceManagerBasic::Instance().LoadResource(
            templatePath,
            [answer](const std::string&, const rt::AssetPtr& asset) {
                if (answer->open) {
                    answer->loaded = asset != nullptr;
                }
            },
            E_LoadPRI::UI, E_ResourcePersistType::AutoRelease, /*bSync=*/true,
            /*bIsFromResources=*/false);
        answer->open = false;
        if (!answer->loaded) {
            // The reference the request took goes back with the record.
            ResourceManagerBasic::Instance().UnLoadResource(templatePath);
            return nullptr;
        }
        return ResourceManagerBasic::Instance().GetPooled(templatePath, E_PoolResourceTag::UI);
    }

    void ReloadResources() override {
        // The patch window's template record and its UI pool survive: the
        // window is still on screen and the game closes it later.
        ResourceManagerBasic::Instance().ClearResourceKeeping(
            {std::string(LauncherController::PATCH_WINDOW_PATH)});
        LoaderManager::Instance().Release();
        LoaderManager::Instance().ReloadManifest();
    }

    std::unique_ptr<Engine::Framework::IModule> CreateGameModule() override {
        return std::make_unique<GameModule>(MakeGameResources(), MakeLauncherGameHooks());
    }
};

}  // namespace

std::unique_ptr<ILauncherServices> MakeLauncherServices() {
    return std::make_unique<LauncherServices>();
}
