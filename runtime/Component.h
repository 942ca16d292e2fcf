// Component: a piece of behaviour or data attached to a scene object.
//
// The engine calls, on the main thread: Awake when the component is added;
// OnEnable/OnDisable as it becomes active and enabled or stops being so;
// Start once, on the first frame it is active and enabled, before its first
// Update; Update, LateUpdate and FixedUpdate each frame (fixed steps at the
// fixed interval); the focus, pause and quit notices; OnDestroy when it or its
// scene object is destroyed. An exception thrown out of any of these calls is
// caught by the engine, reported on the console, and the frame goes on.
//
// A component is owned by its scene object. Code that keeps one beyond the
// current call holds a WeakRef.
#pragma once

#include <memory>
#include <string_view>

#include "runtime/Object.h"

namespace rt {

class GameObject;
class Transform;

// Declares the registered type name of a component class, e.g.
//   RT_TYPE_NAME("Engine.Framework.ThreadManager")
// Type lookups by name use this text, never compiler type names.
#define RT_TYPE_NAME(fullName)                           \
    static constexpr std::string_view StaticTypeName() { \
        return fullName;                                 \
    }                                                    \
    std::string_view TypeName() const override {         \
        return StaticTypeName();                         \
    }

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    virtual std::string_view TypeName() const { return "Component"; }
    // A copy for Instantiate; components that cannot be copied return nullptr
    // and are left out of the copy. Derive from Cloneable<...> to get one.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

protected:
    Component() = default;
    // Copies carry the data only; the engine attaches the copy anew.
    Component(const Component& other) : Object(other), m_enabled(other.m_enabled) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focus*/) {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class World;
    friend class GameObject;

    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_started = false;
    // OnEnable was delivered and OnDisable not yet: keeps the pair balanced.
    bool m_enableNotified = false;
};

// CRTP helper giving a copyable component its Clone.
template <typename Derived, typename Base = Component>
class Cloneable : public Base {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace rt
