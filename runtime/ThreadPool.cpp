/*
 * Runs queued tasks on worker threads that share one queue, one stop flag and one mutex. Submit
 * queues a task and wakes a worker, which takes it under the lock and runs it outside. Shutdown
 * sets the flag, which is never cleared, and joins the workers.
 */
#include "runtime/ThreadPool.h"

#include <algorithm>
#include <exception>

#include "runtime/World.h"

namespace rt {
namespace {

unsigned DefaultThreadCount() {
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; that becomes 2, and 16 becomes
    // 8.
    return std::clamp(hardware, 2u, 8u);
}

}  // namespace

ThreadPool::ThreadPool(unsigned threadCount)
    : m_threadCount(threadCount > 0 ? threadCount : DefaultThreadCount()) {}

ThreadPool::~ThreadPool() {
    Shutdown();
}

bool ThreadPool::Submit(std::function<void()> task) {
    if (!task) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return false;
        }
        m_tasks.push_back(std::move(task));
        // Testing and starting under the lock keeps two first Submits from both starting threads.
        if (m_threads.empty()) {
            m_threads.reserve(m_threadCount);
            for (unsigned i = 0; i < m_threadCount; ++i) {
                m_threads.emplace_back([this] { WorkerLoop(); });
            }
        }
    }
    m_wake.notify_one();
    return true;
}

void ThreadPool::Shutdown() {
    std::vector<std::thread> threads;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // The join must run without the lock, since each worker needs it to see m_stopping and
        // leave. A later Shutdown finds no threads here.
        threads.swap(m_threads);
        dropped.swap(m_tasks);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // `dropped` goes out of scope here, off the lock: a task's captures may do anything on
    // destruction.
}

bool ThreadPool::IsShutDown() const {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void ThreadPool::WorkerLoop() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            // The predicate also catches a task queued before this worker began to wait, and
            // spurious wake-ups.
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        World::Guarded("ThreadPool task", task);
    }
}

}  // namespace rt
