#include "framework/net/DownloadTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/AtomicFileWriter.h"
#include "base/CurlSetup.h"
#include "base/FileIo.h"
#include "base/WriteAll.h"
#include "framework/net/AsyncFileHelper.h"
#include "framework/net/DownloadHasher.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework::Net {
namespace {

constexpr int kPollMs = 1000;  // the thread wakes at least this often; a stop wakes it at once
// libcurl's receive buffer never goes below this: 10 KiB reads halve the
// throughput of five parallel loopback downloads (measured by the download
// benchmark), 256 KiB and 1 MiB measured no faster, and 64 KiB per attempt
// is still little memory.
constexpr long kMinReceiveBuffer = 64 * 1024;
// Write-back of the temporary file is started every this many bytes.
constexpr std::int64_t kWriteBackStep = 8 * 1024 * 1024;

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool Is2xx(long code) {
    return code >= 200 && code < 300;
}

// A client error names the request itself: asking again gets the same answer.
// 408 (request time-out) and 429 (too many requests) ask for a later retry.
bool IsDefinitiveStatus(long code) {
    return code >= 400 && code < 500 && code != 408 && code != 429;
}

bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// "bytes START-END/TOTAL"; TOTAL may be "*" (unknown, -1).
struct ContentRange {
    std::int64_t start = -1;
    std::int64_t total = -1;
};

std::optional<ContentRange> ParseContentRange(const std::string& value) {
    const char* p = value.c_str();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (strncasecmp(p, "bytes ", 6) != 0) {
        return std::nullopt;
    }
    p += 6;
    char* end = nullptr;
    ContentRange range;
    range.start = std::strtoll(p, &end, 10);
    if (end == p || *end != '-' || range.start < 0) {
        return std::nullopt;
    }
    const char* slash = std::strchr(end, '/');
    if (slash == nullptr) {
        return std::nullopt;
    }
    if (slash[1] != '*') {
        char* totalEnd = nullptr;
        range.total = std::strtoll(slash + 1, &totalEnd, 10);
        if (totalEnd == slash + 1) {
            return std::nullopt;
        }
    }
    return range;
}

}  // namespace

DownloadTransfer::DownloadTransfer(AsyncStateInfo& attempt)
    : m_attempt(attempt), m_offset(attempt.ResumeOffset), m_writeBackFrom(attempt.ResumeOffset) {
    if (m_attempt.Md5Str.has_value()) {
        m_digest = std::make_unique<DownloadHasher>();
    }
}

DownloadTransfer::~DownloadTransfer() {
    (void)m_attempt.TempFileFd.Close();  // an abandoned attempt; its close error has no reader
}

void DownloadTransfer::Run() {
    if (!HashPrefix()) {
        Fail(E_AsyncFileResult::MD5Error, "hashing the kept part failed");
    }
    PassEnd end = PassEnd::Finished;
    if (!m_failed) {
        end = RunPass();
        if (end == PassEnd::Restart) {
            end = RestartFromZero() ? RunPass() : PassEnd::Finished;
        }
    }
    struct stat st {};
    if ((m_failed || end == PassEnd::Stopped) && m_attempt.TempFileFd.valid() &&
        ::fstat(m_attempt.TempFileFd.get(), &st) == 0 && st.st_size == 0) {
        m_discard = true;  // nothing to resume from
    }
    // Every byte is in: the attempt leaves Running before the sync, so the
    // silence time-out never counts the disk's time against the server.
    const bool complete = end != PassEnd::Stopped && !m_failed && m_attempt.TryFinish();
    const bool closed = complete ? SyncAndClose() : CloseFile();
    if (m_discard) {
        DiscardTempFile();
    }
    if (!complete) {
        // The stop's own result, the failure, or an interruption or time-out
        // that came before the end of the body is set already.
        return;
    }
    if (!closed) {
        FailWrite("sync");
        if (m_discard) {
            DiscardTempFile();
        }
        return;
    }
    FinishSuccess();
}

bool DownloadTransfer::HashPrefix() {
    if (!m_digest || m_offset <= 0) {
        return true;
    }
    std::vector<char> buffer(1 << 16);
    std::int64_t position = 0;
    while (position < m_offset && !m_attempt.IsStopRequested()) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(m_offset - position, buffer.size()));
        const ssize_t n = ::pread(m_attempt.TempFileFd.get(), buffer.data(), want, position);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        m_digest->Add(buffer.data(), static_cast<std::size_t>(n));
        position += n;
    }
    return true;
}

bool DownloadTransfer::SetUpRequest(CURL* easy, curl_slist** headers) {
    const bool https = rt::IsHttpsUrl(m_attempt.Url);
    *headers = curl_slist_append(*headers, "Content-Type: application/x-www-form-urlencoded");
    *headers = curl_slist_append(*headers, "Accept: Get");
    if (m_attempt.NoCacheValue.has_value()) {
        *headers =
            curl_slist_append(*headers, ("t: " + std::to_string(*m_attempt.NoCacheValue)).c_str());
    }
    if (*headers == nullptr) {
        return false;
    }
    const std::string range = std::to_string(m_offset) + "-";
    rt::CurlCommonOptions common;
    common.maxRedirects = kMaxRedirects;
    common.extraCaFile = &m_attempt.ExtraCaFile;
    common.connectTimeoutMs = m_attempt.ConnectTimeoutMs;
    bool ok = ConfigureCurlCommon(easy, m_attempt.Url, common).ok() &&
              curl_easy_setopt(easy, CURLOPT_HTTPHEADER, *headers) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloadTransfer::HeaderCallback) ==
                  CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadTransfer::WriteCallback) ==
                  CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
              curl_easy_setopt(
                  easy, CURLOPT_BUFFERSIZE,
                  std::max(static_cast<long>(m_attempt.BufferSize), kMinReceiveBuffer)) == CURLE_OK;
    if (ok && m_attempt.LowSpeedBytesPerSecond > 0 && m_attempt.LowSpeedSeconds > 0) {
        ok = curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, m_attempt.LowSpeedBytesPerSecond) ==
                 CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, m_attempt.LowSpeedSeconds) == CURLE_OK;
    }
    if (ok && https) {
        ok = curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                              static_cast<long>(CURL_HTTP_VERSION_1_0)) == CURLE_OK;
    }
    if (ok && m_offset > 0) {
        ok = curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()) == CURLE_OK;  // copied by libcurl
        // A file that changed since the kept part was written comes back whole.
        *headers = curl_slist_append(*headers, ("If-Range: " + m_attempt.ResumeValidator).c_str());
        ok = *headers != nullptr;
    }
    return ok;
}

DownloadTransfer::PassEnd DownloadTransfer::RunPass() {
    m_contentRange.clear();
    m_bodyAccepted = false;
    m_responseStarted = false;
    m_restart = false;
    m_bodyBytes = 0;
    m_expectedBody = -1;
    m_expectedSize = -1;

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    PassEnd end = PassEnd::Finished;
    if (easy == nullptr || multi == nullptr || !SetUpRequest(easy, &headerList) ||
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer) != CURLE_OK ||
        curl_multi_add_handle(multi, easy) != CURLM_OK) {
        Fail(E_AsyncFileResult::StartError, "setting up the request failed");
    } else {
        m_easy = easy;
        m_attempt.SetWakeHandle(multi);
        CURLcode code = CURLE_OK;
        bool finished = false;
        while (!finished) {
            if (m_attempt.IsStopRequested()) {
                end = PassEnd::Stopped;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                finished = true;
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                    finished = true;
                }
            }
            if (!finished && curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                finished = true;
            }
        }
        m_attempt.SetWakeHandle(nullptr);
        if (end != PassEnd::Stopped) {
            if (m_restart && !m_failed) {
                end = PassEnd::Restart;
            } else {
                Evaluate(code, errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
            }
        }
        curl_multi_remove_handle(multi, easy);
        m_easy = nullptr;
    }
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
    return end;
}

std::size_t DownloadTransfer::HeaderCallback(char* data, std::size_t size, std::size_t count,
                                             void* self) {
    const std::size_t bytes = size * count;
    return static_cast<DownloadTransfer*>(self)->OnHeaderLine(data, bytes) ? bytes : 0;
}

std::size_t DownloadTransfer::WriteCallback(char* data, std::size_t size, std::size_t count,
                                            void* self) {
    return static_cast<DownloadTransfer*>(self)->OnBody(data, size * count);
}

bool DownloadTransfer::OnHeaderLine(const char* data, std::size_t size) {
    const std::string_view line(data, size);
    if (line.starts_with("HTTP/")) {
        // A new response of the redirect chain begins.
        m_contentRange.clear();
        m_etag.clear();
        m_lastModified.clear();
        return true;
    }
    if (line == "\r\n" || line == "\n") {
        return OnHeadersComplete();
    }
    const auto valueOf = [&](std::string_view name, std::string& value) {
        if (size <= name.size() || strncasecmp(data, name.data(), name.size()) != 0) {
            return;
        }
        std::string_view text = line.substr(name.size());
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        while (!text.empty() &&
               (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
            text.remove_suffix(1);
        }
        value = std::string(text);
    };
    valueOf("content-range:", m_contentRange);
    valueOf("etag:", m_etag);
    valueOf("last-modified:", m_lastModified);
    return true;
}

bool DownloadTransfer::OnHeadersComplete() {
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) {
        return true;  // an interim answer; the real one follows
    }
    if (status >= 300 && status < 400) {
        return true;  // libcurl follows it, or the final status check refuses it
    }
    if (status == 416 && m_offset > 0) {
        m_restart = true;  // the kept part is longer than the remote file
        return false;
    }
    if (!Is2xx(status)) {
        Fail(E_AsyncFileResult::ResponseError, "HTTP status " + std::to_string(status),
             IsDefinitiveStatus(status) ? E_AsyncFailureKind::Definitive
                                        : E_AsyncFailureKind::Retryable);
        return false;
    }
    m_responseStarted = true;
    curl_off_t length = -1;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    m_expectedBody = length;
    m_attempt.ContentLength.store(length, std::memory_order_relaxed);
    if (status == 206) {
        const auto range = ParseContentRange(m_contentRange);
        if (!range) {
            m_discard = true;
            Fail(E_AsyncFileResult::ResponseError,
                 "206 without a usable Content-Range: " + m_contentRange);
            return false;
        }
        if (range->start == 0 && m_offset > 0) {
            if (!RestartFromZero()) {
                return false;
            }
        } else if (range->start != m_offset) {
            m_discard = true;
            Fail(E_AsyncFileResult::ResponseError, "206 from byte " + std::to_string(range->start) +
                                                       " for a request from byte " +
                                                       std::to_string(m_offset));
            return false;
        }
        m_expectedSize = range->total;
    } else if (m_offset > 0 && !RestartFromZero()) {
        return false;  // the whole file came back: write it from the start
    }
    constexpr const char* kDeclared = "the response declares a file of";
    if (!FitsCapacity(m_expectedSize, kDeclared, E_AsyncFileResult::ResponseError) ||
        (m_expectedBody >= 0 &&
         !FitsCapacity(m_offset + m_expectedBody, kDeclared, E_AsyncFileResult::ResponseError))) {
        return false;
    }
    KeepValidator();
    m_bodyAccepted = true;
    return true;
}

void DownloadTransfer::KeepValidator() {
    // A weak ETag may not be used with If-Range; Last-Modified stands in.
    const std::string& validator =
        !m_etag.empty() && !m_etag.starts_with("W/") ? m_etag : m_lastModified;
    const std::string& path = m_attempt.ValidatorFilePath;
    ::unlink(path.c_str());  // a stale validator must never vouch for the new bytes
    if (validator.empty() || validator.size() > AsyncStateInfo::kMaxValidatorBytes) {
        return;  // no resume for this file: the next attempt starts over
    }
    // Put in place by a rename, which replaces a link planted at the name
    // instead of following it. Not synced: a validator lost in a crash only
    // costs a restart from the first byte.
    rt::AtomicFileWriter writer;
    rt::Status status = writer.Open(path);
    if (status.ok()) {
        status = writer.Write(validator.data(), validator.size());
    }
    if (status.ok()) {
        (void)writer.Commit(rt::AtomicFileWriter::Sync::None);  // failed: no resume, as above
    }
}

std::size_t DownloadTransfer::OnBody(const char* data, std::size_t size) {
    if (!m_bodyAccepted) {
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        Fail(E_AsyncFileResult::ResponseError, "HTTP status " + std::to_string(status));
        return 0;
    }
    if (!FitsCapacity(m_offset + m_bodyBytes + static_cast<std::int64_t>(size),
                      "the body grows the file to", E_AsyncFileResult::StreamError)) {
        return 0;
    }
    if (!rt::WriteAll(m_attempt.TempFileFd.get(), data, size)) {
        FailWrite("write");
        return 0;
    }
    if (m_digest) {
        m_digest->Add(data, size);
    }
    m_bodyBytes += static_cast<std::int64_t>(size);
    StartWriteBack();
    m_attempt.BytesLoaded.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    m_attempt.FrameLoaded.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    return size;
}

bool DownloadTransfer::RestartFromZero() {
    if (::ftruncate(m_attempt.TempFileFd.get(), 0) != 0 ||
        ::lseek(m_attempt.TempFileFd.get(), 0, SEEK_SET) != 0) {
        Fail(E_AsyncFileResult::StreamError, ErrnoText("truncate"));
        return false;
    }
    m_offset = 0;
    m_writeBackFrom = 0;
    if (m_digest) {
        m_digest->Restart();
    }
    return true;
}

bool DownloadTransfer::FitsCapacity(std::int64_t size, const char* what, E_AsyncFileResult result) {
    if (m_attempt.Capacity < 0 || size <= m_attempt.Capacity) {
        return true;
    }
    m_discard = true;  // what it holds is not the promised file
    Fail(result,
         std::string(what) + " " + std::to_string(size) + " bytes; it may have at most " +
             std::to_string(m_attempt.Capacity),
         E_AsyncFailureKind::Definitive);
    return false;
}

void DownloadTransfer::FailWrite(const char* what) {
    const int error = errno;
    const bool full = IsDiskFull(error);
    if (full) {
        m_discard = true;  // a partial file would keep the disk full
    }
    errno = error;
    Fail(E_AsyncFileResult::StreamError, ErrnoText(what),
         full ? E_AsyncFailureKind::NoSpace : E_AsyncFailureKind::Retryable);
}

void DownloadTransfer::Fail(E_AsyncFileResult result, const std::string& message,
                            E_AsyncFailureKind kind) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    const std::string text = m_attempt.Url + " " + message;
    if (m_attempt.IsDebug) {
        if (result == E_AsyncFileResult::StreamError) {
            LogUtils::LogError("文件流响应异常" + LogUtils::Printable(text));
        } else {
            LogUtils::LogError(LogUtils::Printable(m_attempt.Url + "  " + message));
        }
    }
    m_attempt.SetResult(result, text, kind);
}

void DownloadTransfer::Evaluate(int curlCode, const std::string& curlMessage) {
    if (m_failed) {
        return;  // a callback already said why it stopped the transfer
    }
    if (curlCode == CURLE_OPERATION_TIMEDOUT && m_responseStarted) {
        // The body came slower than the low-speed limit: as good as silent.
        Fail(E_AsyncFileResult::Timeout, curlMessage);
        return;
    }
    if (curlCode != CURLE_OK) {
        std::string message = curlMessage;
        if (curlCode == CURLE_UNSUPPORTED_PROTOCOL || curlCode == CURLE_TOO_MANY_REDIRECTS) {
            char* next = nullptr;
            curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &next);
            message = "redirect refused" +
                      (next != nullptr ? " to " + std::string(next) : std::string()) + ": " +
                      curlMessage;
        }
        Fail(m_responseStarted ? E_AsyncFileResult::StreamError : E_AsyncFileResult::ResponseError,
             message);
        return;
    }
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (!Is2xx(status) || !m_responseStarted) {
        Fail(E_AsyncFileResult::ResponseError, "HTTP status " + std::to_string(status));
        return;
    }
    if (m_expectedBody >= 0 && m_bodyBytes != m_expectedBody) {
        Fail(E_AsyncFileResult::StreamError, "body ended after " + std::to_string(m_bodyBytes) +
                                                 " of " + std::to_string(m_expectedBody) +
                                                 " bytes");
        return;
    }
    if (m_expectedSize >= 0 && m_offset + m_bodyBytes != m_expectedSize) {
        Fail(E_AsyncFileResult::StreamError, "file has " + std::to_string(m_offset + m_bodyBytes) +
                                                 " of " + std::to_string(m_expectedSize) +
                                                 " bytes");
    }
}

void DownloadTransfer::StartWriteBack() {
    // The file is synced before it is renamed; asking the kernel to start
    // writing each finished stretch now lets the disk work while the rest
    // arrives, so the final sync waits only for the last stretch.
    const std::int64_t end = m_offset + m_bodyBytes;
    if (!m_attempt.SyncFile || end - m_writeBackFrom < kWriteBackStep) {
        return;
    }
    ::sync_file_range(m_attempt.TempFileFd.get(), m_writeBackFrom, end - m_writeBackFrom,
                      SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = end;
}

bool DownloadTransfer::SyncAndClose() {
    // Synced before the rename, like every atomic write: a crash after it
    // finds the whole verified file at the target, never a torn one.
    const int fd = m_attempt.TempFileFd.get();
    if (fd >= 0) {
        m_written = rt::IdentityOfFd(fd);
        if (m_attempt.SyncFile && ::fdatasync(fd) != 0) {
            const int error = errno;
            CloseFile();
            errno = error;
            return false;
        }
    }
    return CloseFile();
}

bool DownloadTransfer::CloseFile() {
    return m_attempt.TempFileFd.Close();
}

void DownloadTransfer::DiscardTempFile() {
    ::unlink(m_attempt.TempFilePath.c_str());
    ::unlink(m_attempt.ValidatorFilePath.c_str());
}

void DownloadTransfer::FinishSuccess() {
    if (m_attempt.IsDebug) {
        LogUtils::LogError("加载文件成功" + LogUtils::Printable(m_attempt.Url));
    }
    if (m_digest) {
        const std::optional<std::string> computed = m_digest->Finish();
        if (!computed) {
            m_attempt.SetResult(E_AsyncFileResult::MD5Error,
                                m_attempt.Url + " computing the digest failed");
            return;
        }
        if (!AsyncFileHelper::IsMD5Equal(*computed, *m_attempt.Md5Str)) {
            DiscardTempFile();
            // The whole file came in this attempt, so the server holds other
            // bytes than promised; a mismatch of a resumed file may lie in the
            // kept part, which the next attempt fetches afresh.
            m_attempt.SetResult(
                E_AsyncFileResult::MD5Error,
                LogUtils::FormatMessage("md5 not Equal fileMD5={0} requireMD5={1}", *computed,
                                        *m_attempt.Md5Str),
                m_offset == 0 ? E_AsyncFailureKind::Definitive : E_AsyncFailureKind::Retryable);
            return;
        }
    }
    // Only the file written through our descriptor may land on the target.
    const std::optional<rt::FileIdentity> atTemp = rt::IdentityOfFile(m_attempt.TempFilePath);
    if (!m_written || !atTemp || atTemp->device != m_written->device ||
        atTemp->inode != m_written->inode) {
        m_attempt.SetResult(E_AsyncFileResult::MoveFileError,
                            m_attempt.Url + " the temporary file was replaced while downloading");
        return;
    }
    // rename replaces the target in one step, so a failure leaves the installed file intact.
    if (::rename(m_attempt.TempFilePath.c_str(), m_attempt.TargetFilePath.c_str()) != 0) {
        const std::string message = ErrnoText("rename");
        if (m_attempt.IsDebug) {
            LogUtils::LogError(LogUtils::Printable(m_attempt.Url + " " + message));
        }
        m_attempt.SetResult(E_AsyncFileResult::MoveFileError, m_attempt.Url + " " + message);
        return;
    }
    ::unlink(m_attempt.ValidatorFilePath.c_str());
    if (m_digest) {
        // The rename keeps inode and times: while the target still shows these,
        // it holds the bytes just hashed.
        m_attempt.VerifiedFile = m_written;
    }
    // The rename reaches the disk with its folder's own sync; the verified
    // file is in place either way, so a failed folder sync is not a failed download.
    if (m_attempt.SyncFile) {
        (void)rt::SyncFolder(std::filesystem::path(m_attempt.TargetFilePath).parent_path());
    }
    if (m_attempt.IsDebug) {
        LogUtils::LogError("文件验证成功 " +
                           LogUtils::Printable(m_attempt.Url + "  " + m_attempt.TargetFilePath));
    }
    m_attempt.SetResult(E_AsyncFileResult::Success);
}

}  // namespace Engine::Framework::Net
