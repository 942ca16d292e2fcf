// LoopbackServer: a cpp-httplib server (plain or TLS) on 127.0.0.1 at a free
// port, listening on its own thread from construction until destruction.
// SilentListener: a socket that accepts connections at the kernel level and
// never answers, for time-out tests.
//
// Thread rule: handlers run on the server's threads; set them up before the
// requests that reach them (Get/Post/... on server() are fine before use).
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace vesk::test {

class LoopbackServer {
public:
    // Plain HTTP.
    LoopbackServer();
    // HTTPS with the given PEM certificate chain and key.
    LoopbackServer(const std::string& certFile, const std::string& keyFile);
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    httplib::Server& server() { return *m_server; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" or "https://localhost:PORT" (the name the test certificates carry).
    std::string base() const;

    // Binds and starts listening; call after registering the handlers.
    void Start();

private:
    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    int m_port = -1;
    std::thread m_thread;
};

class SilentListener {
public:
    SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    ~SilentListener();
    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = -1;
};

}  // namespace vesk::test
