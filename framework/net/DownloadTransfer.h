// DownloadTransfer: the work of one download attempt on its own thread.
//
// It hashes the kept prefix of the temporary file, runs one libcurl transfer
// (its own multi handle, so the main thread can wake it to stop), writes the
// body straight into the temporary file while feeding the digest, checks the
// response (status, Content-Range, announced length), closes the file and,
// when everything arrived, verifies the digest and renames the file onto its
// target. Every outcome ends in AsyncStateInfo::SetResult. The digest is fed
// to a DownloadHasher, which hashes on a thread of its own while the next
// bytes arrive, so five downloads hash on five cores.
//
// Response rules beyond a plain GET:
// - a 200 answer to a range request, or a 206 from byte 0, rewrites the
//   temporary file from its start with a fresh digest;
// - a 206 from any other byte than the one asked for is a ResponseError and
//   the temporary file is discarded;
// - a 416 (the temporary file is longer than the remote one) discards the
//   temporary file and asks again from byte 0, once per attempt;
// - a body shorter than announced is a StreamError that keeps the file;
// - redirects are followed at most kMaxRedirects times, never from https to http;
//   a final status outside 2xx is a ResponseError and no body byte is written;
//   a 4xx other than 408 and 429 is definitive (another attempt gets the same);
// - a file that would grow past the attempt's Capacity (announced by the
//   response, or as the bytes arrive) fails at once, definitively, and the
//   temporary file is discarded;
// - slower than the low-speed limit for its whole period is a Timeout;
// - a full disk (ENOSPC, EDQUOT) fails definitively as NoSpace and discards
//   the temporary file, so a failed download does not keep the disk full;
// - a resume sends the validator of the kept part as If-Range, so a file that
//   changed on the server comes back whole (200) and is written from byte 0;
//   the validator of each accepted response (a strong ETag, else
//   Last-Modified) is kept beside the temporary file for the next resume.
//
// Files: the temporary file is written through the descriptor the worker
// opened (never through a link); before the rename it is synced, and it must
// still be the file at the temporary path, so what lands on the target is
// always the regular file that was written; the folder is synced after the
// rename. A failed attempt leaves no empty temporary file.
//
// Thread rule: constructed and run on the transfer thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/FileIo.h"
#include "framework/net/AsyncStateInfo.h"
#include "framework/net/DownloadHasher.h"

typedef void CURL;
struct curl_slist;

namespace Engine::Framework::Net {

class DownloadTransfer {
public:
    static constexpr long kMaxRedirects = 5;

    // REQUIRES: attempt outlives the transfer; its TempFileFd is open and
    // positioned at ResumeOffset.
    explicit DownloadTransfer(AsyncStateInfo& attempt);
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;
    ~DownloadTransfer();

    void Run();

private:
    enum class PassEnd { Finished, Restart, Stopped };

    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);

    bool HashPrefix();
    PassEnd RunPass();
    bool SetUpRequest(CURL* easy, curl_slist** headers);
    // Returns false to abort the transfer.
    bool OnHeaderLine(const char* data, std::size_t size);
    bool OnHeadersComplete();
    std::size_t OnBody(const char* data, std::size_t size);
    bool RestartFromZero();
    void Fail(E_AsyncFileResult result, const std::string& message,
              E_AsyncFailureKind kind = E_AsyncFailureKind::Retryable);
    // Fails a write or sync that set errno, as NoSpace when the disk is full.
    void FailWrite(const char* what);
    // False (and failed) when a file of `size` bytes would pass the capacity.
    bool FitsCapacity(std::int64_t size, const char* what, E_AsyncFileResult result);
    void Evaluate(int curlCode, const std::string& curlMessage);
    void KeepValidator();
    void StartWriteBack();
    bool SyncAndClose();
    bool CloseFile();
    void DiscardTempFile();
    void FinishSuccess();

    AsyncStateInfo& m_attempt;
    std::unique_ptr<DownloadHasher> m_digest;  // only when a digest is expected
    CURL* m_easy = nullptr;                    // during a pass
    std::int64_t m_offset;                     // file position where the body starts
    std::int64_t m_writeBackFrom;              // write-back not yet started from here
    std::string m_contentRange;                // of the response being received
    std::string m_etag;                        // of the response being received
    std::string m_lastModified;                // of the response being received
    bool m_bodyAccepted = false;       // the final response was validated; body goes to the file
    bool m_responseStarted = false;    // a 2xx response began: later failures are stream errors
    bool m_restart = false;            // a 416 asked for a fresh start
    bool m_discard = false;            // the temporary file must go when the attempt ends
    bool m_failed = false;             // Fail() was called in this attempt
    std::int64_t m_bodyBytes = 0;      // body bytes of the current response
    std::int64_t m_expectedBody = -1;  // announced body length, -1 unknown
    std::int64_t m_expectedSize = -1;  // total file size from Content-Range, -1 unknown
    std::optional<rt::FileIdentity> m_written;  // of the temporary file, taken when it was closed
};

}  // namespace Engine::Framework::Net
