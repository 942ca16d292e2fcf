// Singleton<T>: one lazily created instance of a plain (non-scene) manager,
// reached through T::Instance(). The first Instance() constructs T and then
// calls its OnInit hook, once; the instance is never replaced or destroyed.
// Creation is a one-time static initialisation, safe when several threads
// ask first at the same time; later reads take no lock.
//
// REQUIRES: T has a public parameterless constructor.
#pragma once

#include "base/NoDestructor.h"

namespace Engine::Framework {

template <typename T>
class Singleton {
public:
    static T& Instance() {
        static T* const instance = Create();
        return *instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
    // Set-up hook, run right after the constructor of T.
    virtual void OnInit() {}

private:
    static T* Create() {
        static rt::NoDestructor<T> storage;
        T* instance = storage.get();
        static_cast<Singleton*>(instance)->OnInit();
        return instance;
    }
};

}  // namespace Engine::Framework
