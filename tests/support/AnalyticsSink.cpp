/*
 * Runs a local TLS server whose one POST route copies the request into a list and sends back a
 * prepared answer. The route's handler and the test share that list and the game server answer
 * under m_mutex, while the status is an atomic of its own. The CA setting reaches beyond this
 * object: the constructor sets it and the destructor resets it.
 */
#include "tests/support/AnalyticsSink.h"

#include "base/HttpSettings.h"

namespace vesk::test {

AnalyticsSink::AnalyticsSink(const std::filesystem::path& folder)
    : m_certs(TestCertificates::Make(folder)) {
    rt::HttpSettings::SetExtraCaFile(m_certs.caCert);
    m_server = std::make_unique<LoopbackServer>(m_certs.serverCert, m_certs.serverKey);
    m_server->server().Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string answer;
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back({req.path, req.get_header_value("Content-Type"), req.body});
            // Chosen by path: /dt/api/event/log lacks the /api/v1/ part and gets the empty JSON
            // object.
            answer = req.path.find("/api/v1/") != std::string::npos ? m_gameServerAnswer : "{}";
        }
        res.status = m_status.load();
        res.set_content(answer, "text/plain");
    });
    m_server->Start();
}

AnalyticsSink::~AnalyticsSink() {
    rt::HttpSettings::SetExtraCaFile("");
}

void AnalyticsSink::SetGameServerAnswer(std::string body) {
    std::lock_guard lock(m_mutex);
    m_gameServerAnswer = std::move(body);
}

std::vector<ReceivedRequest> AnalyticsSink::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::size_t AnalyticsSink::Count() const {
    std::lock_guard lock(m_mutex);
    return m_received.size();
}

}  // namespace vesk::test
