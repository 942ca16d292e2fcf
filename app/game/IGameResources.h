// IGameResources: the three resource-manager operations the game module
// needs, as a seam. The product wires it to ResourceManager::Instance()
// (LoadResource with E_LoadPRI::Default, E_ResourcePersistType::PersistGame,
// bSync true; ReleaseResource; UnLoadResource); tests hand in a fake.
//
// Thread rule: main thread only.
// Contract: with bSync true, LoadResource calls onLoaded exactly once before
// it returns. The callback receives the path and the bytes of the loaded
// asset when it is a text asset (the engine's raw-asset type), or nullptr
// when the resource did not load or is not a text asset. The bytes are
// borrowed for the duration of the call only: copy what must outlive it.
// Instantiate builds a scene object from a template asset; a seam without
// templates keeps the default, which makes none.
#pragma once

#include <functional>
#include <string>

namespace rt {
class GameObject;
}

class IGameResources {
public:
    using OnTextLoaded = std::function<void(const std::string& strPath, const std::string* text)>;

    virtual ~IGameResources() = default;

    virtual void LoadResource(const std::string& strPath, const OnTextLoaded& onLoaded, bool bSync,
                              bool bIsFromResources) = 0;
    virtual void ReleaseResource(const std::string& strPath) = 0;
    virtual void UnLoadResource(const std::string& strPath) = 0;
    // A new scene object (owned by the world) built from the template asset
    // at strPath, or nullptr when that is not a loadable template.
    virtual rt::GameObject* Instantiate(const std::string& /*strPath*/) { return nullptr; }
};
