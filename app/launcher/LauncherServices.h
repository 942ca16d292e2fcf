// ILauncherServices: what the launcher reaches outside the framework
// services it calls directly: the resource manager (the window template and
// the reloads after an install) and the game module to hand over to. The
// product implementation is MakeLauncherServices(); tests substitute fakes.
//
// Thread rule: main thread only.
#pragma once

#include <memory>
#include <string>

#include "framework/core/IModule.h"

namespace rt {
class GameObject;
}

class ILauncherServices {
public:
    virtual ~ILauncherServices() = default;

    // Loads the window template at `templatePath` synchronously through the
    // resource manager (priority UI, AutoRelease, not a built-in resource)
    // and takes an instance of it from the pool with tag UI. nullptr when the
    // template cannot be loaded: the launch then goes on without a window.
    // The scene owns the instance.
    virtual rt::GameObject* InstantiatePatchWindowTemplate(const std::string& templatePath) = 0;

    // After an install: ClearResource (keeping the patch window's template
    // record and its UI pool, whose instance the window still shows),
    // LoaderManager.Release, then ReloadManifest.
    virtual void ReloadResources() = 0;

    // A new game module, or nullptr where this build has none.
    virtual std::unique_ptr<Engine::Framework::IModule> CreateGameModule() = 0;
};

// The services as this build has them.
std::unique_ptr<ILauncherServices> MakeLauncherServices();
