// AsyncFileManager: downloads a set of files over HTTP(S) into local paths.
//
// Pending files wait in priority order (highest first, first come first
// within a priority); at most CurMaxRequestThread of them download at once,
// each on a worker (AyncFileRequest) with its own transfer thread, and only
// one priority level downloads at a time. An urgent insert interrupts running
// downloads of lower priority (without spending a retry; they resume their
// temporary files later). A failed attempt is retried after 2, 4, 8, 16, then
// 4 x n seconds (capped at MaxRetryTime) until MaxRetryCount failures; while
// the highest waiting priority waits for its retry time, lower priorities do
// not start. A definitive failure (E_AsyncFailureKind) is not retried: the
// file fails for good at once, and with StopOnDefinitiveFailure every other
// pending file ends too, with Interrupt (a queue that cannot complete is not
// worth its back-off); after NoSpace their partial files are removed as well. Per finished file the
// file's LoadCallback and then OnLoadFileFinish run; when a success leaves nothing pending,
// OnAllFileLoaded. Smart download sets the number of simultaneous downloads from the average speed
// over the last whole minute.
//
// Thread rule: every member is for the main thread, and every callback runs
// on it: the workers' results arrive through their per-frame update. The
// per-frame calls come from an AyncFileManagerMono component on a persistent
// scene object of the manager's own (named Name).
//
// Ownership: the caller owns the manager; the manager owns its workers, its
// monitor and its records. Destroying the manager disposes it.
#pragma once

#include <any>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TemporaryNames.h"
#include "framework/net/AsyncFileNetMonitor.h"
#include "framework/net/AsyncRequestInfo.h"
#include "framework/net/AyncFileManagerMono.h"
#include "framework/net/AyncFileRequest.h"
#include "runtime/Object.h"

namespace Engine::Framework::Net {

class AsyncFileManager {
public:
    using FileFinishCallback =
        std::function<void(E_AsyncFileResult result, const std::string& url,
                           const std::string& savePath, const std::any& obj)>;

    // The most connections libcurl keeps to one host per transfer loop.
    static inline long MaxHostConnections = 0;  // 0: libcurl's default (no limit)
    // Raises the per-host connection limit to 1024 and initialises libcurl.
    static void GlobalInit();

    // An empty name gives "AsyncFileManager_" followed by a number of this manager.
    explicit AsyncFileManager(std::string name = {});
    AsyncFileManager(const AsyncFileManager&) = delete;
    AsyncFileManager& operator=(const AsyncFileManager&) = delete;
    virtual ~AsyncFileManager();

    // timeOut ms (kept when <= 0), expireDay days (kept when <= 0).
    void InitConfig(int timeOut, bool noCache, int expireDay, bool smartThread);

    // Queues a background file. False (with a logged error) when the url was
    // loaded already or is pending, or another pending file has the same save path.
    bool AddNormalFile(const std::string& url, const std::string& savePath,
                       std::optional<std::string> md5Str, std::int64_t fileLength, int retryCount,
                       std::any obj = {});
    // Adds an urgent file (priority above Normal) or raises a pending one.
    bool InsertFile(const std::string& url, const std::string& savePath,
                    E_AsyncFilePriority priority, AsyncFileLoadCallback callback,
                    std::optional<std::string> md5Str, std::int64_t fileLength, int retryCount,
                    std::any obj = {});

    bool IsFileLoaded(const std::string& url) const;
    E_AsyncFilePriority GetRequestType(const std::string& url) const;

    void StartLoad();
    void Stop();
    void Clear();
    void Dispose();

    bool IsAllFileLoaded() const;
    E_AsyncFilePriority GetLoadingPriority() const;

    int GetDownloadSpeed() const { return NetMonitor->GetPerSecondSpeed(); }
    float GetLoadingPercent(E_AsyncFilePriority type) const {
        return NetMonitor->GetLoadingPercent(type);
    }
    std::int64_t GetLoadingBytes(E_AsyncFilePriority type) const {
        return NetMonitor->GetLoadedBytes(type);
    }
    std::int64_t GetTotalBytes(E_AsyncFilePriority type) const {
        return NetMonitor->GetTotalBytes(type);
    }
    int GetTotalCount(E_AsyncFilePriority type) const { return NetMonitor->GetTotalCount(type); }
    std::int64_t GetLoadedCount(E_AsyncFilePriority type) const {
        return NetMonitor->GetLoadedCount(type);
    }

    // The last path segment of the url, without the query.
    virtual std::string GetFileNameByUrl(const std::string& url) const;
    // fileName + TempFileExtension.
    virtual std::string GetTempFilePath(const std::string& fileName) const;
    // Where the validator of a temporary file is kept: tempFilePath + ".validator".
    static std::string ValidatorPathOf(const std::string& tempFilePath);
    // The reason of the last failed attempt of a file, "" when none failed
    // (kept after the file failed for good, until Clear).
    std::string LastErrorOf(const std::string& url) const;
    // The kind of that last failure (Retryable when none failed).
    E_AsyncFailureKind LastFailureOf(const std::string& url) const;
    // True while `savePath` is still the file (inode, size, modification
    // time) a download of this manager wrote there and found to have the
    // digest `md5`: a caller may trust it instead of hashing it again. A file
    // replaced, touched or changed since, or one from before, is not (until Clear).
    bool IsVerifiedDownload(const std::string& savePath, const std::string& md5) const;
    // Smart download: the limit of simultaneous downloads from the measured speed.
    virtual void ProcessThread();

    // Seconds to wait after the n-th failed attempt (before the random part),
    // spread by `unit` (a uniform draw in [0, 1)) over half to one and a half
    // times the back-off, capped at maxRetryTime: the mean stays the back-off
    // (unit 0.5 gives it exactly), while clients that failed together, as at
    // a server outage, no longer come back together.
    static double RetryBackoffSeconds(int retryCount, int maxRetryTime, double unit = 0.5);
    // The limit smart download sets for a per-minute average speed (bytes/s).
    static int SmartThreadLimit(int perMinuteAverageSpeed);

    // The workers' two callbacks.
    void OnRequestBytesLoaded(const std::shared_ptr<AsyncRequestInfo>& info,
                              std::int64_t frameLoaded, std::int64_t fileLoaded,
                              std::int64_t fileLength);
    void OnReqeustFinished(E_AsyncFileResult result, const std::shared_ptr<AsyncRequestInfo>& info,
                           const std::string& errorInfo);

    AyncFileManagerMono* ManagerMono() const { return m_ManagerMono.Get(); }
    const std::vector<std::unique_ptr<AyncFileRequest>>& Requests() const { return m_RequestList; }

    // --- settings ---
    bool IsDebugMode = false;
    const std::string Name;
    int DownloadBufferSize = 10240;  // bytes per read from a response
    bool UseDownloadResume = true;
    // Each finished file reaches the disk (data and rename) before it is
    // reported. A caller that checks a file's digest before every use may
    // turn this off: a file torn by a power loss then fails its check and is
    // fetched again, and its bytes never have to be flushed on their own.
    bool SyncFinishedFiles = true;
    std::string TempFileExtension = std::string(rt::TemporaryNames::kDownloadSuffix);
    bool NoCache = true;  // send a random "t" header with each request
    bool SmartDownload = true;
    std::chrono::seconds TempFileExpireTime{24 * 60 * 60};  // one day
    int TimeOut = 60000;     // ms of silence before an attempt times out; <= 0: never
    int MaxRetryTime = 180;  // s, cap of the retry back-off
    // A download slower than LowSpeedLimit bytes/s for LowSpeedTime s fails
    // its attempt as a Timeout: a trickle never ends by silence. <= 0: no limit.
    int LowSpeedLimit = 1024;
    int LowSpeedTime = 60;
    // Each file's FileLength is the most bytes it may have: a download that
    // would grow past it fails at once, definitively.
    bool FileLengthIsCapacity = false;
    bool StopOnDefinitiveFailure = true;
    int MaxRequestThread = 5;
    int CurMaxRequestThread = 5;
    int CurUseRequestThread = 0;

    // --- state ---
    bool IsLoading = false;
    std::unique_ptr<AsyncFileNetMonitor> NetMonitor;
    FileFinishCallback OnLoadFileFinish;
    std::function<void()> OnAllFileLoaded;

private:
    using Record = std::shared_ptr<AsyncRequestInfo>;

    void Update();
    void ProcessInsertList();
    void ProcessRequestStart();
    AyncFileRequest* GetIdleRequest();
    void InterruptAll();
    void DisposeRequests();
    // True when savePath, its temporary or its validator file is any of those
    // of a pending file other than `url`: the two would write one file.
    bool IsSavePathPending(const std::string& savePath, const std::string& url) const;
    // The target, temporary and validator names of a save path.
    std::array<std::string, 3> FileNamesOf(const std::string& savePath) const;
    // m_AllRequestDict and the index of its files' names change together here.
    void AddPending(const Record& record);
    void ErasePending(const std::string& url);
    void ClearPending();
    void IndexFileNames(const std::string& url, const std::string& savePath);
    void UnindexFileNames(const std::string& url);
    void FinishForGood(E_AsyncFileResult result, const Record& info);
    // Ends every pending file with Interrupt after `failed` failed definitively.
    void AbandonQueue(const Record& failed);
    double Random(double from, double to);

    rt::WeakRef<AyncFileManagerMono> m_ManagerMono;
    int m_subscription = -1;
    std::vector<std::unique_ptr<AyncFileRequest>> m_RequestList;
    // Disposed workers wait here until no per-frame pass can be inside them.
    std::vector<std::unique_ptr<AyncFileRequest>> m_DisposedRequests;
    std::unordered_map<std::string, Record> m_AllRequestDict;
    std::unordered_map<std::string, Record> m_AllLoadedtDict;
    // Each file name of a pending file -> its url, and the names of each url.
    std::unordered_map<std::string, std::string> m_pendingFileNames;
    std::unordered_map<std::string, std::array<std::string, 3>> m_fileNamesOfUrl;
    struct Failure {
        std::string reason;
        E_AsyncFailureKind kind = E_AsyncFailureKind::Retryable;
    };
    std::unordered_map<std::string, Failure> m_lastErrors;  // url -> last failure
    struct Verified {
        std::string md5;
        rt::FileIdentity identity;
    };
    std::unordered_map<std::string, Verified> m_verifiedFiles;  // save path -> as hashed
    std::vector<Record> m_InsertList;
    std::vector<Record> m_QueueList;
    std::vector<Record> m_LoadingList;
    std::vector<Record> m_InsertGroupList;
    int m_LastPerMinuteAverageSpeed = 0;
    std::mt19937 m_random{std::random_device{}()};
    bool m_disposed = false;
};

}  // namespace Engine::Framework::Net
