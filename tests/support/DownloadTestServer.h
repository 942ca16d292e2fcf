// DownloadTestServer: an HTTP (or HTTPS) file server on 127.0.0.1 for the
// download tests, built on cpp-httplib, that honours "Range: bytes=N-" and
// can be told per path to misbehave the ways real servers and networks do.
// Like nginx it sends a strong ETag of the content and honours "If-Range":
// a range asked for with a validator that no longer matches gets the whole
// file (200).
//
// Thread rule: configure (AddFile, SetBehaviour) from the test thread; the
// server answers on its own threads. Requests() may be read at any time.
// Stalled responses are released by ReleaseStalls() or the destructor.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test {

struct ServeBehaviour {
    int status = 0;            // answer this status (with an error page) instead of the file
    int failFirst = -1;        // with status: only the first n requests fail (-1: all)
    bool ignoreRange = false;  // answer 200 with the whole file even to a range request
    std::optional<std::int64_t> reportedRangeStart;  // claim this start in Content-Range
    std::optional<std::size_t> stallAfter;  // send this many body bytes, then hang until released
    std::optional<std::size_t> dropAfter;   // send this many body bytes, then close the connection
    bool corrupt = false;                   // flip one byte in the middle of the file
    std::size_t bytesPerSecond = 0;         // throttle the body (0: no limit)
    std::string redirectTo;                 // answer 302 to this URL
    bool noValidator = false;               // send neither ETag nor Last-Modified
};

struct RecordedRequest {
    std::string path;
    std::string range;  // the Range header, "" when absent
    std::string accept;
    std::string contentType;
    std::string noCache;  // the "t" header
    std::string version;  // "HTTP/1.0" or "HTTP/1.1"
    std::string ifRange;  // the If-Range header, "" when absent
};

class DownloadTestServer {
public:
    // Plain HTTP.
    DownloadTestServer();
    // HTTPS with this certificate chain and key (PEM files).
    DownloadTestServer(const std::string& certFile, const std::string& keyFile);
    DownloadTestServer(const DownloadTestServer&) = delete;
    DownloadTestServer& operator=(const DownloadTestServer&) = delete;
    ~DownloadTestServer();

    void AddFile(const std::string& path, std::string content);
    void SetBehaviour(const std::string& path, ServeBehaviour behaviour);
    // The ETag the server sends for the file now served at path.
    std::string ETagOf(const std::string& path) const;
    // "http(s)://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    int port() const { return m_port; }
    std::vector<RecordedRequest> Requests(const std::string& path) const;
    void ReleaseStalls();
    // How many responses are hanging in a stall right now.
    int StalledCount() const;

private:
    void Start();
    void Handle(const httplib::Request& request, httplib::Response& response);
    // False when the body should break off here.
    bool WaitWhileStalled();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_stallChanged;
    std::map<std::string, std::string> m_files;          // guarded by m_mutex
    std::map<std::string, ServeBehaviour> m_behaviours;  // guarded by m_mutex
    std::map<std::string, int> m_requestCounts;          // guarded by m_mutex
    std::vector<RecordedRequest> m_requests;             // guarded by m_mutex
    int m_stalled = 0;                                   // guarded by m_mutex
    bool m_releaseStalls = false;                        // guarded by m_mutex
};

}  // namespace vesk::test
