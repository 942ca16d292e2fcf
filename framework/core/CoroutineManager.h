// CoroutineManager: runs step-wise routines (rt::Routine, see
// runtime/Routine.h) on its own persistent scene object "CoroutineManager"
// and calls a completion callback when a routine, or a whole queue of
// routines, has ended.
//
// The routines run on the engine's RoutineRunner, bound to this component:
// the first step inside the start call, later steps from the frame loop.
// Destroying the manager's object stops its routines (no callback is called).
// A routine that throws ends its wrapper there: the runner reports the error
// and `cb` is not called.
//
// Thread rule: main thread only. Instance() returns a component owned by its
// scene object; do not keep the reference across a destroy.
#pragma once

#include <functional>
#include <memory>
#include <queue>

#include "runtime/Component.h"
#include "runtime/RoutineRunner.h"

namespace Engine::Framework {

using OnCoroutineFinish = std::function<void()>;
// A queue the caller may keep adding to while the wrapper runs it.
using RoutineQueue = std::queue<rt::Routine>;

class CoroutineManager : public rt::Component {
public:
    RT_TYPE_NAME("Engine.Framework.CoroutineManager")

    // Creates the object and component when there is none (or it was destroyed).
    static CoroutineManager& Instance();

    // Runs `_coroutine` (an empty one counts as ended at once), then `cb`.
    rt::RoutineHandle StartCoroutineSingle(rt::Routine _coroutine, OnCoroutineFinish cb = {});
    // Runs the queue's routines oldest first, read live, then `cb`. A null
    // queue calls `cb` at once.
    void StartCoroutineQueue(std::shared_ptr<RoutineQueue> queue, OnCoroutineFinish cb = {});
    void StopCoroutine(rt::RoutineHandle handle);

protected:
    void OnDestroy() override;

private:
    static inline CoroutineManager* _instance = nullptr;  // owned by its scene object
};

}  // namespace Engine::Framework
