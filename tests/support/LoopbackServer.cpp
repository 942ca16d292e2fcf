#include "tests/support/LoopbackServer.h"

#include "base/ListenBacklog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vesk::test {

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())),
      m_tls(true) {
    if (!m_server->is_valid()) {
        throw std::runtime_error("the TLS test server cannot load " + certFile);
    }
}

void LoopbackServer::Start() {
    // One request per connection: a stop never waits for idle keep-alive
    // connections, and every request sets up its own connection (and TLS session).
    m_server->set_keep_alive_max_count(1);
    // No delayed-acknowledgement stalls between a response's header and body writes.
    m_server->set_tcp_nodelay(true);
    // httplib gives up on a connection whose request (or TLS handshake) has
    // not arrived within 5 s of real time. On a loaded machine a client
    // thread can be that late, and a dropped upload then waits for a retry
    // that the manual clock never makes due: allow far more than any load.
    m_server->set_read_timeout(std::chrono::seconds(120));
    m_server->set_write_timeout(std::chrono::seconds(120));
    // One worker: requests are handled one at a time (clients still run
    // theirs concurrently), and ThreadSanitizer sees no unsynchronised work
    // inside the uninstrumented httplib library.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(1); };
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("the loopback server cannot bind");
    }
    // A test may open a hundred connections at once (a frame's worth of requests).
    rt::RaiseListenBacklog(m_port);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) {
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer() {
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string LoopbackServer::base() const {
    return (m_tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_port);
}

SilentListener::SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_fd, 64) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the silent listener cannot bind");
    }
    m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace vesk::test
