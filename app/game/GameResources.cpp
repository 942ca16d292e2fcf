#include "app/game/GameResources.h"

#include <string>

#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/assets/Asset.h"
#include "runtime/assets/TemplateAsset.h"

namespace {

using Engine::Framework::E_LoadPRI;
using Engine::Framework::E_ResourcePersistType;
using Engine::Framework::ResourceManager;

class ResourceManagerGameResources : public IGameResources {
public:
    // A synchronous request may still be answered later when another request
    // is opening the same archive asynchronously; the seam promises an answer
    // before returning, so such a request reads as not loaded and the late
    // answer, which would reach a caller that has moved on, is dropped.
    void LoadResource(const std::string& strPath, const OnTextLoaded& onLoaded, bool bSync,
                      bool bIsFromResources) override {
        auto pending = std::make_shared<const OnTextLoaded*>(&onLoaded);
        ResourceManager::Instance().LoadResource(
            strPath,
            [pending](const std::string& path, const rt::AssetPtr& asset) {
                const OnTextLoaded* callback = *pending;
                if (callback == nullptr) {
                    return;
                }
                *pending = nullptr;
                const auto text = rt::AssetCast<rt::TextAsset>(asset);
                if (!text) {
                    (*callback)(path, nullptr);
                    return;
                }
                const std::string bytes = text->text();
                (*callback)(path, &bytes);
            },
            E_LoadPRI::Default, E_ResourcePersistType::PersistGame, bSync, bIsFromResources);
        if (*pending != nullptr) {
            *pending = nullptr;
            onLoaded(strPath, nullptr);
        }
    }
    void ReleaseResource(const std::string& strPath) override {
        ResourceManager::Instance().ReleaseResource(strPath);
    }
    void UnLoadResource(const std::string& strPath) override {
        ResourceManager::Instance().UnLoadResource(strPath);
    }
    // The instance is the world's; the template's reference goes back at once
    // and the release check unloads it once nothing else uses it.
    rt::GameObject* Instantiate(const std::string& strPath) override {
        // Only an answer that arrives inside the call builds anything.
        struct Answer {
            bool open = true;
            rt::GameObject* instance = nullptr;
        };
        auto answer = std::make_shared<Answer>();
        ResourceManager::Instance().LoadResource(
            strPath,
            [answer](const std::string&, const rt::AssetPtr& asset) {
                const auto templ = rt::AssetCast<rt::TemplateAsset>(asset);
                if (answer->open && templ) {
                    answer->instance = templ->Instantiate(nullptr);
                }
            },
            E_LoadPRI::Default, E_ResourcePersistType::AutoRelease, /*bSync=*/true,
            /*bIsFromResources=*/false);
        answer->open = false;
        ResourceManager::Instance().ReleaseResource(strPath);
        return answer->instance;
    }
};

}  // namespace

std::shared_ptr<IGameResources> MakeGameResources() {
    return std::make_shared<ResourceManagerGameResources>();
}
