#include "framework/util/UIMonobehaviour.h"

namespace Engine::Framework {

void UIMonobehaviour::SetRawObject(rt::Component* rawObject) {
    if (rawObject != nullptr && rawObject->IsDestroyRequested()) {
        rawObject = nullptr;
    }
    m_RawObject = rawObject;
    m_Behaviour = dynamic_cast<rt::Behaviour*>(rawObject);
    m_Transform = rawObject != nullptr ? &rawObject->transform() : nullptr;
    m_GameObject = rawObject != nullptr ? &rawObject->gameObject() : nullptr;
}

}  // namespace Engine::Framework
