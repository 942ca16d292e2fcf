/*
 * Finds a component's transform and active state through its owning scene object, and passes
 * enabled changes on to the world.
 */
#include "runtime/Component.h"

#include "runtime/Engine.h"
#include "runtime/GameObject.h"

namespace rt {

Transform& Component::transform() const {
    return m_gameObject->transform();
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && m_gameObject != nullptr && m_gameObject->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    // Stored before the call so the world sees the new state.
    m_enabled = enabled;
    if (m_gameObject != nullptr) {
        Engine::Get().world().OnEnabledChanged(*this);
    }
}

}  // namespace rt
