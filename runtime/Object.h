// Object: base of everything the engine can destroy (scene objects and their
// components), and WeakRef, a non-owning handle that reads empty once the
// object is gone. Handles are how code outside the scene tells "destroyed".
//
// Thread rule: main thread only, like every scene object.
#pragma once

#include <memory>

namespace rt {

class Object {
public:
    Object() = default;
    // A copy is a new object: it gets a lifetime of its own and no pending destroy.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // True once Destroy was called on this object (or its scene object),
    // even while the actual destruction waits for the end of the frame.
    bool IsDestroyRequested() const { return m_destroyRequested; }

protected:
    void MarkDestroyRequested() { m_destroyRequested = true; }

private:
    template <typename T>
    friend class WeakRef;
    // Expires when the object is deleted.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    bool m_destroyRequested = false;
};

template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object)  // NOLINT: implicit, like taking a reference
        : m_object(object), m_lifetime(object ? object->m_lifetime : nullptr) {}

    // The object, or nullptr once it was destroyed (or destroy was requested).
    T* Get() const {
        if (m_lifetime.expired() || m_object == nullptr || m_object->IsDestroyRequested()) {
            return nullptr;
        }
        return m_object;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    // Identity, even after destruction.
    bool Is(const T* other) const { return m_object == other; }

private:
    T* m_object = nullptr;
    std::weak_ptr<int> m_lifetime;
};

}  // namespace rt
