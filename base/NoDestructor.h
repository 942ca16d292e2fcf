// NoDestructor<T>: holds a T that is constructed on demand and never
// destroyed, for process-wide instances whose destruction at exit could run
// after the objects they use are already gone.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace rt {

template <typename T>
class NoDestructor {
public:
    template <typename... Args>
    explicit NoDestructor(Args&&... args) {
        ::new (static_cast<void*>(&m_storage)) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;
    ~NoDestructor() = default;

    T* get() { return std::launder(reinterpret_cast<T*>(&m_storage)); }
    T& operator*() { return *get(); }
    T* operator->() { return get(); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace rt
