// LoomUtils: runs actions on the system thread pool, and queues actions from
// any thread for the main thread, which runs them in batches when ticked.
//
// RunAsync hands an action to the runtime's thread pool; an exception it
// throws is caught on the pool thread and reported with LogUtils::LogException.
// After the orderly quit (the pool is joined) RunAsync drops its action.
// QueueOnMainThread appends under m_locker. Tick (the framework facade calls
// it once per frame) takes the batch queued so far under the lock and runs it
// outside the lock, oldest first; an action that throws is reported and the
// next one runs. Actions queued while a batch runs wait for the next Tick;
// a Tick called from inside an action does nothing.
//
// Thread rule: RunAsync and QueueOnMainThread from any thread; Tick from the
// main thread only. No lock is held while an action runs.
#pragma once

#include <functional>

namespace Engine::Framework {

class LoomUtils {
public:
    using Action = std::function<void()>;

    // Empty actions are ignored by all three.
    static void RunAsync(Action action);
    static void QueueOnMainThread(Action action);
    static void Tick();
};

}  // namespace Engine::Framework
