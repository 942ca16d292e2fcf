// The vocabulary of the download manager: file priorities, the outcome of one
// download attempt, and AsyncRequestInfo, the record of one file to download.
//
// Thread rule: records are created, changed and read on the main thread only;
// a worker copies what its transfer thread needs when an attempt starts.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/FileIo.h"

namespace Engine::Framework::Net {

// A higher value is more urgent; only one priority level downloads at a time.
enum class E_AsyncFilePriority : int {
    None = 0,    // not pending
    Normal = 1,  // background files (AddNormalFile)
    UI = 2,      // files a user interface waits for
    Scene = 3,   // files a scene waits for
    Custom = 4,  // the most urgent files
};

// The outcome of one download attempt. Values are stable: they appear in logs.
enum class E_AsyncFileResult : int {
    None = 0,           // attempt still running
    StartError = 1,     // the temporary file or the request could not be set up; retry may help
    ResponseError = 2,  // no usable response (connection, TLS, status outside 2xx); retry may help
    StreamError = 3,    // the body broke off or the temporary file could not be written;
                        // the temporary file stays, so a retry resumes
    MD5Error = 4,       // the digest differs; the temporary file is gone, a retry starts over
    MoveFileError = 5,  // the verified file could not be renamed onto its target
    Timeout = 6,        // no data for TimeOut milliseconds; a retry resumes
    Interrupt = 7,      // stopped by the manager; not counted as a failure
    Success = 8,        // complete, verified and in place
};

// Whether a failed attempt is worth repeating. A failure that another attempt
// would only repeat (the server refused the file, the bytes are not the
// promised ones, more arrived than the file may have, the disk is full) is
// Definitive: the file fails for good at once and, with
// AsyncFileManager::StopOnDefinitiveFailure, the rest of the queue stops too.
enum class E_AsyncFailureKind : int {
    Retryable = 0,
    Definitive = 1,
    NoSpace = 2,  // definitive; the partial files of the queue are removed
};

const char* ToString(E_AsyncFilePriority priority);
const char* ToString(E_AsyncFileResult result);

using AsyncFileLoadCallback = std::function<void(E_AsyncFileResult result, const std::string& url,
                                                 const std::string& savePath)>;

// One file to download; the url is its key in the manager.
struct AsyncRequestInfo {
    std::string Url;
    std::string SaveFilePath;
    // 32 lower-case hexadecimal digits; absent: no verification. A present but
    // empty digest never matches.
    std::optional<std::string> Md5Str;
    E_AsyncFilePriority Priority = E_AsyncFilePriority::Normal;
    // Fails for good at the MaxRetryCount-th failed attempt (the first when 0); -1: unlimited.
    int MaxRetryCount = 0;
    int RetryCount = 0;          // failed attempts so far; interruptions do not count
    double NextRetryTime = 0.0;  // seconds on the real-time clock since start-up
    // Expected size given by the caller (progress totals); with
    // AsyncFileManager::FileLengthIsCapacity also the most bytes the file may have.
    std::int64_t FileLength = 0;
    std::int64_t ContentLength = -1;  // length announced by the last response
    // How the last failed attempt failed (Retryable for interruptions and successes).
    E_AsyncFailureKind LastFailure = E_AsyncFailureKind::Retryable;
    // After a verified success: the saved file's identity as it was hashed.
    std::optional<rt::FileIdentity> VerifiedFile;
    // Called in order when the file reaches its final outcome; InsertFile adds to it.
    std::vector<AsyncFileLoadCallback> LoadCallback;
    std::any obj;  // the caller's tag, handed back through OnLoadFileFinish

    void CallLoadCallback(E_AsyncFileResult result) const;
};

}  // namespace Engine::Framework::Net
