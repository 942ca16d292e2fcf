/*
 * Moves each work item through three containers: the queue the worker reads, the results list it
 * fills, and the private list that Update drains on the main thread. The worker takes an item out
 * of the queue before running it, and Update does the same with the results, so each lock is held
 * just for the hand-over. Failures on the worker travel back as text and are logged by the next
 * Update.
 */
#include "framework/core/ThreadManager.h"

#include <chrono>
#include <exception>
#include <utility>

#include "framework/util/LogUtils.h"
#include "base/StackTrace.h"

namespace Engine::Framework {
namespace {

std::string ErrorText(const std::exception_ptr& error) {
    std::string text;
    // An exception_ptr cannot be inspected directly; rethrowing it is how its type and message are
    // reached.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unknown exception";
    }
    // C++ exceptions carry no trace: the worker's stack at the catch stands in.
    return text + "\n" + rt::CurrentStackTrace(2);
}

}  // namespace

void ThreadManager::AsyncCallBack(DelegateFunction _Func, DelegateFunction _MainThreadFunc,
                                  ObjectArray _Objs) {
    {
        std::lock_guard lock(m_asyncLock);
        m_lAsyncFunctionList.push_back(
            FunctionData{std::move(_Func), std::move(_MainThreadFunc), std::move(_Objs), {}});
    }
    m_wake.notify_one();
    if (!m_Thread.joinable()) {
        // Set before the thread starts, or WorkerLoop could read false at its first test and end
        // at once.
        m_bRunning.store(true, std::memory_order_release);
        m_Thread = std::thread([this] { WorkerLoop(); });
    }
}

void ThreadManager::WorkerLoop() {
    while (m_bRunning.load(std::memory_order_acquire)) {
        FunctionData item;
        {
            std::unique_lock lock(m_asyncLock);
            if (m_lAsyncFunctionList.empty()) {
                // Real time, on purpose: a manual test clock must not stall the worker.
                m_wake.wait_for(lock, std::chrono::milliseconds(WORKER_IDLE_WAIT_MS), [this] {
                    return !m_lAsyncFunctionList.empty() ||
                           !m_bRunning.load(std::memory_order_acquire);
                });
                // Back to the loop head, so a stop is seen before another item is taken.
                continue;
            }
            item = std::move(m_lAsyncFunctionList.front());
            m_lAsyncFunctionList.pop_front();
        }
        try {
            if (item.asyncFunction) {
                item.backValue = item.asyncFunction(item.objs);
            }
        } catch (...) {
            std::string text = ErrorText(std::current_exception());
            std::lock_guard lock(m_errorLock);
            m_cErrors = std::move(text);
            continue;  // dropped: its main-thread function never runs
        }
        std::lock_guard lock(m_mainLock);
        m_lMainThreadFunctionList.push_back(std::move(item));
    }
}

void ThreadManager::Update() {
    {
        std::unique_lock lock(m_mainLock, std::try_to_lock);
        if (lock.owns_lock()) {
            for (FunctionData& item : m_lMainThreadFunctionList) {
                m_ltWillCall.push_back(std::move(item));
            }
            m_lMainThreadFunctionList.clear();
        }
    }
    for (FunctionData& item : m_ltWillCall) {
        if (!item.syncFunction) {
            continue;
        }
        try {
            // The callee reads args[0] as a const ObjectArray, since boxed values are read-only,
            // and args[1] as the worker's result.
            const ObjectArray args{ObjectRef::Box(std::move(item.objs)), std::move(item.backValue)};
            (void)item.syncFunction(args);
        } catch (...) {
            LogUtils::LogError(ErrorText(std::current_exception()));
        }
    }
    m_ltWillCall.clear();

    std::string errors;
    {
        std::lock_guard lock(m_errorLock);
        // The swap empties the slot and keeps the lock short; logging happens after it is
        // released.
        errors.swap(m_cErrors);
    }
    if (!errors.empty()) {
        LogUtils::LogError(errors);
    }
}

void ThreadManager::StopWorker() {
    if (!m_Thread.joinable()) {
        return;
    }
    {
        // Under the lock, so a worker about to wait cannot miss the stop.
        std::lock_guard lock(m_asyncLock);
        m_bRunning.store(false, std::memory_order_release);
    }
    m_wake.notify_all();
    m_Thread.join();
}

void ThreadManager::OnDestroy() {
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the process, so the join comes first.
    StopWorker();
    SingletonMono<ThreadManager>::OnDestroy();
}

}  // namespace Engine::Framework
