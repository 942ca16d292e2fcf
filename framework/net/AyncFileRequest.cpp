#include "framework/net/AyncFileRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "base/FileIo.h"
#include "base/HttpSettings.h"
#include "framework/net/AsyncFileManager.h"
#include "framework/platform/TimeTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework::Net {
namespace {

int RandomNoCacheValue() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 2147483646)(generator);
}

// The validator kept beside a temporary file, when there is a usable one.
// Not through a link: its target's bytes would go to the server as a header.
std::optional<std::string> ReadValidator(const std::string& path) {
    const rt::Result<std::string> read = rt::ReadWholeFile(
        path, {.maxBytes = AsyncStateInfo::kMaxValidatorBytes, .followLinks = false});
    if (!read.ok() || read.value().empty() ||
        read.value().find_first_of("\r\n") != std::string::npos) {
        return std::nullopt;  // none, planted, too long, or not a header value
    }
    return read.value();
}

// Milliseconds since the file's last write, measured on the runtime's wall clock.
std::int64_t AgeMillis(const struct stat& st) {
    const std::int64_t modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return rt::Engine::Get().clock().UtcNowMillis() - modified;
}

}  // namespace

AyncFileRequest::AyncFileRequest(AsyncFileManager& manager) : AsyncManager(&manager) {
    if (AyncFileManagerMono* mono = manager.ManagerMono()) {
        m_subscription = mono->Subscribe([this] { Update(); });
    }
}

AyncFileRequest::~AyncFileRequest() {
    Dispose();
}

E_AsyncFileRequestState AyncFileRequest::State() const {
    return m_AsyncState ? m_AsyncState->State.load(std::memory_order_acquire)
                        : E_AsyncFileRequestState::Idle;
}

bool AyncFileRequest::OpenTempFile(AsyncStateInfo& attempt, std::string& error) const {
    const char* path = attempt.TempFilePath.c_str();
    std::int64_t offset = 0;
    int fd = -1;
    struct stat st {};
    // lstat and O_NOFOLLOW: a link planted at the temporary name is removed,
    // never followed, so nothing outside the target's folder is written.
    const bool kept = ::lstat(path, &st) == 0;
    if (kept && !S_ISREG(st.st_mode)) {
        ::unlink(path);
    }
    const std::optional<std::string> validator = ReadValidator(attempt.ValidatorFilePath);
    if (AsyncManager->UseDownloadResume && kept && S_ISREG(st.st_mode) && validator) {
        const auto expire =
            std::chrono::duration_cast<std::chrono::milliseconds>(AsyncManager->TempFileExpireTime);
        if (AgeMillis(st) > expire.count()) {
            ::unlink(path);
        }
        fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
            // The last stored byte is asked for again: a byte torn by a crash is rewritten.
            offset = static_cast<std::int64_t>(st.st_size) - 1;
            attempt.ResumeValidator = *validator;
        }
    } else {
        // A fresh file rather than O_TRUNC: see the cut below. A kept file
        // without its validator may hold an older version: it starts over.
        ::unlink(path);
        fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    if (offset == 0) {
        ::unlink(attempt.ValidatorFilePath.c_str());
    }
    if (fd < 0) {
        error = std::string("open ") + attempt.TempFilePath + ": " + std::strerror(errno);
        return false;
    }
    attempt.TempFileFd = rt::UniqueFd(fd);  // the attempt closes it from here on
    // Cut only a file that is longer: on ext4 any truncation to zero length
    // (even of an empty file) makes the final close allocate and start writing
    // back every block written since, which took 0.5 s of a 0.9 s download of
    // five 100 MiB files (measured by the download benchmark).
    if (::fstat(fd, &st) != 0) {
        error = std::string("stat ") + attempt.TempFilePath + ": " + std::strerror(errno);
        return false;
    }
    if ((st.st_size != offset && ::ftruncate(fd, offset) != 0) ||
        ::lseek(fd, offset, SEEK_SET) != offset) {
        error = std::string("position ") + attempt.TempFilePath + ": " + std::strerror(errno);
        return false;
    }
    attempt.ResumeOffset = offset;
    attempt.IsResumeStart = offset > 0;
    return true;
}

void AyncFileRequest::StartLoad(std::shared_ptr<AsyncRequestInfo> info) {
    m_RequestInfo = std::move(info);
    auto attempt = std::make_unique<AsyncStateInfo>();
    attempt->Url = m_RequestInfo->Url;
    attempt->Md5Str = m_RequestInfo->Md5Str;
    attempt->TargetFilePath = m_RequestInfo->SaveFilePath;
    attempt->TempFilePath = AsyncManager->GetTempFilePath(m_RequestInfo->SaveFilePath);
    attempt->ValidatorFilePath = AsyncFileManager::ValidatorPathOf(attempt->TempFilePath);
    attempt->ConnectTimeoutMs = std::max(AsyncManager->TimeOut, 0);
    attempt->IsDebug = AsyncManager->IsDebugMode;
    attempt->SyncFile = AsyncManager->SyncFinishedFiles;
    attempt->BufferSize = AsyncManager->DownloadBufferSize;
    attempt->ExtraCaFile = rt::HttpSettings::extraCaFile();
    if (AsyncManager->FileLengthIsCapacity) {
        attempt->Capacity = std::max<std::int64_t>(m_RequestInfo->FileLength, 0);
    }
    attempt->LowSpeedBytesPerSecond = std::max(AsyncManager->LowSpeedLimit, 0);
    attempt->LowSpeedSeconds = std::max(AsyncManager->LowSpeedTime, 0);
    if (AsyncManager->NoCache) {
        attempt->NoCacheValue = RandomNoCacheValue();
    }
    m_LastResponseTime = TimeTools::TickCount();

    std::string error;
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::path(attempt->TargetFilePath).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
    }
    if (ec) {
        error = "create folder " + folder.string() + ": " + ec.message();
    }
    const bool opened = !ec && OpenTempFile(*attempt, error);
    m_AsyncState = std::move(attempt);
    if (!opened) {
        const std::string text = m_AsyncState->Url + " " + error;
        if (m_AsyncState->IsDebug) {
            LogUtils::LogError(LogUtils::Printable(text));
        }
        m_AsyncState->SetResult(E_AsyncFileResult::StartError, text);
        m_AsyncState->Done.store(true, std::memory_order_release);  // reported by the next update
        return;
    }
    m_LastResponseTime = TimeTools::TickCount();
    try {
        m_AsyncState->Launch();
    } catch (const std::exception& e) {
        // No thread could be started: the attempt fails like a file that cannot be opened.
        const std::string text = m_AsyncState->Url + " " + e.what();
        LogUtils::LogError(LogUtils::Printable(text));
        m_AsyncState->SetResult(E_AsyncFileResult::StartError, text);
        m_AsyncState->Done.store(true, std::memory_order_release);
    }
}

void AyncFileRequest::End(E_AsyncFileResult result) {
    if (m_AsyncState && m_AsyncState->TryFinish()) {
        m_AsyncState->SetResult(result);
        m_AsyncState->RequestStop();
    }
}

void AyncFileRequest::Interrupt() {
    End(E_AsyncFileResult::Interrupt);
}

void AyncFileRequest::Timeout() {
    if (m_AsyncState && m_AsyncState->TryFinish()) {
        m_AsyncState->SetResult(
            E_AsyncFileResult::Timeout,
            m_AsyncState->Url + " no data for " + std::to_string(AsyncManager->TimeOut) + " ms");
        m_AsyncState->RequestStop();
    }
}

void AyncFileRequest::Update() {
    if (!m_AsyncState || AsyncManager == nullptr) {
        return;
    }
    AsyncStateInfo& attempt = *m_AsyncState;
    const std::int64_t frameLoaded = attempt.FrameLoaded.exchange(0, std::memory_order_acq_rel);
    if (OnBytesLoaded) {
        OnBytesLoaded(m_RequestInfo, frameLoaded,
                      attempt.BytesLoaded.load(std::memory_order_relaxed),
                      attempt.ContentLength.load(std::memory_order_relaxed));
    }
    const std::int64_t now = TimeTools::TickCount();
    if (frameLoaded > 0) {
        m_LastResponseTime = now;
    }
    if (attempt.Result.load(std::memory_order_acquire) == E_AsyncFileResult::None &&
        AsyncManager->TimeOut > 0 && now - m_LastResponseTime >= AsyncManager->TimeOut) {
        Timeout();
    }
    if (!attempt.Done.load(std::memory_order_acquire)) {
        return;  // the transfer thread still holds the transfer or the file
    }
    attempt.Join();
    E_AsyncFileResult result = attempt.Result.load(std::memory_order_acquire);
    std::string errorInfo = attempt.ErrorInfo();
    if (result == E_AsyncFileResult::None) {
        result = E_AsyncFileResult::StreamError;  // a transfer never ends without a result; be safe
        errorInfo = attempt.Url + " transfer ended without a result";
    }
    m_RequestInfo->ContentLength = attempt.ContentLength.load(std::memory_order_relaxed);
    m_RequestInfo->LastFailure = attempt.FailureKind();
    m_RequestInfo->VerifiedFile = attempt.VerifiedFile;
    m_AsyncState.reset();  // Idle from here on
    if (OnRequestFinished) {
        // The callback may dispose this worker: nothing of it is touched afterwards.
        const FinishedCallback callback = OnRequestFinished;
        const std::shared_ptr<AsyncRequestInfo> info = m_RequestInfo;
        callback(result, info, errorInfo);
    }
}

void AyncFileRequest::Reset() {
    m_AsyncState.reset();
    m_RequestInfo.reset();
}

void AyncFileRequest::Dispose() {
    if (AsyncManager != nullptr && m_subscription >= 0) {
        if (AyncFileManagerMono* mono = AsyncManager->ManagerMono()) {
            mono->Unsubscribe(m_subscription);
        }
    }
    m_subscription = -1;
    OnRequestFinished = nullptr;
    OnBytesLoaded = nullptr;
    m_AsyncState.reset();  // stops and joins the transfer thread
    m_RequestInfo.reset();
    AsyncManager = nullptr;
}

}  // namespace Engine::Framework::Net
