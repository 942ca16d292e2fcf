// UIFactory: turns a raw engine component into the game's interface wrapper
// (a UIItem) when a creator is registered for the component's exact
// registered type name (RT_TYPE_NAME); otherwise hands the component back.
//
// Ownership: everything Create returns belongs to a scene object. A creator
// must return a wrapper owned by a scene object; AttachItem makes one (added
// to the raw component's object, reused on later calls). Callers keep a
// result beyond the current call only as an rt::WeakRef.
//
// Errors: a second RegisteCreator for the same type throws
// std::invalid_argument("An item with the same key has already been added. Key: <name>").
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/util/UIItem.h"
#include "runtime/GameObject.h"

namespace Engine::Framework {

class UIFactory {
public:
    using Creator = std::function<UIItem*(rt::Component& rawObject)>;

    // The one shared factory, made on first use.
    static UIFactory& Instance();

    // REQUIRES: T declares RT_TYPE_NAME.
    template <typename T>
    void RegisteCreator(std::function<UIItem*(T&)> creator) {
        const std::string_view name = T::StaticTypeName();
        if (m_Creators.find(name) != m_Creators.end()) {
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        std::string(name));
        }
        m_Creators.emplace(std::string(name),
                           [creator = std::move(creator)](rt::Component& raw) -> UIItem* {
                               // A class that inherits the name without being a T gets no wrapper.
                               T* typed = dynamic_cast<T*>(&raw);
                               return typed != nullptr ? creator(*typed) : nullptr;
                           });
    }

    // None for a none or destroyed rawObject; the creator's result when one is
    // registered for rawObject's exact type; otherwise rawObject itself.
    rt::Component* Create(rt::WeakRef<rt::Component> rawObject) const;

    // The TItem wrapping `rawObject` on its scene object, added on first use.
    template <typename TItem>
    static TItem& AttachItem(rt::Component& rawObject) {
        std::vector<TItem*> existing;
        rawObject.gameObject().GetComponents(existing);
        for (TItem* item : existing) {
            if (item->RawObject() == &rawObject) {
                return *item;
            }
        }
        TItem& item = rawObject.gameObject().AddComponent<TItem>();
        item.SetRawObject(&rawObject);
        return item;
    }

private:
    std::map<std::string, Creator, std::less<>> m_Creators;
};

// Component-lookup extensions that pass the found component through the factory.
class ExtentedComponent {
public:
    // The component named `type` on go's scene object, through UIFactory::Create.
    static rt::Component* GetComponentEx(const rt::Component& go, std::string_view type);
};

class ExtentedGameObject {
public:
    // The component named `type` on go, through UIFactory::Create.
    static rt::Component* GetComponentEx(const rt::GameObject& go, std::string_view type);
};

}  // namespace Engine::Framework
