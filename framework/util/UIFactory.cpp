#include "framework/util/UIFactory.h"

#include "base/NoDestructor.h"

namespace Engine::Framework {

UIFactory& UIFactory::Instance() {
    static rt::NoDestructor<UIFactory> m_Instance;
    return *m_Instance;
}

rt::Component* UIFactory::Create(rt::WeakRef<rt::Component> rawObject) const {
    rt::Component* raw = rawObject.Get();
    if (raw == nullptr) {
        return nullptr;
    }
    const auto it = m_Creators.find(raw->TypeName());
    if (it == m_Creators.end()) {
        return raw;
    }
    return it->second(*raw);
}

rt::Component* ExtentedComponent::GetComponentEx(const rt::Component& go, std::string_view type) {
    return UIFactory::Instance().Create(go.gameObject().GetComponent(type));
}

rt::Component* ExtentedGameObject::GetComponentEx(const rt::GameObject& go, std::string_view type) {
    return UIFactory::Instance().Create(go.GetComponent(type));
}

}  // namespace Engine::Framework
