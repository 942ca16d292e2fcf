// AnalyticsSink: a loopback HTTPS endpoint (certificates from a test CA made
// at test time, trusted through the runtime's HTTP settings, so validation
// stays on) that records the analytics uploads and the game server requests
// it receives and answers each with the status the test chose.
//
// Thread rule: handlers run on the server's threads; the accessors lock.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCertificates.h"

namespace vesk::test {

struct ReceivedRequest {
    std::string path;
    std::string contentType;
    std::string body;
};

class AnalyticsSink {
public:
    // Makes the certificates below `folder`, trusts the CA, starts listening.
    explicit AnalyticsSink(const std::filesystem::path& folder);
    ~AnalyticsSink();

    std::string AnalyticsUrl() const { return m_server->base() + "/dt/api/event/log"; }
    std::string GameServerBase() const { return m_server->base() + "/api/v1/"; }
    const TestCertificates& certificates() const { return m_certs; }

    // Status of the following answers (200: success).
    void SetStatus(int status) { m_status = status; }
    // The body a game server request is answered with (the encoded response).
    void SetGameServerAnswer(std::string body);
    std::vector<ReceivedRequest> Received() const;
    std::size_t Count() const;

private:
    TestCertificates m_certs;
    std::unique_ptr<LoopbackServer> m_server;
    std::atomic<int> m_status{200};
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_received;  // guarded by m_mutex
    std::string m_gameServerAnswer;           // guarded by m_mutex
};

}  // namespace vesk::test
