// IModule: the contract of a top-level module. The application controller
// runs one module at a time and forwards the engine's frame and lifecycle
// events to it; the launcher, patch and game modules and the module the
// downloadable code provides all implement it.
#pragma once

#include <functional>

namespace Engine::Framework {

class IModule {
public:
    virtual ~IModule() = default;

    // The module has been initialised and not yet released.
    virtual bool Inited() const = 0;
    // The module becomes the running module. onChangeFinishEvent belongs to
    // whoever started the module; the module invokes it when its own start-up
    // is complete, or never.
    virtual void Init(std::function<void()> onChangeFinishEvent) = 0;
    // The module stops running and frees what it holds.
    virtual void Release() = 0;
    virtual void OnChangeModuleFinished() = 0;
    virtual void OnSceneLoaded() = 0;
    // deltaTime: seconds.
    virtual void Update(float deltaTime) = 0;
    virtual void LateUpdate(float deltaTime) = 0;
    virtual void FixedUpdate(float deltaTime) = 0;
    virtual void OnApplicationFocus(bool focus) = 0;
    virtual void OnApplicationPause(bool pause) = 0;
    virtual void OnApplicationQuit() = 0;
    virtual void OnDrawGizmos() = 0;
    virtual void OnGUI() = 0;
};

// A module that needs only some of the calls: the rest do nothing.
class ModuleBase : public IModule {
public:
    void OnChangeModuleFinished() override {}
    void OnSceneLoaded() override {}
    void Update(float /*deltaTime*/) override {}
    void LateUpdate(float /*deltaTime*/) override {}
    void FixedUpdate(float /*deltaTime*/) override {}
    void OnApplicationFocus(bool /*focus*/) override {}
    void OnApplicationPause(bool /*pause*/) override {}
    void OnApplicationQuit() override {}
    void OnDrawGizmos() override {}
    void OnGUI() override {}
};

}  // namespace Engine::Framework
