// HttpTransport: the one transfer thread behind every network WebRequest.
//
// A WebRequest hands its settings to the transport as an HttpExchange when it
// is sent; the transfer thread runs all exchanges concurrently on one libcurl
// multi handle, writes the outcome into the exchange and then raises its done
// flag, which the sender polls (or waits on) from its own thread. The
// transport never calls back into the sender, so nothing but the exchange is
// touched from the transfer thread.
//
// Time-outs are measured on the runtime clock (so a test on the manual clock
// moves a request past its deadline by moving the clock), checked at least
// every kDeadlineCheckMs of real time while transfers run.
//
// TLS always validates the certificate chain and the host name, against the
// system's trust store plus HttpSettings::extraCaFile. Only http and https are
// spoken, and redirects never leave them (nor turn https into http).
//
// Thread rule: Start and Abort may be called from any thread. The transport
// lives for the whole process; its thread is stopped and joined at exit
// (before the TLS library tears down its locks), ending what still runs with
// "Request aborted".
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rt {

// One request and its outcome, shared by the sender and the transfer thread.
// The request half is fixed before Start; the outcome half belongs to the
// transfer thread until done reads true (release/acquire on done).
struct HttpExchange {
    // --- request, fixed before Start ---
    std::string url;
    std::string method = "GET";
    std::vector<std::uint8_t> body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool keepResponse = true;  // false: the response body is read and dropped
    // The most body bytes kept; a reply that declares or sends more ends at
    // once with kResponseTooLarge and no data. 0: no limit.
    std::size_t maxResponseBytes = 0;
    std::int64_t deadlineMicros = 0;  // runtime-clock NowMicros() deadline; 0: none

    // --- outcome, valid once done ---
    std::string error;  // empty on success
    long responseCode = 0;
    std::vector<std::uint8_t> data;

    std::atomic<bool> done{false};
    std::atomic<bool> abortRequested{false};

    // Publishes the outcome. Called once, by whoever ends the exchange.
    void Finish(std::string errorText);
};

class HttpTransport {
public:
    static constexpr int kDeadlineCheckMs = 10;
    static constexpr long kMaxRedirects = 10;
    // The error of a reply over its exchange's maxResponseBytes.
    static constexpr const char* kResponseTooLarge = "Response too large";

    static HttpTransport& Get();

    // Queues the exchange; the transfer thread picks it up at once.
    void Start(std::shared_ptr<HttpExchange> exchange);
    // Asks the transfer thread to end the exchange with "Request aborted".
    void Abort(const std::shared_ptr<HttpExchange>& exchange);
    // Ends every exchange with "Request aborted" and joins the transfer
    // thread. A later Start begins a new thread.
    void Shutdown();

    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

private:
    template <typename T>
    friend class NoDestructor;
    HttpTransport();
    ~HttpTransport() = default;

    void Run();
    void Wake();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<HttpExchange>> m_pending;  // guarded by m_mutex
    bool m_poked = false;                                  // guarded by m_mutex
    bool m_threadStarted = false;                          // guarded by m_mutex
    bool m_stopping = false;                               // guarded by m_mutex
    void* m_multi = nullptr;  // CURLM*, created in the constructor, used by the transfer thread
    std::thread m_thread;
};

}  // namespace rt
