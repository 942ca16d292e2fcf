// ThreadManager: one dedicated worker thread that runs queued work items one
// after another, oldest first; an item may carry a second function that is
// then called on the main thread with the item's result.
//
// AsyncCallBack (main thread) queues an item and starts the worker on first
// use. The worker takes one item at a time; with nothing queued it waits
// WORKER_IDLE_WAIT_MS of real time (never the manual clock) or until an item
// or the stop arrives. A finished item moves to the results list; one whose
// worker function threw is dropped (its main-thread function never runs) and
// its error text fills the single error slot m_cErrors, replacing an earlier
// text not yet reported.
//
// The per-frame update (main thread) only try-locks the results list: when
// the worker holds it, the results come a frame later. It then calls each
// main-thread function with {the item's argument array (boxed), the result},
// logging what they throw (LogUtils::LogError) and going on, and finally logs
// and clears the error slot.
//
// Destroying the manager's object (Release, or the orderly quit) stops the
// worker and joins it after its current item or wait; waiting items and
// undelivered results are dropped.
//
// Locks: m_asyncLock guards m_lAsyncFunctionList, m_mainLock guards
// m_lMainThreadFunctionList, m_errorLock guards m_cErrors. No code holds two
// of them at once, and no caller code runs under any of them.
// Values: ObjectRef arrays; a borrowed scene object is not to be read on the worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/ObjectRef.h"
#include "framework/core/SingletonMono.h"

namespace Engine::Framework {

class ThreadManager : public SingletonMono<ThreadManager> {
public:
    RT_TYPE_NAME("Engine.Framework.ThreadManager")

    static constexpr int WORKER_IDLE_WAIT_MS = 66;  // real-time poll interval of an idle worker

    using ObjectArray = std::vector<ObjectRef>;
    // Takes the argument array, returns a result (or none).
    using DelegateFunction = std::function<ObjectRef(const ObjectArray& _Objs)>;

    struct FunctionData {
        DelegateFunction asyncFunction;  // runs on the worker
        DelegateFunction syncFunction;   // runs on the main thread afterwards
        ObjectArray objs;
        ObjectRef backValue;
    };

    // Main thread only.
    void AsyncCallBack(DelegateFunction _Func, DelegateFunction _MainThreadFunc, ObjectArray _Objs);

    // Whether the worker thread is running (main thread).
    bool IsWorkerRunning() const { return m_Thread.joinable(); }
    // The worker's thread id, or a default id before it started (main thread).
    std::thread::id WorkerId() const { return m_Thread.get_id(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void WorkerLoop();
    void StopWorker();

    std::mutex m_asyncLock;
    std::condition_variable m_wake;                 // with m_asyncLock: work or the stop arrived
    std::deque<FunctionData> m_lAsyncFunctionList;  // guarded by m_asyncLock
    std::mutex m_mainLock;
    std::deque<FunctionData> m_lMainThreadFunctionList;  // guarded by m_mainLock
    std::vector<FunctionData> m_ltWillCall;              // main thread only
    std::mutex m_errorLock;
    std::string m_cErrors;  // guarded by m_errorLock; empty: nothing to report
    std::thread m_Thread;   // set and joined on the main thread
    std::atomic<bool> m_bRunning{
        false};  // cleared on the main thread, read by the worker at each pass
};

}  // namespace Engine::Framework
