/*
 * Carries each operation from Start through the I/O thread to its completion in Pump. Start
 * records the operation in m_pending and, if it has work, also queues it for IoLoop, which runs
 * the work and raises the operation's m_workEnded flag. Pump reads that flag on the main thread,
 * then calls Finish and Complete. The mutex guards the queue and the stop flag, while the pending
 * lists belong to the main thread. Open archives are tracked by weak pointers, so being listed
 * here does not keep one alive.
 */
#include "runtime/assets/AssetSystem.h"

#include <algorithm>

#include "runtime/Engine.h"
#include "runtime/assets/BuiltinResources.h"

namespace rt {
namespace {

// Frees unreferenced assets at its pass; no I/O work.
class UnloadUnusedOperation : public AsyncOperation {
protected:
    bool HasWork() const override { return false; }
    bool Finish() override {
        Engine::Get().assets().UnloadUnusedAssets();
        return true;
    }
};

}  // namespace

AssetSystem::~AssetSystem() {
    Shutdown();
}

void AssetSystem::Start(const AsyncOperationPtr& operation) {
    if (operation == nullptr) {
        return;
    }
    // Recorded before the work check, because operations without work are also completed by Pump
    // and not here.
    m_pending.push_back(Pending{operation});
    if (!operation->HasWork()) {
        operation->m_workEnded.store(true, std::memory_order_release);
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        return;  // never completes, as after the quit
    }
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { IoLoop(); });
    }
    m_queue.push_back(operation);
    m_wake.notify_one();
}

void AssetSystem::IoLoop() {
    for (;;) {
        AsyncOperationPtr operation;
        {
            std::unique_lock lock(m_mutex);
            // The predicate covers spurious wake-ups and a notification sent before the wait
            // began. Stopping is tested first afterwards, so work still queued at shutdown is not
            // begun.
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            operation = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The lock is released by now, so Start can queue more work during a long read. An
        // exception leaving a thread function would end the process, so it is logged instead, and
        // the operation still counts as ended and goes on to Finish.
        try {
            operation->RunWork();
        } catch (const std::exception& e) {
            Engine::Get().console().LogError(std::string("Asset I/O failed: ") + e.what());
        } catch (...) {
            Engine::Get().console().LogError("Asset I/O failed");
        }
        {
            // The flag is atomic, yet it is set under the mutex so that the change cannot fall
            // between WorkDone's predicate check and its sleep, which would lose the notification.
            std::lock_guard lock(m_mutex);
            operation->m_workEnded.store(true, std::memory_order_release);
        }
        m_workEnded.notify_all();
    }
}

bool AssetSystem::WorkDone(const AsyncOperation& operation, bool wait) {
    if (operation.m_workEnded.load(std::memory_order_acquire) || !wait) {
        return operation.m_workEnded.load(std::memory_order_acquire);
    }
    std::unique_lock lock(m_mutex);
    // Stopping also ends the wait, since abandoned work would never raise the flag; the result is
    // then false.
    m_workEnded.wait(
        lock, [&] { return m_stopping || operation.m_workEnded.load(std::memory_order_acquire); });
    return operation.m_workEnded.load(std::memory_order_acquire);
}

void AssetSystem::Pump() {
    if (m_pending.empty()) {
        return;
    }
    m_scratch.swap(m_pending);  // operations started meanwhile land in m_pending
    m_kept.clear();
    for (Pending& p : m_scratch) {
        ++p.passes;
        if (!p.finishing) {
            const bool testMode = m_completionFrames > 0;
            // With m_completionFrames at 3, passes 1 and 2 keep the operation even if its work has
            // ended, and pass 3 goes on, waiting for the work if necessary.
            if (testMode && p.passes < m_completionFrames) {
                m_kept.push_back(std::move(p));
                continue;
            }
            if (!WorkDone(*p.operation, testMode)) {
                m_kept.push_back(std::move(p));
                continue;
            }
            // Starts as true so that only a Finish returning false asks for another pass. On that
            // next pass the finishing flag skips this block, so Finish is not called a second
            // time.
            bool finished = true;
            World::Guarded("AsyncOperation", [&] { finished = p.operation->Finish(); });
            if (!finished) {
                p.finishing = true;
                m_kept.push_back(std::move(p));
                continue;
            }
        }
        p.operation->Complete();
    }
    m_scratch.clear();
    // Operations kept from this pass go in front of those started during it, which preserves the
    // order of starting.
    m_pending.insert(m_pending.begin(), std::make_move_iterator(m_kept.begin()),
                     std::make_move_iterator(m_kept.end()));
    m_kept.clear();
}

AssetArchivePtr AssetSystem::FindOpenArchive(std::string_view name) const {
    for (const auto& [archiveName, weak] : m_archives) {
        if (archiveName == name) {
            if (auto archive = weak.lock(); archive && !archive->IsUnloaded()) {
                return archive;
            }
        }
    }
    return nullptr;
}

std::vector<AssetArchivePtr> AssetSystem::OpenArchives() const {
    std::vector<AssetArchivePtr> result;
    for (const auto& [name, weak] : m_archives) {
        if (auto archive = weak.lock(); archive && !archive->IsUnloaded()) {
            result.push_back(std::move(archive));
        }
    }
    return result;
}

bool AssetSystem::RegisterArchive(const AssetArchivePtr& archive) {
    // An archive that is unloaded but still referenced somewhere does not block its name, because
    // FindOpenArchive passes over it.
    if (FindOpenArchive(archive->name()) != nullptr) {
        return false;
    }
    std::erase_if(m_archives, [](const auto& entry) { return entry.second.expired(); });
    m_archives.emplace_back(archive->name(), archive);
    return true;
}

void AssetSystem::UnregisterArchive(const AssetArchive& archive) {
    // Matches by address, not by name, so another archive with the same name keeps its entry.
    // Expired entries are dropped along the way.
    std::erase_if(m_archives, [&](const auto& entry) {
        const auto locked = entry.second.lock();
        return locked == nullptr || locked.get() == &archive;
    });
}

std::size_t AssetSystem::UnloadUnusedAssets() {
    std::size_t freed = BuiltinResources::FreeUnreferenced();
    for (const AssetArchivePtr& archive : OpenArchives()) {
        freed += archive->FreeUnreferencedAssets();
    }
    return freed;
}

AsyncOperationPtr AssetSystem::UnloadUnusedAssetsAsync() {
    auto operation = std::make_shared<UnloadUnusedOperation>();
    Start(operation);
    return operation;
}

// Work already running is allowed to end, because join waits for it. The stop flag is never
// cleared, so later Start calls queue nothing, and a second call, such as the destructor's, finds
// no thread to join.
void AssetSystem::Shutdown() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_workEnded.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace rt
