// AssetSystem: the engine's asset-archive service, owned by rt::Engine
// (Engine::Get().assets()). It runs the I/O thread that does the work of
// asynchronous operations, completes them on the main thread in the frame's
// asset pass (Pump, called by the main loop just before the routine pass),
// knows the open archives by name and frees assets nothing references.
//
// Test mode: SetCompletionFrames(n) with n > 0 makes every operation
// complete at exactly the n-th Pump after its start (Pump then waits for the
// I/O work if it is still running); 0 restores the normal mode, in which an
// operation completes at the first Pump after its work has ended.
//
// Shutdown (the main loop's orderly quit) joins the I/O thread; operations
// not yet done never complete.
//
// Thread rule: main thread only, except what the I/O thread does inside.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/AsyncOperation.h"

namespace rt {

class AssetSystem {
public:
    AssetSystem() = default;
    AssetSystem(const AssetSystem&) = delete;
    AssetSystem& operator=(const AssetSystem&) = delete;
    ~AssetSystem();

    // Starts `operation`: its work goes to the I/O thread (operations without
    // work only wait for the next Pump). Null is ignored.
    void Start(const AsyncOperationPtr& operation);
    // The frame's asset pass (main loop only).
    void Pump();
    std::size_t PendingCount() const { return m_pending.size(); }

    void SetCompletionFrames(int frames) { m_completionFrames = frames < 0 ? 0 : frames; }
    int CompletionFrames() const { return m_completionFrames; }

    // The open archive of that name, or none.
    AssetArchivePtr FindOpenArchive(std::string_view name) const;
    std::vector<AssetArchivePtr> OpenArchives() const;

    // Frees every cached asset (archives and built-in resources) that nothing
    // outside the cache holds; they read as unloaded. Returns how many.
    std::size_t UnloadUnusedAssets();
    // The same, at the next asset pass.
    AsyncOperationPtr UnloadUnusedAssetsAsync();

    void Shutdown();

    // Internal, for AssetArchive: registration of open archives.
    bool RegisterArchive(const AssetArchivePtr& archive);
    void UnregisterArchive(const AssetArchive& archive);

private:
    struct Pending {
        AsyncOperationPtr operation;
        int passes = 0;          // Pump calls seen since the start
        bool finishing = false;  // Finish asked for one more pass
    };
    void EnsureThread();
    void IoLoop();
    // Main thread: true once the operation's I/O work has ended.
    bool WorkDone(const AsyncOperation& operation, bool wait);

    std::vector<Pending> m_pending;
    std::vector<Pending> m_scratch;  // reused by Pump
    std::vector<Pending> m_kept;     // reused by Pump
    int m_completionFrames = 0;
    std::vector<std::pair<std::string, std::weak_ptr<AssetArchive>>> m_archives;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;         // work queued or stopping
    std::condition_variable m_workEnded;    // some operation's work ended
    std::deque<AsyncOperationPtr> m_queue;  // guarded by m_mutex
    std::thread m_thread;                   // started with the first work
    bool m_stopping = false;                // guarded by m_mutex
};

}  // namespace rt
