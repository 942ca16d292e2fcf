/*
 * Moves each download record, shared by pointer, through a set of lists that Update advances.
 * AddNormalFile puts a record straight into m_QueueList, InsertFile into m_InsertList;
 * ProcessInsertList sorts the latter into the queue, ProcessRequestStart hands queued records to
 * idle workers, and OnReqeustFinished takes the result and either ends the file or returns it to
 * m_InsertList for another attempt. m_AllRequestDict holds the record all that time, so its
 * absence there tells a late report that there is nothing left to do. Nothing is started until
 * StartLoad sets IsLoading, which Update clears once no work is left.
 */
#include "framework/net/AsyncFileManager.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/CurlSetup.h"
#include "framework/net/AsyncFileHelper.h"
#include "framework/util/GameObjectCreator.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework::Net {
namespace {

std::string DefaultName(const void* self) {
    // The manager's address stands in for a hash code: unique while it lives.
    return "AsyncFileManager_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(self) % 2147483647u);
}

// For the shared pointers stored here, equality means the same object, not the same url. An absent
// record is no error, so callers erase from lists the record may not be in.
template <typename T>
void EraseRecord(std::vector<T>& list, const T& record) {
    std::erase(list, record);
}

template <typename T>
bool Contains(const std::vector<T>& list, const T& record) {
    return std::find(list.begin(), list.end(), record) != list.end();
}

double Now() {
    return rt::Time::realtimeSinceStartup();
}

// The record of one file to download, as both ways of adding one make it.
std::shared_ptr<AsyncRequestInfo> NewRequestInfo(
    const std::string& url, const std::string& savePath, std::optional<std::string> md5Str,
    E_AsyncFilePriority priority, std::int64_t fileLength, int retryCount, std::any obj) {
    auto info = std::make_shared<AsyncRequestInfo>();
    info->Url = url;
    info->SaveFilePath = savePath;
    info->Md5Str = std::move(md5Str);
    info->Priority = priority;
    info->MaxRetryCount = retryCount;
    info->FileLength = fileLength;
    info->obj = std::move(obj);
    return info;
}

}  // namespace

void AsyncFileManager::GlobalInit() {
    rt::EnsureCurlGlobal();
    MaxHostConnections = 1024;
}

AsyncFileManager::AsyncFileManager(std::string name)
    : Name(name.empty() ? DefaultName(this) : std::move(name)),
      NetMonitor(std::make_unique<AsyncFileNetMonitor>(*this)) {
    rt::EnsureCurlGlobal();
    AyncFileManagerMono& mono = AyncFileManagerMono::Create(Name);
    m_ManagerMono = &mono;
    // The subscription captures this, so Dispose has to cancel it before the manager's memory
    // goes.
    m_subscription = mono.Subscribe([this] { Update(); });
}

AsyncFileManager::~AsyncFileManager() {
    Dispose();
}

void AsyncFileManager::InitConfig(int timeOut, bool noCache, int expireDay, bool smartThread) {
    if (timeOut > 0) {
        TimeOut = timeOut;
    }
    NoCache = noCache;
    if (expireDay > 0) {
        TempFileExpireTime = std::chrono::hours(24) * expireDay;
    }
    SmartDownload = smartThread;
}

// Follows the current TempFileExtension and any override of GetTempFilePath. With the extension
// ".download", "a" gives "a", "a.download" and "a.download.validator".
std::array<std::string, 3> AsyncFileManager::FileNamesOf(const std::string& savePath) const {
    const std::string temporary = GetTempFilePath(savePath);
    return {savePath, temporary, ValidatorPathOf(temporary)};
}

bool AsyncFileManager::IsSavePathPending(const std::string& savePath,
                                         const std::string& url) const {
    // An index rather than a walk over every pending file: a queue of
    // thousands would otherwise cost quadratic time to fill.
    for (const std::string& name : FileNamesOf(savePath)) {
        // A name held by url itself is no conflict, which lets InsertFile ask about a new path for
        // a file already pending. If "a" is pending for one url, "a.download" is refused for
        // another, as it is the first one's temporary file.
        const auto it = m_pendingFileNames.find(name);
        if (it != m_pendingFileNames.end() && it->second != url) {
            return true;
        }
    }
    return false;
}

void AsyncFileManager::AddPending(const Record& record) {
    m_AllRequestDict[record->Url] = record;
    IndexFileNames(record->Url, record->SaveFilePath);
}

void AsyncFileManager::IndexFileNames(const std::string& url, const std::string& savePath) {
    const auto names = FileNamesOf(savePath);
    for (const std::string& name : names) {
        m_pendingFileNames[name] = url;
    }
    // Keeps the names as they were indexed, so UnindexFileNames finds them even if
    // TempFileExtension has changed since.
    m_fileNamesOfUrl[url] = names;
}

void AsyncFileManager::UnindexFileNames(const std::string& url) {
    const auto it = m_fileNamesOfUrl.find(url);
    if (it == m_fileNamesOfUrl.end()) {
        return;
    }
    for (const std::string& name : it->second) {
        const auto named = m_pendingFileNames.find(name);
        // Erases a name only while it still belongs to this url; an entry since taken over by
        // another url stays.
        if (named != m_pendingFileNames.end() && named->second == url) {
            m_pendingFileNames.erase(named);
        }
    }
    m_fileNamesOfUrl.erase(it);
}

// Callers pass the Url string of a record, and the first erase may drop a reference to that
// record. They must therefore hold another one across this call, or url would dangle in the second
// step.
void AsyncFileManager::ErasePending(const std::string& url) {
    m_AllRequestDict.erase(url);
    UnindexFileNames(url);
}

void AsyncFileManager::ClearPending() {
    m_AllRequestDict.clear();
    m_pendingFileNames.clear();
    m_fileNamesOfUrl.clear();
}

std::string AsyncFileManager::ValidatorPathOf(const std::string& tempFilePath) {
    return tempFilePath + std::string(rt::TemporaryNames::kValidatorSuffix);
}

std::string AsyncFileManager::LastErrorOf(const std::string& url) const {
    const auto it = m_lastErrors.find(url);
    return it == m_lastErrors.end() ? std::string() : it->second.reason;
}

bool AsyncFileManager::IsVerifiedDownload(const std::string& savePath,
                                          const std::string& md5) const {
    const auto it = m_verifiedFiles.find(savePath);
    // The remembered digest is compared first, so the file's identity is looked up only when the
    // text matches. An empty md5 never matches.
    return it != m_verifiedFiles.end() && AsyncFileHelper::IsMD5Equal(it->second.md5, md5) &&
           rt::IdentityOfFile(savePath) == it->second.identity;
}

E_AsyncFailureKind AsyncFileManager::LastFailureOf(const std::string& url) const {
    const auto it = m_lastErrors.find(url);
    return it == m_lastErrors.end() ? E_AsyncFailureKind::Retryable : it->second.kind;
}

bool AsyncFileManager::AddNormalFile(const std::string& url, const std::string& savePath,
                                     std::optional<std::string> md5Str, std::int64_t fileLength,
                                     int retryCount, std::any obj) {
    // Only loaded and pending urls are refused. One that failed for good is in neither map and may
    // be added again.
    if (m_AllLoadedtDict.contains(url)) {
        LogUtils::LogError("文件已加载完成 " + LogUtils::Printable(url));
        return false;
    }
    if (m_AllRequestDict.contains(url)) {
        LogUtils::LogError("文件已在列表中 " + LogUtils::Printable(url));
        return false;
    }
    // Two pending files with one save path would write one temporary file
    // at once; "X" and "X.download" would rename one onto the other.
    if (IsSavePathPending(savePath, url)) {
        LogUtils::LogError("The save path is already queued: " + LogUtils::Printable(savePath));
        return false;
    }
    auto info = NewRequestInfo(url, savePath, std::move(md5Str), E_AsyncFilePriority::Normal,
                               fileLength, retryCount, std::move(obj));
    NetMonitor->AddFile(E_AsyncFilePriority::Normal, url, fileLength);
    AddPending(info);
    // Normal is the lowest priority that either way of adding accepts, so appending keeps the
    // queue in descending order without a pass through m_InsertList.
    m_QueueList.push_back(std::move(info));
    return true;
}

bool AsyncFileManager::InsertFile(const std::string& url, const std::string& savePath,
                                  E_AsyncFilePriority priority, AsyncFileLoadCallback callback,
                                  std::optional<std::string> md5Str, std::int64_t fileLength,
                                  int retryCount, std::any obj) {
    if (url.empty() || savePath.empty()) {
        return false;
    }
    if (m_AllLoadedtDict.contains(url)) {
        LogUtils::LogError("文件已加载完成 " + LogUtils::Printable(url));
        return false;
    }
    if (priority <= E_AsyncFilePriority::Normal) {
        LogUtils::LogError(std::string("必须指定有效的优先级 ") + ToString(priority));
        return false;
    }
    if (const auto it = m_AllRequestDict.find(url); it != m_AllRequestDict.end()) {
        // A pending url keeps its record: the queue, the loading list and the worker share this
        // object, so a change made here reaches them all. The retryCount and obj arguments take
        // effect only for a new record.
        const Record record = it->second;
        if (record->SaveFilePath != savePath && IsSavePathPending(savePath, url)) {
            LogUtils::LogError("The save path is already queued: " + LogUtils::Printable(savePath));
            return false;
        }
        const E_AsyncFilePriority oldPriority = record->Priority;
        const bool changed = oldPriority != priority;
        if (changed) {
            // Needs the old priority and length, so it comes before the fields are overwritten;
            // the matching AddFile at the end uses the new ones.
            NetMonitor->RemoveFile(oldPriority, url, record->FileLength);
        }
        record->Md5Str = std::move(md5Str);
        record->Priority = priority;
        record->Url = url;
        if (record->SaveFilePath != savePath) {
            // The old names go first, because IndexFileNames overwrites the stored list that
            // UnindexFileNames reads.
            UnindexFileNames(url);
            IndexFileNames(url, savePath);
        }
        record->SaveFilePath = savePath;
        record->FileLength = fileLength;
        if (callback) {
            // Appended rather than replaced, so callbacks from earlier inserts of the same url
            // stay registered.
            record->LoadCallback.push_back(std::move(callback));
        }
        if (!Contains(m_InsertGroupList, record)) {
            m_InsertGroupList.push_back(record);
        }
        if (!changed) {
            return true;
        }
        // The record's place in the queue no longer fits its priority, so it is taken out and
        // ProcessInsertList places it anew. One that is already loading just carries the new
        // priority; queueing it as well would download it twice.
        EraseRecord(m_QueueList, record);
        if (!Contains(m_LoadingList, record) && !Contains(m_InsertList, record)) {
            m_InsertList.push_back(record);
        }
        NetMonitor->AddFile(priority, url, fileLength);
        return true;
    }
    if (IsSavePathPending(savePath, url)) {
        LogUtils::LogError("The save path is already queued: " + LogUtils::Printable(savePath));
        return false;
    }
    auto info = NewRequestInfo(url, savePath, std::move(md5Str), priority, fileLength, retryCount,
                               std::move(obj));
    if (callback) {
        info->LoadCallback.push_back(std::move(callback));
    }
    m_InsertList.push_back(info);
    AddPending(info);
    m_InsertGroupList.push_back(info);
    NetMonitor->AddFile(priority, url, fileLength);
    return true;
}

// The search for the last slash starts at the '?', so slashes inside the query don't count:
// "a/b.zip?v=c/d" gives "b.zip". A url that ends in a slash and has no query gives an empty name.
std::string AsyncFileManager::GetFileNameByUrl(const std::string& url) const {
    if (url.empty()) {
        return url;
    }
    const std::size_t query = url.find('?');
    if (query != std::string::npos) {
        const std::size_t slash = url.rfind('/', query);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        return url.substr(begin, query - begin);
    }
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string AsyncFileManager::GetTempFilePath(const std::string& fileName) const {
    return fileName + TempFileExtension;
}

bool AsyncFileManager::IsFileLoaded(const std::string& url) const {
    return m_AllLoadedtDict.contains(url);
}

// None also answers for a file that has finished or failed for good, since only pending files are
// in the map.
E_AsyncFilePriority AsyncFileManager::GetRequestType(const std::string& url) const {
    const auto it = m_AllRequestDict.find(url);
    return it == m_AllRequestDict.end() ? E_AsyncFilePriority::None : it->second->Priority;
}

void AsyncFileManager::StartLoad() {
    IsLoading = true;
    NetMonitor->StartTime = Now();
    NetMonitor->IsRunning = true;
}

void AsyncFileManager::InterruptAll() {
    for (const auto& request : m_RequestList) {
        if (request->State() == E_AsyncFileRequestState::Running) {
            request->Interrupt();
        }
    }
}

// The records stay in their lists, so StartLoad takes the work up again. A worker that reports its
// interruption later still returns its record to m_InsertList.
void AsyncFileManager::Stop() {
    NetMonitor->Stop();
    InterruptAll();
    IsLoading = false;
}

void AsyncFileManager::DisposeRequests() {
    for (auto& request : m_RequestList) {
        request->Dispose();  // stops and joins its transfer; reports nothing
        // Clear may be called from a callback that one of these workers raised. Destroying the
        // worker here would free an object whose code is still on the call stack, so it is only
        // moved aside and Update frees it.
        m_DisposedRequests.push_back(std::move(request));
    }
    m_RequestList.clear();
}

// Forgets loaded files as well as pending ones, so a url that was downloaded before may be added
// again.
void AsyncFileManager::Clear() {
    NetMonitor->Stop();
    InterruptAll();
    NetMonitor->Reset();
    m_QueueList.clear();
    ClearPending();
    m_LoadingList.clear();
    m_InsertList.clear();
    m_AllLoadedtDict.clear();
    m_lastErrors.clear();
    m_verifiedFiles.clear();
    // Without this a cleared urgent file would keep the group open for good.
    m_InsertGroupList.clear();
    DisposeRequests();
    // Disposed workers report nothing, so no OnReqeustFinished call will count them down; without
    // the reset below their slots would stay taken. The limit returns to its maximum because smart
    // download may have lowered it.
    CurMaxRequestThread = MaxRequestThread;
    CurUseRequestThread = 0;
}

// The flag makes a repeated call do nothing, such as the destructor's after an explicit Dispose.
void AsyncFileManager::Dispose() {
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    OnLoadFileFinish = nullptr;
    OnAllFileLoaded = nullptr;
    IsLoading = false;
    m_QueueList.clear();
    ClearPending();
    m_LoadingList.clear();
    m_InsertList.clear();
    m_AllLoadedtDict.clear();
    m_InsertGroupList.clear();
    DisposeRequests();
    m_DisposedRequests.clear();
    // The component sits on a scene object that may be gone before the manager, hence the weak
    // reference and the check.
    if (AyncFileManagerMono* mono = m_ManagerMono.Get()) {
        mono->Unsubscribe(m_subscription);
        GameObjectCreator::Destroy(&mono->gameObject());
    }
    m_ManagerMono = nullptr;
}

// The map alone doesn't settle it: AbandonQueue empties it while interrupted workers still count
// in CurUseRequestThread until they report. Files that failed for good don't hold this back, as
// they have left the lists too.
bool AsyncFileManager::IsAllFileLoaded() const {
    return m_AllRequestDict.empty() && m_InsertList.empty() && m_QueueList.empty() &&
           m_LoadingList.empty() && CurUseRequestThread == 0;
}

// Counts each worker that is not Idle, running or otherwise, so a worker that is still winding
// down holds its priority level. Taking the maximum relies on None ranking below the other
// priorities.
E_AsyncFilePriority AsyncFileManager::GetLoadingPriority() const {
    E_AsyncFilePriority highest = E_AsyncFilePriority::None;
    for (const auto& request : m_RequestList) {
        if (request->State() != E_AsyncFileRequestState::Idle && request->RequestInfo()) {
            highest = std::max(highest, request->RequestInfo()->Priority);
        }
    }
    return highest;
}

void AsyncFileManager::Update() {
    m_DisposedRequests.clear();  // no pass is inside them any more
    if (!IsLoading) {
        return;
    }
    // Inserts are merged before the start pass, so it sees them in their places in this same call.
    // A limit changed by ProcessThread counts from the next call.
    ProcessInsertList();
    ProcessRequestStart();
    if (SmartDownload) {
        ProcessThread();
    }
    NetMonitor->Update();
    if (IsAllFileLoaded()) {
        IsLoading = false;
    }
}

void AsyncFileManager::ProcessInsertList() {
    if (m_InsertList.empty()) {
        return;
    }
    const E_AsyncFilePriority loading = GetLoadingPriority();
    E_AsyncFilePriority inserted = E_AsyncFilePriority::None;
    for (const auto& record : m_InsertList) {
        inserted = std::max(inserted, record->Priority);
    }
    // Compares the highest priority on each side. If rank 2 is loading and ranks 1 and 3 are
    // inserted, the running downloads below 3 are interrupted; if only rank 2 is inserted, nothing
    // is.
    if (loading < inserted) {
        for (const auto& request : m_RequestList) {
            if (request->State() == E_AsyncFileRequestState::Running && request->RequestInfo() &&
                request->RequestInfo()->Priority < inserted) {
                request->Interrupt();
            }
        }
    }
    for (const auto& record : m_InsertList) {
        // Behind the last queued record of equal or higher priority.
        auto position = m_QueueList.end();
        // Stepping back only over strictly lower priorities keeps equal ones first come, first
        // served: in a queue of 3, 2, 2, 1 a new 2 passes the 1 and becomes the fourth entry. A
        // retried record likewise goes behind its equals.
        while (position != m_QueueList.begin() &&
               (*std::prev(position))->Priority < record->Priority) {
            --position;
        }
        m_QueueList.insert(position, record);
    }
    m_InsertList.clear();
}

void AsyncFileManager::ProcessRequestStart() {
    E_AsyncFilePriority priority = GetLoadingPriority();
    const double now = Now();
    std::size_t index = 0;
    while (CurUseRequestThread < CurMaxRequestThread && index < m_QueueList.size()) {
        // A copy of the pointer, not a reference: the erase below removes the queue's element
        // while the record is still needed for the log.
        const Record record = m_QueueList[index];
        // Set before the retry time is looked at, so a first record that is still waiting fixes
        // the level and holds back the lower ones.
        if (priority == E_AsyncFilePriority::None) {
            priority = record->Priority;
        }
        // This also ends the pass when the queue's head ranks above what is loading: it waits
        // until the interrupted workers below it are idle.
        if (record->Priority != priority) {
            break;  // one priority level at a time
        }
        if (now < record->NextRetryTime) {
            ++index;
            continue;
        }
        AyncFileRequest* request = GetIdleRequest();
        if (request == nullptr) {
            break;
        }
        request->StartLoad(record);
        m_LoadingList.push_back(record);
        ++CurUseRequestThread;
        // The index moves only past records that are waiting. With A waiting, then B and C, B
        // starts from index 1 and its removal brings C to index 1 for the next round.
        m_QueueList.erase(m_QueueList.begin() + static_cast<std::ptrdiff_t>(index));
        LogUtils::Log("{0}-----------------------------{1}",
                      LogUtils::Printable(record->SaveFilePath), record->FileLength);
    }
}

AyncFileRequest* AsyncFileManager::GetIdleRequest() {
    if (CurUseRequestThread >= CurMaxRequestThread) {
        return nullptr;
    }
    for (const auto& request : m_RequestList) {
        if (request->State() == E_AsyncFileRequestState::Idle) {
            return request.get();
        }
    }
    // CurMaxRequestThread bounds the workers in use, MaxRequestThread the workers created. The
    // returned pointer stays valid while the list grows, because the list holds unique_ptrs.
    if (static_cast<int>(m_RequestList.size()) >= MaxRequestThread) {
        return nullptr;
    }
    auto request = std::make_unique<AyncFileRequest>(*this);
    request->OnBytesLoaded = [this](const Record& info, std::int64_t frame, std::int64_t file,
                                    std::int64_t length) {
        OnRequestBytesLoaded(info, frame, file, length);
    };
    request->OnRequestFinished = [this](E_AsyncFileResult result, const Record& info,
                                        const std::string& error) {
        OnReqeustFinished(result, info, error);
    };
    m_RequestList.push_back(std::move(request));
    return m_RequestList.back().get();
}

// Each bound belongs to the lower step: 2097152 bytes/s still gives 2, 3000000 gives 3, 5000000
// gives 4, and anything above 6291456 gives 5.
int AsyncFileManager::SmartThreadLimit(int perMinuteAverageSpeed) {
    constexpr int kMiB2 = 2097152;
    if (perMinuteAverageSpeed <= kMiB2) {
        return 2;
    }
    if (perMinuteAverageSpeed <= 2 * kMiB2) {
        return 3;
    }
    if (perMinuteAverageSpeed <= 3 * kMiB2) {
        return 4;
    }
    return 5;
}

void AsyncFileManager::ProcessThread() {
    const int speed = NetMonitor->GetPerMinuteAverageSpeed();
    // A speed of zero or one equal to the last leaves the limit alone. With MaxRequestThread at 3,
    // a speed of 5000000 asks for 4 and gets 3.
    if (speed > 0 && speed != m_LastPerMinuteAverageSpeed) {
        m_LastPerMinuteAverageSpeed = speed;
        // Never above the number of workers this manager may create.
        CurMaxRequestThread = std::min(SmartThreadLimit(speed), MaxRequestThread);
    }
}

double AsyncFileManager::RetryBackoffSeconds(int retryCount, int maxRetryTime, double unit) {
    const double backoff = retryCount <= 4 ? std::pow(2.0, retryCount) : 4.0 * retryCount;
    return std::min(backoff * (0.5 + unit), static_cast<double>(maxRetryTime));
}

double AsyncFileManager::Random(double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(m_random);
}

void AsyncFileManager::OnRequestBytesLoaded(const Record& info, std::int64_t frameLoaded,
                                            std::int64_t fileLoaded, std::int64_t fileLength) {
    NetMonitor->OnBytesLoaded(info->Url, frameLoaded, fileLoaded, fileLength);
}

void AsyncFileManager::FinishForGood(E_AsyncFileResult result, const Record& info) {
    LogUtils::LogError(std::string("AsyncFileManager: ") + LogUtils::Printable(info->Url) +
                       " failed (" + ToString(result) +
                       "): " + LogUtils::Printable(LastErrorOf(info->Url)));
    // Comes before the callbacks, so a callback may add the same url again and finds it no longer
    // pending.
    ErasePending(info->Url);
    // It leaves its group too, so the group's figures still clear when the rest succeed.
    EraseRecord(m_InsertGroupList, info);
    NetMonitor->RemoveFile(info->Priority, info->Url, info->FileLength);
    info->CallLoadCallback(result);
    if (OnLoadFileFinish) {
        // Called through a copy, because the callback may replace or clear OnLoadFileFinish, which
        // would destroy the function while it runs. The other callback sites copy for the same
        // reason.
        const FileFinishCallback callback = OnLoadFileFinish;
        callback(result, info->Url, info->SaveFilePath, info->obj);
    }
}

void AsyncFileManager::OnReqeustFinished(E_AsyncFileResult result, const Record& info,
                                         const std::string& errorInfo) {
    if (IsDebugMode) {
        LogUtils::Log("OnReqeustFinished result={0} url={1} errorMsg={2}", ToString(result),
                      LogUtils::Printable(info->Url), LogUtils::Printable(errorInfo));
    }
    // Stands before every return below: the worker's slot is free again whatever has become of the
    // record.
    --CurUseRequestThread;
    if (result != E_AsyncFileResult::Success && result != E_AsyncFileResult::Interrupt) {
        m_lastErrors[info->Url] = {errorInfo, info->LastFailure};
    }
    EraseRecord(m_LoadingList, info);
    EraseRecord(m_InsertList, info);
    switch (result) {
        case E_AsyncFileResult::Success: {
            // A transfer may still finish after AbandonQueue has emptied the map. That file has
            // already been reported with Interrupt, so it gets no second callback.
            if (!m_AllRequestDict.contains(info->Url)) {
                LogUtils::LogError("加载的文件，应该都在字典里" + LogUtils::Printable(info->Url));
                return;
            }
            m_AllLoadedtDict[info->Url] = info;
            // An entry needs both the requested digest and the identity of the file that was
            // checked. Without them an older entry for this path is dropped, as it describes the
            // file from before this download.
            if (info->Md5Str && info->VerifiedFile) {
                m_verifiedFiles[info->SaveFilePath] = {*info->Md5Str, *info->VerifiedFile};
            } else {
                m_verifiedFiles.erase(info->SaveFilePath);
            }
            NetMonitor->OnFileLoaded(info->Priority, info->Url, info->FileLength);
            ErasePending(info->Url);
            EraseRecord(m_QueueList, info);
            if (Contains(m_InsertGroupList, info)) {
                EraseRecord(m_InsertGroupList, info);
                // Runs only once no urgent file is left, so the group's figures outlast members
                // that finished earlier.
                if (m_InsertGroupList.empty()) {
                    NetMonitor->ClearGroup();
                }
            }
            info->CallLoadCallback(E_AsyncFileResult::Success);
            if (OnLoadFileFinish) {
                const FileFinishCallback callback = OnLoadFileFinish;
                callback(E_AsyncFileResult::Success, info->Url, info->SaveFilePath, info->obj);
            }
            // Asked after the callbacks above, so one that queues a further file puts off
            // OnAllFileLoaded.
            if (IsAllFileLoaded()) {
                NetMonitor->Reset();
                if (OnAllFileLoaded) {
                    const std::function<void()> callback = OnAllFileLoaded;
                    callback();
                }
            }
            return;
        }
        case E_AsyncFileResult::Interrupt:
            // A short random wait; RetryCount stays as it was, so being interrupted costs no
            // attempt.
            info->NextRetryTime = Now() + Random(0.1, 0.5);
            break;
        default:
            // Raised before the wait is computed, so the first failure counts as 1: a draw of 0.5
            // gives 2 s, plus up to half a second from the last term.
            ++info->RetryCount;
            info->NextRetryTime =
                Now() + RetryBackoffSeconds(info->RetryCount, MaxRetryTime, Random(0.0, 1.0)) +
                Random(0.0, 0.5);
            break;
    }
    if (!m_AllRequestDict.contains(info->Url)) {
        return;  // cleared meanwhile: nothing to retry or report
    }
    const bool definitive = result != E_AsyncFileResult::Interrupt &&
                            info->LastFailure != E_AsyncFailureKind::Retryable;
    // An interruption is no failure: it never ends a file, whatever its retry count.
    if (!definitive && (result == E_AsyncFileResult::Interrupt || info->MaxRetryCount == -1 ||
                        info->RetryCount < info->MaxRetryCount)) {
        // With MaxRetryCount 3 the first and second failures come here and the third ends the
        // file; 0 ends it at the first, and -1 sets no limit. The next ProcessInsertList puts the
        // record back into the queue.
        m_InsertList.push_back(info);
        return;
    }
    // Takes the failed file out of the map first, so AbandonQueue collects only the others and
    // doesn't report this one twice.
    FinishForGood(result, info);
    if (definitive && StopOnDefinitiveFailure) {
        AbandonQueue(info);
    }
}

void AsyncFileManager::AbandonQueue(const Record& failed) {
    std::vector<Record> pending;
    pending.reserve(m_AllRequestDict.size());
    // The copied pointers keep the records alive once the map is cleared, and let the callbacks
    // below add files without disturbing the loop. They come in the map's order, which is
    // unspecified.
    for (const auto& [url, record] : m_AllRequestDict) {
        pending.push_back(record);
    }
    if (pending.empty()) {
        return;
    }
    const bool noSpace = failed->LastFailure == E_AsyncFailureKind::NoSpace;
    LogUtils::LogError("AsyncFileManager: " + std::to_string(pending.size()) +
                       " pending files stopped after the definitive failure of " +
                       LogUtils::Printable(failed->Url) +
                       (noSpace ? "; their partial files are removed" : ""));
    // Out of the map first: the interrupted workers' reports then find
    // nothing to retry, and the callbacks below cannot meet a half-stopped queue.
    ClearPending();
    // m_LoadingList and CurUseRequestThread are left alone: the interrupted workers' reports,
    // still to come, bring them up to date.
    m_InsertList.clear();
    m_QueueList.clear();
    m_InsertGroupList.clear();
    InterruptAll();
    for (const Record& record : pending) {
        // After other definitive failures the partial files stay on disk.
        if (noSpace) {
            // A running transfer may still write through its descriptor; the
            // name goes now and the blocks when it closes.
            const std::string temp = GetTempFilePath(record->SaveFilePath);
            ::unlink(temp.c_str());
            ::unlink(ValidatorPathOf(temp).c_str());
        }
        NetMonitor->RemoveFile(record->Priority, record->Url, record->FileLength);
        record->CallLoadCallback(E_AsyncFileResult::Interrupt);
        if (OnLoadFileFinish) {
            const FileFinishCallback callback = OnLoadFileFinish;
            callback(E_AsyncFileResult::Interrupt, record->Url, record->SaveFilePath, record->obj);
        }
    }
}

}  // namespace Engine::Framework::Net
