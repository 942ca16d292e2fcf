// SingletonMono<T>: a singleton carried by its own persistent scene object.
//
// On first Instance() it creates a scene object named "!_" plus the short
// class name (through GameObjectCreator, catalogue "no_catalogue"), adds the
// T component, which registers itself, and marks the object persistent.
// Release() destroys the object and unregisters; a destroyed object (by
// Release or by anyone) leaves no instance, and the next Instance() builds a
// fresh one.
//
// REQUIRES: T derives from SingletonMono<T>, declares RT_TYPE_NAME with its
// full name (namespace included), and calls the base Awake/OnDestroy if it
// overrides them.
// Thread rule: main thread only. Instance() returns a component owned by its
// scene object; do not keep the reference across a Release.
#pragma once

#include <string>
#include <string_view>

#include "framework/util/GameObjectCreator.h"
#include "framework/util/LogUtils.h"
#include "runtime/Component.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace Engine::Framework {

template <typename T>
class SingletonMono : public rt::Component {
public:
    static bool HasInstance() {
        return _instance != nullptr && !_instance->IsDestroyRequested() &&
               !_instance->gameObject().IsDestroyRequested();
    }

    // "!_" plus what follows the last "." of the full type name.
    static std::string InstanceName() {
        std::string_view name = T::StaticTypeName();
        const auto dot = name.rfind('.');
        if (dot != std::string_view::npos && dot != 0) {
            name = name.substr(dot + 1);
        }
        return "!_" + std::string(name);
    }

    static T& Instance() {
        if (!HasInstance()) {
            _instance = nullptr;  // its object is gone: a new component must be able to register
            rt::GameObject& go = GameObjectCreator::New({}, "no_catalogue");
            go.SetName(InstanceName());
            go.transform().localPosition = rt::Vector3::zero();
            go.transform().localRotation = rt::Quaternion::identity();
            go.transform().localScale = rt::Vector3::one();
            go.AddComponent<T>();
            if (rt::Engine::Get().application().isEditor()) {
                LogUtils::Log("<color=green> Create Instance {0} </color>",
                              InstanceName().substr(2));
            }
        }
        if (_instance != nullptr && rt::Engine::Get().application().isPlaying()) {
            _instance->gameObject().SetDontDestroyOnLoad();
        }
        return *_instance;
    }

    bool IsRelease() const { return _isRelease; }

    void Release() {
        OnSingletonRelease();
        if (_instance != nullptr && !gameObject().IsDestroyRequested()) {
            rt::Destroy(&gameObject());
            // A stray second component must not unregister the real instance.
            if (_instance == this) {
                _instance = nullptr;
            }
        }
        _isRelease = true;
    }

protected:
    virtual void OnSingletonInit() {}
    virtual void OnSingletonRelease() {}

    void Awake() override {
        if (_instance == nullptr) {
            _instance = static_cast<T*>(this);
            OnSingletonInit();
        }
    }

    void OnDestroy() override {
        const rt::Application& app = rt::Engine::Get().application();
        if (!_isRelease && app.isEditor() && !app.isPlaying()) {
            LogUtils::LogError("<color=yellow>{0} is destoryed but not call Release</color>",
                               T::StaticTypeName());
        }
        if (_instance == this) {
            _instance = nullptr;
        }
    }

private:
    static inline T* _instance = nullptr;  // non-owning; the scene object owns the component
    bool _isRelease = false;
};

}  // namespace Engine::Framework
