// WebRequest: the engine's request facility with an in-memory response.
//
// "file://" URLs and plain paths read the shipped folder and nothing else:
// they must lie inside Application::streamingAssetsPath, and they complete
// inside SendWebRequest. "http://" and "https://" URLs go to the transfer
// thread of HttpTransport (chain and host name always validated; redirects
// stay on http/https and never downgrade https). Any other scheme fails
// with "Unsupported protocol".
//
// Configure (URL, method, body, headers, time-out, response buffer) before
// SendWebRequest; later changes do not reach a request already sent. The
// time-out is in whole seconds on the runtime clock, counted from
// SendWebRequest; 0 means none. A request answered with status 400 or above
// reports an error text and keeps the response body. No network reply is
// held beyond the response limit (kDefaultResponseLimit unless changed).
//
// Thread rule: created, configured, sent and read on one thread (normally
// the main thread). isDone() may be polled from any thread; the outcome
// (error, responseCode, data, text) reads empty until isDone() is true.
// WaitForCompletion blocks only on the transfer thread, never on a frame.
// Destroying a request that is still running aborts it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

struct HttpExchange;

class WebRequest {
public:
    // A GET with an in-memory response buffer.
    static std::unique_ptr<WebRequest> Get(std::string url);
    // Get, sent, and waited for (on the calling thread): for the few reads
    // that cannot go on without the answer (shipped files, start-up records).
    static std::unique_ptr<WebRequest> GetAndWait(std::string url);
    // An unconfigured request: method GET, no URL, no response buffer.
    static std::unique_ptr<WebRequest> Create();
    WebRequest() = default;

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    // --- configuration, before SendWebRequest ---
    const std::string& url() const { return m_url; }
    void SetUrl(std::string url) { m_url = std::move(url); }
    const std::string& method() const { return m_method; }
    void SetMethod(std::string method) { m_method = std::move(method); }
    const std::vector<std::uint8_t>& uploadData() const { return m_upload; }
    void SetUploadData(std::vector<std::uint8_t> body) { m_upload = std::move(body); }
    // Replaces an earlier value of the same name (names compare without case).
    // A name or value holding a line break makes the request fail when sent.
    void SetRequestHeader(std::string name, std::string value);
    // The value, or an empty text when the header is not set.
    std::string GetRequestHeader(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& requestHeaders() const {
        return m_headers;
    }
    int timeout() const { return m_timeoutSeconds; }
    void SetTimeout(int seconds) { m_timeoutSeconds = seconds < 0 ? 0 : seconds; }
    // Without a response buffer the body is read and dropped.
    bool hasResponseBuffer() const { return m_keepResponse; }
    void SetResponseBuffer(bool keep) { m_keepResponse = keep; }
    // The most bytes of a network reply kept in memory. A reply that declares
    // more (Content-Length) is refused before its body; one that sends more is
    // stopped as soon as it passes the limit. Either fails with an error text
    // beginning "Response too large" and no data. 0: no limit.
    static constexpr std::size_t kDefaultResponseLimit = 24 * 1024 * 1024;
    std::size_t responseLimit() const { return m_responseLimit; }
    void SetResponseLimit(std::size_t bytes) { m_responseLimit = bytes; }

    // --- sending ---
    // Starts the request; a second call does nothing.
    void SendWebRequest();
    bool isSent() const { return m_exchange != nullptr; }
    bool isDone() const;
    // Blocks the calling thread until the request is done; returns at once
    // for a request never sent.
    void WaitForCompletion() const;
    // Ends a running request with the error "Request aborted".
    void Abort();
    // Aborts a running request and returns this object to the unconfigured
    // state of Create(), so that a pool may hand it out again.
    void Dispose();

    // --- outcome, once isDone() ---
    // Empty when the request succeeded.
    const std::string& error() const;
    bool succeeded() const { return isDone() && error().empty(); }
    long responseCode() const;
    const std::vector<std::uint8_t>& data() const;
    std::string text() const {
        const auto& bytes = data();
        return std::string(bytes.begin(), bytes.end());
    }

private:
    void ReadShippedFile(HttpExchange& exchange) const;
    const HttpExchange* Outcome() const;

    std::string m_url;
    std::string m_method = "GET";
    std::vector<std::uint8_t> m_upload;
    std::vector<std::pair<std::string, std::string>> m_headers;
    int m_timeoutSeconds = 0;
    bool m_keepResponse = false;
    std::size_t m_responseLimit = kDefaultResponseLimit;
    std::shared_ptr<HttpExchange> m_exchange;  // shared with the transfer thread once sent
};

}  // namespace rt
