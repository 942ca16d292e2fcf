/*
 * Walks the process's descriptor numbers, at most 65536 of them, and calls listen() again on the
 * first matching socket, which on Linux replaces its backlog.
 */
#include "base/ListenBacklog.h"

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace rt {

void RaiseListenBacklog(int port, int backlog) {
    rlimit limit{};
    const int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                            ? static_cast<int>(limit.rlim_cur)
                            : 65536;
    for (int fd = 0; fd < highest; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        // Closed numbers and descriptors that are not sockets fail getsockopt and are passed over.
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            ::listen(fd, backlog);
            return;
        }
    }
}

}  // namespace rt
