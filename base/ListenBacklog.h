// RaiseListenBacklog: room for a burst of clients on a socket that a library
// already listens on. Debian's cpp-httplib listens with a backlog of 5 and
// does not show its socket, so a burst of connection attempts (a room of
// launchers, a hundred parallel requests) has most of them dropped by the
// kernel and retried a second or more later, or never answered in time.
//
// Thread rule: call once, from the thread that bound the socket, before its
// clients connect.
#pragma once

namespace rt {

// Finds this process's listening IPv4 socket on `port` and listens on it
// again with `backlog`. Does nothing when there is none.
void RaiseListenBacklog(int port, int backlog = 1024);

}  // namespace rt
