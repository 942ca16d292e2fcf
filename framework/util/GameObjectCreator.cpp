/*
 * Wraps the runtime's create, copy and destroy calls so that registered callbacks run around them.
 * The shorter overloads fill in a null parent or a false worldPositionStays and forward to one of
 * two full ones, which run the before hooks, make the copy and then run the after hooks. The hook
 * lists are static, so all callers share them.
 */
#include "framework/util/GameObjectCreator.h"

namespace Engine::Framework {

void GameObjectCreator::CallCreate(const std::vector<CreateCallback>& hooks, rt::GameObject* go,
                                   const rt::GameObject* original, std::string_view catalogue) {
    // A hook may add hooks; walk over the ones present when the call began.
    const std::size_t count = hooks.size();
    // The size is read again at each step, so i stays a valid index even if the list has become
    // shorter than count.
    for (std::size_t i = 0; i < count && i < hooks.size(); ++i) {
        // Calling an empty std::function throws std::bad_function_call, so empty entries are
        // passed over.
        if (hooks[i]) {
            hooks[i](go, original, catalogue);
        }
    }
}

rt::GameObject& GameObjectCreator::Instantiate(const rt::GameObject& original,
                                               std::string_view catalogue) {
    return Instantiate(original, nullptr, false, catalogue);
}

rt::GameObject& GameObjectCreator::Instantiate(const rt::GameObject& original,
                                               rt::Transform* parent, std::string_view catalogue) {
    return Instantiate(original, parent, false, catalogue);
}

rt::GameObject& GameObjectCreator::Instantiate(const rt::GameObject& original,
                                               rt::Transform* parent, bool worldPositionStays,
                                               std::string_view catalogue) {
    // No copy exists yet, so these hooks get a null go and see only the original; an exception
    // from one of them means no copy is made.
    CallCreate(OnBeforeCreate, nullptr, &original, catalogue);
    rt::GameObject& copy = rt::Instantiate(original, parent, worldPositionStays);
    CallCreate(OnAfterCreate, &copy, &original, catalogue);
    return copy;
}

rt::GameObject& GameObjectCreator::Instantiate(const rt::GameObject& original,
                                               const rt::Vector3& position,
                                               const rt::Quaternion& rotation,
                                               std::string_view catalogue) {
    return Instantiate(original, position, rotation, nullptr, catalogue);
}

rt::GameObject& GameObjectCreator::Instantiate(const rt::GameObject& original,
                                               const rt::Vector3& position,
                                               const rt::Quaternion& rotation,
                                               rt::Transform* parent, std::string_view catalogue) {
    CallCreate(OnBeforeCreate, nullptr, &original, catalogue);
    rt::GameObject& copy = rt::Instantiate(original, position, rotation, parent);
    CallCreate(OnAfterCreate, &copy, &original, catalogue);
    return copy;
}

rt::GameObject& GameObjectCreator::New(std::string_view name, std::string_view catalogue) {
    // Both pointers are null here, which is how a before hook can tell a new object from a copy.
    CallCreate(OnBeforeCreate, nullptr, nullptr, catalogue);
    rt::GameObject& go = rt::GameObject::Create(std::string(name));
    CallCreate(OnAfterCreate, &go, nullptr, catalogue);
    return go;
}

void GameObjectCreator::Destroy(rt::GameObject* go) {
    if (go == nullptr) {
        return;
    }
    const std::size_t count = OnBeforeDestroy.size();
    for (std::size_t i = 0; i < count && i < OnBeforeDestroy.size(); ++i) {
        if (OnBeforeDestroy[i]) {
            OnBeforeDestroy[i](go);
        }
    }
    // Comes last so that the hooks get the object before the runtime is told to destroy it.
    rt::Destroy(go);
}

}  // namespace Engine::Framework
