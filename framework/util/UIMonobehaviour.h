// UIMonobehaviour: base of the game's interface wrappers. A wrapper is a
// behaviour component placed on the scene object of the raw engine component
// it wraps (a Text, Slider, Button...), and gives quick access to that
// component's behaviour, scene object and transform.
//
// Ownership: the scene object owns the wrapper, like any component, so the
// wrapper goes when the object goes and needs no clean-up. It holds the raw
// component and the scene object through weak handles: once either is
// destroyed, the accessors read none.
//
// Thread rule: main thread only.
#pragma once

#include "runtime/GameObject.h"
#include "runtime/components/Behaviour.h"

namespace Engine::Framework {

class UIMonobehaviour : public rt::Behaviour {
public:
    RT_TYPE_NAME("Engine.Framework.UIMonobehaviour")

    // m_Behaviour := rawObject when it is a behaviour, else none;
    // m_Transform and m_GameObject := its transform and scene object
    // (none for a none or destroyed rawObject).
    void SetRawObject(rt::Component* rawObject);

    // The wrapped component, whatever its kind; none once destroyed.
    rt::Component* RawObject() const { return m_RawObject.Get(); }
    rt::Behaviour* Behaviour() const { return m_Behaviour.Get(); }
    rt::GameObject* WrappedGameObject() const { return m_GameObject.Get(); }
    // The wrapped object's transform; none once that object is destroyed.
    rt::Transform* WrappedTransform() const { return m_GameObject ? m_Transform : nullptr; }

protected:
    rt::WeakRef<rt::Behaviour> m_Behaviour;
    // Valid while m_GameObject reads alive (a transform lives as long as its object).
    rt::Transform* m_Transform = nullptr;
    rt::WeakRef<rt::GameObject> m_GameObject;

private:
    rt::WeakRef<rt::Component> m_RawObject;
};

}  // namespace Engine::Framework
