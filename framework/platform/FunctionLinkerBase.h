// FunctionLinkerBase<T>: the scene-object component a native bridge is
// built on. Every bridge operation raises std::logic_error ("not
// implemented") until the bridge class T overrides it; Instance() is the
// bridge object once one was created, empty otherwise and after its scene
// object was destroyed.
//
// Thread rule: main thread only.
#pragma once

#include <stdexcept>
#include <string>

#include "framework/platform/IFunctionLinker.h"
#include "runtime/Component.h"
#include "runtime/Object.h"

namespace Engine::Framework {

template <typename T>
class FunctionLinkerBase : public rt::Component, public IFunctionLinker {
public:
    static T* Instance() { return s_instance.Get(); }
    static void SetInstance(T* instance) { s_instance = instance; }

    virtual void Init() {}

    void Vibrate() override { NotImplemented("Vibrate"); }
    int GetNetworkStatus() override { NotImplemented("GetNetworkStatus"); }
    void GoToMarketReview() override { NotImplemented("GoToMarketReview"); }
    std::int64_t GetAvailableMemory() override { NotImplemented("GetAvailableMemory"); }
    std::string GetAndroidId() override { NotImplemented("GetAndroidId"); }
    int GetAndroidVersionCode() override { NotImplemented("GetAndroidVersionCode"); }
    std::string GetAndroidAdvertiserId() override { NotImplemented("GetAndroidAdvertiserId"); }
    std::string GetIDFA() override { NotImplemented("GetIDFA"); }
    std::string GetIDFV() override { NotImplemented("GetIDFV"); }
    int GetBuildVersion() override { NotImplemented("GetBuildVersion"); }
    int GetPtWidth() override { NotImplemented("GetPtWidth"); }
    int GetPtHeight() override { NotImplemented("GetPtHeight"); }

private:
    [[noreturn]] static void NotImplemented(const char* operation) {
        throw std::logic_error(std::string(operation) + " is not implemented by this bridge");
    }

    static inline rt::WeakRef<T> s_instance;
};

}  // namespace Engine::Framework
