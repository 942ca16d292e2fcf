#include "tools/vesk/LoopbackHttpsServer.h"

#include "base/ListenBacklog.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

namespace vesk::tool {

void LimitClients(httplib::Server& server, std::chrono::milliseconds timeout, std::size_t workers) {
    server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    server.set_read_timeout(timeout);
    server.set_write_timeout(timeout);
    server.set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
    server.set_keep_alive_max_count(1);
}

int ServeOnLoopback(const std::string& certFile, const std::string& keyFile, int port,
                    const std::string& command, const std::function<void(httplib::Server&)>& routes,
                    const std::function<void(int boundPort)>& onListening) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::SSLServer server(certFile.c_str(), keyFile.c_str());
    if (!server.is_valid()) {
        std::fprintf(stderr, "%s: cannot use the certificate %s with the key %s\n", command.c_str(),
                     certFile.c_str(), keyFile.c_str());
        return 1;
    }
    routes(server);

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%d\n", command.c_str(), port);
        return 1;
    }
    rt::RaiseListenBacklog(bound);
    onListening(bound);

    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const bool listened = server.listen_after_bind();
    // A listen that ended on its own still needs the waiting thread released.
    if (!listened) {
        pthread_kill(stopper.native_handle(), SIGTERM);
    }
    stopper.join();
    return listened ? 0 : 1;
}

}  // namespace vesk::tool
