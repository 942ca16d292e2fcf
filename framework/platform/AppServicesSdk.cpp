/*
 * Turns a dependency check into a deferred callback: each accepted request parks its completion on
 * a new persistent scene object, whose update passes on the status and removes the object.
 * HostStatus is read at delivery, so a value set after the request but before that update is the
 * one reported.
 */
#include "framework/platform/AppServicesSdk.h"

#include <utility>
#include <vector>

#include "framework/util/GameObjectCreator.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"

namespace Engine::Framework {
namespace {

// Delivers the pending completions at its next update, then goes away.
class AppServicesCompletion : public rt::Component {
public:
    RT_TYPE_NAME("Engine.Framework.AppServicesCompletion")
    std::vector<AppServicesSdk::Completion> pending;

protected:
    void Update() override {
        std::vector<AppServicesSdk::Completion> due;
        // Moved into a local so that the loop does not rely on this component's storage once its
        // object has been handed to Destroy.
        due.swap(pending);
        GameObjectCreator::Destroy(&gameObject());
        for (auto& completion : due) {
            completion(AppServicesSdk::HostStatus);
        }
    }
};

}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        default:
            return "UnavailableOther";
    }
}

void AppServicesSdk::CheckAndFixDependenciesAsync(Completion completion) {
    // Calling an empty std::function would throw at delivery, so no object is created for one.
    if (!completion) {
        return;
    }
    rt::GameObject& go = GameObjectCreator::New("AppServicesSdk", "no_catalogue");
    go.SetDontDestroyOnLoad();
    go.AddComponent<AppServicesCompletion>().pending.push_back(std::move(completion));
}

}  // namespace Engine::Framework
