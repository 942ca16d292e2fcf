// ObjectRef: the framework's "object" argument (callback targets, message
// parameters, routine and worker values). It refers to a value of any type
// and supports both comparisons the framework needs (docs/objects.md):
//
// - identity, ReferenceEquals: the same object. A borrowed pointer is the
//   object at that address (normalised to the most derived object, so a
//   component named through a base or a derived pointer is one object); a
//   boxed or shared value is the object held.
// - value-aware equality, Equals: the same object, or both present, of the
//   same type, and that type's operator== says equal (types without one
//   compare by identity). A missing object never equals a present one.
//   Borrowed pointers compare by identity only: the referent is not owned,
//   so it is never read for a comparison.
//
// Three ways to make one:
//   ObjectRef(this)                      borrows: no ownership, no allocation
//   ObjectRef::Box(42), Box("text")      owns a copy (text becomes std::string)
//   ObjectRef(std::make_shared<T>(...))  shares ownership
// A borrowed engine object (anything derived from rt::Object) is tracked:
// As<T>() yields nullptr once it is destroyed, while its identity stays.
//
// Thread rule: copies may travel between threads (the ownership count is
// atomic); a borrowed engine object is read on the main thread only.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "runtime/Object.h"

namespace Engine::Framework {

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}  // NOLINT: implicit, like passing null

    // Borrows `object` (may be null). REQUIRES: a borrowed non-engine object
    // outlives every As<T>() read of it.
    template <typename T>
    requires(!std::is_function_v<T>)
        ObjectRef(T* object)  // NOLINT: implicit, like passing an object reference
        : m_pointer(const_cast<std::remove_cv_t<T>*>(object)),
          m_identity(MostDerived(object)),
          m_ops(&OpsOf<std::remove_cv_t<T>>),
          m_bReadOnly(std::is_const_v<T>) {
        if constexpr (std::is_base_of_v<rt::Object, std::remove_cv_t<T>>) {
            m_engineObject = rt::WeakRef<const rt::Object>(object);
            m_bEngineObject = object != nullptr;
        }
        if (object == nullptr) {
            *this = ObjectRef();
        }
    }

    // Shares ownership of `object`; compares by its value (when T has ==).
    template <typename T>
    ObjectRef(std::shared_ptr<T> object)  // NOLINT: implicit
        : m_pointer(const_cast<std::remove_cv_t<T>*>(object.get())),
          m_identity(MostDerived(object.get())),
          m_ops(&OpsOf<std::remove_cv_t<T>>),
          m_owner(std::move(object)),
          m_bReadOnly(std::is_const_v<T>),
          m_bOwned(true) {
        if (m_pointer == nullptr) {
            *this = ObjectRef();
        }
    }

    // Owns a copy of `value`, like a boxed value: read-only, compared by value.
    template <typename T>
    static ObjectRef Box(T value) {
        return ObjectRef(std::shared_ptr<const std::decay_t<T>>(
            std::make_shared<const std::decay_t<T>>(std::move(value))));
    }
    static ObjectRef Box(const char* text) { return Box(std::string(text != nullptr ? text : "")); }
    static ObjectRef Box(std::string_view text) { return Box(std::string(text)); }

    // Present: refers to something (a destroyed engine object is still present).
    bool HasValue() const { return m_identity != nullptr; }
    explicit operator bool() const { return HasValue(); }

    // The object as exactly a T (no conversions): nullptr for another type,
    // for an empty reference, for a destroyed engine object, and for a
    // non-const T when the object is read-only (boxed values, const pointers).
    template <typename T>
    T* As() const {
        using Plain = std::remove_cv_t<T>;
        if (m_pointer == nullptr || m_ops != &OpsOf<Plain>) {
            return nullptr;
        }
        if (m_bReadOnly && !std::is_const_v<T>) {
            return nullptr;
        }
        if (m_bEngineObject && m_engineObject.Get() == nullptr) {
            return nullptr;
        }
        return static_cast<Plain*>(m_pointer);
    }
    // Whether the object is exactly a T.
    template <typename T>
    bool Is() const {
        return m_pointer != nullptr && m_ops == &OpsOf<std::remove_cv_t<T>>;
    }

    // The identity address; nullptr when empty. Not to be dereferenced.
    const void* Identity() const { return m_identity; }
    // The type the reference was made with, or typeid(void) when empty.
    const std::type_info& Type() const { return m_ops != nullptr ? *m_ops->type : typeid(void); }

    static bool ReferenceEquals(const ObjectRef& a, const ObjectRef& b) {
        return a.m_identity == b.m_identity;
    }
    static bool Equals(const ObjectRef& a, const ObjectRef& b);
    // == is the value-aware Equals (so arrays of ObjectRef compare element-wise).
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return Equals(a, b); }

private:
    struct Ops {
        const std::type_info* type;
        bool (*equals)(const void*, const void*);  // nullptr: identity only
    };
    template <typename T>
    static bool EqualValues(const void* a, const void* b) {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    }
    template <typename T>
    static constexpr Ops MakeOps() {
        if constexpr (std::equality_comparable<T>) {
            return Ops{&typeid(T), &EqualValues<T>};
        } else {
            return Ops{&typeid(T), nullptr};
        }
    }
    // One Ops per type; its address doubles as the exact type tag.
    template <typename T>
    static inline const Ops OpsOf = MakeOps<T>();

    template <typename T>
    static const void* MostDerived(T* object) {
        if constexpr (std::is_polymorphic_v<T>) {
            return object != nullptr ? dynamic_cast<const void*>(object) : nullptr;
        } else {
            return object;
        }
    }

    void* m_pointer = nullptr;         // as given, for As<T>()
    const void* m_identity = nullptr;  // most derived object
    const Ops* m_ops = nullptr;
    std::shared_ptr<const void> m_owner;           // boxed or shared values
    rt::WeakRef<const rt::Object> m_engineObject;  // borrowed engine objects
    bool m_bReadOnly = false;
    bool m_bOwned = false;
    bool m_bEngineObject = false;
};

inline bool ObjectRef::Equals(const ObjectRef& a, const ObjectRef& b) {
    if (a.m_identity == b.m_identity) {
        return true;
    }
    if (a.m_identity == nullptr || b.m_identity == nullptr) {
        return false;
    }
    if (!a.m_bOwned || !b.m_bOwned || a.m_ops != b.m_ops || a.m_ops->equals == nullptr) {
        return false;
    }
    return a.m_ops->equals(a.m_pointer, b.m_pointer);
}

}  // namespace Engine::Framework
