// ThreadPool: the system thread pool of the runtime, owned by rt::Engine
// (Engine::Get().threadPool()). Tasks run on one of a few worker threads,
// oldest first; the threads start with the first task.
//
// A task that throws is caught at the pool's edge and reported on the
// console; its thread goes on with the next task. Callers that want their own
// report (LoomUtils.RunAsync) catch inside the task.
//
// Shutdown (the main loop's orderly quit) stops taking tasks, drops the ones
// still waiting and joins every thread once its current task has returned.
//
// Thread rule: Submit from any thread, pool threads included. Shutdown from
// any thread except a pool thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rt {

class ThreadPool {
public:
    // threadCount 0: the machine's hardware threads, at least 2 and at most 8.
    explicit ThreadPool(unsigned threadCount = 0);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    // Queues a task. False (and the task is dropped) after Shutdown or for an empty task.
    [[nodiscard]] bool Submit(std::function<void()> task);
    void Shutdown();

    unsigned ThreadCount() const { return m_threadCount; }
    bool IsShutDown() const;

private:
    void WorkerLoop();

    const unsigned m_threadCount;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;  // guarded by m_mutex
    std::vector<std::thread> m_threads;         // guarded by m_mutex; started on the first Submit
    bool m_stopping = false;                    // guarded by m_mutex
};

}  // namespace rt
