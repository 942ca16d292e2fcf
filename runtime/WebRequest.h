// WebRequest: the engine's request facility with an in-memory response.
//
// This build serves reads of the shipped folder: "file://" URLs and plain
// paths, which must lie inside Application::streamingAssetsPath (anything
// else fails with an error and no bytes). Network schemes are added by the
// HTTP transport.
//
// Thread rule: created, sent and read on one thread (normally the main
// thread). isDone() may be polled from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class WebRequest {
public:
    static std::unique_ptr<WebRequest> Get(std::string url);

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    const std::string& url() const { return m_url; }

    // Starts the request. Reads of the shipped folder complete inside this call.
    void SendWebRequest();
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // Blocks the calling thread until the request is done.
    void WaitForCompletion();

    // Empty when the request succeeded.
    const std::string& error() const { return m_error; }
    bool succeeded() const { return isDone() && m_error.empty(); }
    long responseCode() const { return m_responseCode; }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::string text() const { return std::string(m_data.begin(), m_data.end()); }

private:
    explicit WebRequest(std::string url) : m_url(std::move(url)) {}
    void ReadShippedFile();
    void Finish(std::string error);

    std::string m_url;
    std::atomic<bool> m_done{false};
    std::string m_error;
    long m_responseCode = 0;
    std::vector<std::uint8_t> m_data;
};

}  // namespace rt
