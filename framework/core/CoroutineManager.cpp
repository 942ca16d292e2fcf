#include "framework/core/CoroutineManager.h"

#include "framework/util/GameObjectCreator.h"
#include "runtime/Engine.h"

namespace Engine::Framework {
namespace {

rt::Routine SingleWrapper(rt::Routine routine, OnCoroutineFinish cb) {
    co_await std::move(routine);  // its waits and nested routines act as if it ran directly
    if (cb) {
        cb();
    }
}

rt::Routine QueueWrapper(std::shared_ptr<RoutineQueue> queue, OnCoroutineFinish cb) {
    if (queue) {
        while (!queue->empty()) {
            rt::Routine next = std::move(queue->front());
            queue->pop();
            co_await std::move(next);  // one that ends without waiting is followed in this step
        }
    }
    if (cb) {
        cb();
    }
}

}  // namespace

CoroutineManager& CoroutineManager::Instance() {
    if (_instance == nullptr || _instance->IsDestroyRequested() ||
        _instance->gameObject().IsDestroyRequested()) {
        rt::GameObject& go = GameObjectCreator::New("CoroutineManager", "no_catalogue");
        _instance = &go.AddComponent<CoroutineManager>();
    }
    // Persistent while the application runs (an object made before that is marked on the next use).
    if (rt::Engine::Get().application().isPlaying()) {
        _instance->gameObject().SetDontDestroyOnLoad();
    }
    return *_instance;
}

void CoroutineManager::OnDestroy() {
    rt::Engine::Get().routines().StopAll(this);
    if (_instance == this) {
        _instance = nullptr;
    }
}

rt::RoutineHandle CoroutineManager::StartCoroutineSingle(rt::Routine _coroutine,
                                                         OnCoroutineFinish cb) {
    return rt::Engine::Get().routines().Start(SingleWrapper(std::move(_coroutine), std::move(cb)),
                                              this);
}

void CoroutineManager::StartCoroutineQueue(std::shared_ptr<RoutineQueue> queue,
                                           OnCoroutineFinish cb) {
    rt::Engine::Get().routines().Start(QueueWrapper(std::move(queue), std::move(cb)), this);
}

void CoroutineManager::StopCoroutine(rt::RoutineHandle handle) {
    rt::Engine::Get().routines().Stop(handle);
}

}  // namespace Engine::Framework
