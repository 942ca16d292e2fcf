// AsyncOperation: an engine asynchronous operation (opening an archive,
// reading an asset, loading or unloading a scene, freeing unreferenced
// assets). Its work runs on the asset system's I/O thread; its completion
// is seen on the main thread only: isDone() turns true, and the completion
// listeners run, inside the frame's asset pass (AssetSystem::Pump, just
// before the routine pass), so a routine that waits with rt::WaitFor(op)
// resumes in the frame in which the operation completed.
//
// In the test mode (AssetSystem::SetCompletionFrames(n), n > 0) every
// operation completes at the n-th asset pass after it was started, never
// earlier or later, whatever the I/O thread's speed.
//
// Ownership: shared; the asset system holds an operation until it is done,
// callers hold it as long as they poll it. Thread rule: main thread only,
// except progress(), which any thread may read.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace rt {

class AssetSystem;

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    bool isDone() const { return m_done; }
    // 0 to 1; exactly 1 once done.
    float progress() const { return m_progress.load(std::memory_order_relaxed); }

    // Runs `listener` on the main thread when the operation completes (at
    // once when it already has). Listeners run in the order added.
    void OnCompleted(std::function<void()> listener);

protected:
    // I/O thread: the blocking part. May call SetProgress.
    virtual void RunWork() {}
    // Main thread, after RunWork returned: publish the result. Returning
    // false asks for one more asset pass before the operation is done
    // (scene activation waits for the end of the frame).
    virtual bool Finish() { return true; }
    virtual bool HasWork() const { return true; }

    void SetProgress(float value) { m_progress.store(value, std::memory_order_relaxed); }

private:
    friend class AssetSystem;
    void Complete();

    bool m_done = false;
    std::atomic<bool> m_workEnded{false};  // set by the I/O thread after RunWork
    std::atomic<float> m_progress{0.0f};
    std::vector<std::function<void()>> m_listeners;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace rt
