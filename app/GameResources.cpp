#include "app/GameResources.h"

#include <string>

#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/assets/Asset.h"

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
};

}  // namespace

std::shared_ptr<IGameResources> MakeGameResources() {
    return std::make_shared<ResourceManagerGameResources>();
}
