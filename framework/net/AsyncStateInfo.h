// AsyncStateInfo: one download attempt, shared between the worker on the
// main thread and the attempt's transfer thread.
//
// Ownership: the worker (AyncFileRequest) owns the record and, through it,
// the transfer thread; the destructor asks the thread to stop and joins it,
// so the record never dies under a running transfer. The temporary file's
// descriptor belongs to the transfer thread from its start; the thread
// closes it before setting Done.
//
// Sharing: the fields under "fixed" are written before the thread starts and
// only read afterwards. The counters, State, Result and Done are atomics.
// Result is set once per attempt (SetResult: the first result wins, so an
// interruption and a failure that meet leave exactly one). ErrorInfo is
// guarded by m_SyncObj, as is m_wakeHandle (the thread's curl multi handle,
// for waking it from the main thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/FileIo.h"
#include "base/UniqueFd.h"
#include "framework/net/AsyncRequestInfo.h"

namespace Engine::Framework::Net {

enum class E_AsyncFileRequestState : int {
    Suspend = 0,  // not used
    Idle = 1,     // free for a new file
    Running = 2,  // an attempt is under way
    Finish = 3,   // the attempt has ended (or is being verified) and waits to be reported
};

class AsyncStateInfo {
public:
    AsyncStateInfo() = default;
    AsyncStateInfo(const AsyncStateInfo&) = delete;
    AsyncStateInfo& operator=(const AsyncStateInfo&) = delete;
    // Stops and joins the transfer thread, if any.
    ~AsyncStateInfo();

    // --- fixed before the thread starts ---
    std::string Url;
    std::optional<std::string> Md5Str;
    std::string TempFilePath;
    // Beside the temporary file: the If-Range value (ETag or Last-Modified)
    // of the response it holds the start of; without it nothing is resumed.
    // A longer validator is not kept (the file then starts over next time).
    static constexpr std::size_t kMaxValidatorBytes = 511;
    std::string ValidatorFilePath;
    std::string TargetFilePath;
    std::string ExtraCaFile;  // rt::HttpSettings::extraCaFile at the start of the attempt
    bool IsDebug = false;
    bool IsResumeStart = false;
    std::int64_t ResumeOffset = 0;    // the temporary file has been cut to this length
    int BufferSize = 10240;           // bytes per read asked for (at least 64 KiB)
    std::optional<int> NoCacheValue;  // the random "t" header, when NoCache is on
    rt::UniqueFd TempFileFd;          // owned by the transfer thread once started
    std::string ResumeValidator;      // sent as If-Range with the range request
    int ConnectTimeoutMs = 0;         // libcurl's connect limit; 0: none
    // The finished file is synced (with its rename) before it is reported;
    // off for files whose digest is checked again before every use.
    bool SyncFile = true;
    // The most bytes the whole file may have; more fails the attempt at once. -1: no bound.
    std::int64_t Capacity = -1;
    // Slower than LowSpeedBytesPerSecond for LowSpeedSeconds ends the attempt
    // as a Timeout (a trickle counts as silence). 0 in either: no limit.
    long LowSpeedBytesPerSecond = 0;
    long LowSpeedSeconds = 0;

    // --- shared ---
    std::atomic<std::int64_t> ContentLength{-1};  // body length announced by the response
    std::atomic<std::int64_t> BytesLoaded{0};     // body bytes received in this attempt
    std::atomic<std::int64_t> FrameLoaded{0};     // since the main thread last took them
    std::atomic<E_AsyncFileRequestState> State{E_AsyncFileRequestState::Running};
    std::atomic<E_AsyncFileResult> Result{E_AsyncFileResult::None};
    // Set by the transfer thread before Done, read after it: the identity of
    // the target when a digest was expected and matched.
    std::optional<rt::FileIdentity> VerifiedFile;
    // The thread has let go of the transfer and the temporary file.
    std::atomic<bool> Done{false};

    // Sets the result (and its text and kind) unless one is set already. Any thread.
    bool SetResult(E_AsyncFileResult result, std::string errorInfo = {},
                   E_AsyncFailureKind kind = E_AsyncFailureKind::Retryable);
    std::string ErrorInfo() const;
    // The kind that came with the result that won.
    E_AsyncFailureKind FailureKind() const;
    // Running → Finish; false when the attempt had already left Running.
    bool TryFinish();
    // Asks the transfer thread to end the transfer and wakes it. Any thread.
    void RequestStop();
    bool IsStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }

    // Runs the transfer on a thread of its own (see DownloadTransfer).
    // REQUIRES: called once, from the main thread, after the fixed fields are set.
    void Launch();
    // Joins the finished thread. REQUIRES: Done.
    void Join();

    // For the transfer thread: publishes or withdraws its curl multi handle.
    void SetWakeHandle(void* multi);

private:
    mutable std::mutex m_SyncObj;
    std::string m_errorInfo;                                           // guarded by m_SyncObj
    E_AsyncFailureKind m_failureKind = E_AsyncFailureKind::Retryable;  // guarded by m_SyncObj
    void* m_wakeHandle = nullptr;  // CURLM*, guarded by m_SyncObj
    std::atomic<bool> m_stopRequested{false};
    std::thread m_thread;
};

}  // namespace Engine::Framework::Net
