// GameObjectCreator: the one place through which the framework creates,
// copies and destroys scene objects. Every creation and destruction passes
// the global hooks, so the game code can watch or tag all objects the
// framework makes. The catalogue names the creating subsystem.
//
// Thread rule: main thread only. Objects returned belong to the world; keep
// an rt::WeakRef to hold one beyond the current call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/GameObject.h"

namespace Engine::Framework {

class GameObjectCreator {
public:
    using CreateCallback = std::function<void(rt::GameObject* go, const rt::GameObject* original,
                                              std::string_view catalogue)>;
    using DestroyCallback = std::function<void(rt::GameObject* go)>;

    static inline std::vector<CreateCallback> OnBeforeCreate;
    static inline std::vector<CreateCallback> OnAfterCreate;
    static inline std::vector<DestroyCallback> OnBeforeDestroy;

    static rt::GameObject& Instantiate(const rt::GameObject& original, std::string_view catalogue);
    static rt::GameObject& Instantiate(const rt::GameObject& original, rt::Transform* parent,
                                       std::string_view catalogue);
    static rt::GameObject& Instantiate(const rt::GameObject& original, rt::Transform* parent,
                                       bool worldPositionStays, std::string_view catalogue);
    static rt::GameObject& Instantiate(const rt::GameObject& original, const rt::Vector3& position,
                                       const rt::Quaternion& rotation, std::string_view catalogue);
    static rt::GameObject& Instantiate(const rt::GameObject& original, const rt::Vector3& position,
                                       const rt::Quaternion& rotation, rt::Transform* parent,
                                       std::string_view catalogue);

    // Typed forms: copy the component's scene object and return the matching
    // component of the copy (nullptr when the component could not be copied).
    template <typename T>
    static T* Instantiate(const T& original, std::string_view catalogue) {
        return Matching(original, Instantiate(original.gameObject(), catalogue));
    }
    template <typename T>
    static T* Instantiate(const T& original, rt::Transform* parent, std::string_view catalogue) {
        return Matching(original, Instantiate(original.gameObject(), parent, catalogue));
    }

    static rt::GameObject& New(std::string_view name, std::string_view catalogue);
    // Nothing for nullptr. Deferred to the end of the frame while the application runs.
    static void Destroy(rt::GameObject* go);

private:
    static void CallCreate(const std::vector<CreateCallback>& hooks, rt::GameObject* go,
                           const rt::GameObject* original, std::string_view catalogue);

    // The component of `copy` at the same position as `original` in its object.
    template <typename T>
    static T* Matching(const T& original, rt::GameObject& copy) {
        const auto& from = original.gameObject().components();
        std::size_t index = 0;
        for (const auto& c : from) {
            if (c.get() == &original) {
                break;
            }
            if (c->Clone() != nullptr) {
                ++index;
            }
        }
        const auto& to = copy.components();
        return index < to.size() ? dynamic_cast<T*>(to[index].get()) : nullptr;
    }
};

}  // namespace Engine::Framework
