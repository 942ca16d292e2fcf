// AyncFileRequest: one download worker of an AsyncFileManager.
//
// A worker downloads one file at a time. StartLoad opens the temporary file
// (target path + ".download") beside the target, resuming it from byte L - 1
// when an earlier attempt left L bytes (unless it was last written longer
// ago than the manager's TempFileExpireTime), and hands the attempt to a
// transfer thread of its own (DownloadTransfer). The per-frame Update, on
// the main thread, feeds the progress figures, enforces the silence time-out
// and reports the attempt's one result once the transfer thread has let go of
// the transfer and the file; only then is the worker Idle again, so a retry
// never opens a temporary file that an old transfer still writes.
//
// Thread rule: every public member is for the main thread. Ownership: the
// manager owns its workers; a worker owns its current attempt. The manager
// must outlive its workers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/net/AsyncRequestInfo.h"
#include "framework/net/AsyncStateInfo.h"

namespace Engine::Framework::Net {

class AsyncFileManager;

class AyncFileRequest {
public:
    using FinishedCallback =
        std::function<void(E_AsyncFileResult result, const std::shared_ptr<AsyncRequestInfo>& info,
                           const std::string& errorInfo)>;
    // (file, bytes since last frame, bytes this attempt, announced length)
    using BytesLoadedCallback =
        std::function<void(const std::shared_ptr<AsyncRequestInfo>& info, std::int64_t frameLoaded,
                           std::int64_t fileLoaded, std::int64_t fileLength)>;

    // Subscribes the per-frame update to the manager's engine object.
    explicit AyncFileRequest(AsyncFileManager& manager);
    AyncFileRequest(const AyncFileRequest&) = delete;
    AyncFileRequest& operator=(const AyncFileRequest&) = delete;
    ~AyncFileRequest();

    E_AsyncFileRequestState State() const;
    // The file of the current (or last) attempt; empty before the first.
    const std::shared_ptr<AsyncRequestInfo>& RequestInfo() const { return m_RequestInfo; }

    // REQUIRES: State() == Idle and info non-null.
    void StartLoad(std::shared_ptr<AsyncRequestInfo> info);
    // End a Running attempt with that result; no effect in any other state.
    void Interrupt();
    void Timeout();
    // Forgets the file; becomes Idle (stops a running transfer without a report).
    void Reset();
    // Ends the worker: unsubscribes, stops and joins the transfer, reports nothing.
    void Dispose();
    void Update();

    FinishedCallback OnRequestFinished;
    BytesLoadedCallback OnBytesLoaded;

private:
    void End(E_AsyncFileResult result);
    // Opens and prepares the temporary file; false with a message on failure.
    bool OpenTempFile(AsyncStateInfo& attempt, std::string& error) const;

    AsyncFileManager* AsyncManager;  // non-owning; null once disposed
    int m_subscription = -1;
    std::shared_ptr<AsyncRequestInfo> m_RequestInfo;
    std::unique_ptr<AsyncStateInfo> m_AsyncState;
    std::int64_t m_LastResponseTime = 0;  // TimeTools tick (ms) of the last data or of the start
};

}  // namespace Engine::Framework::Net
