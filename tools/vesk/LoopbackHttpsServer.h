// LoopbackHttpsServer: runs an httplib HTTPS server on 127.0.0.1 until
// SIGINT or SIGTERM, as the vesk commands that stand in for a studio's
// servers do.
//
// The stop signals are blocked in the calling thread and taken by a
// waiting thread, never by a handler, so stopping happens outside signal
// context. Call it from the main thread before any other thread starts.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace vesk::tool {

// Keeps silent or slow clients from holding the server: every connection
// gets `timeout` to send its request (and for each write of the answer) and
// serves one request, on a pool of `workers` threads. A connection that
// says nothing is closed after `timeout`, so a crowd of idle ones delays a
// real client by no more than that, and not at all while workers are left.
void LimitClients(httplib::Server& server, std::chrono::milliseconds timeout, std::size_t workers);

// Makes an HTTPS server with the PEM certificate and key, lets `routes` add
// its handlers, binds 127.0.0.1:port (0: a free port), calls onListening
// with the bound port, then serves until a stop signal. 0 after a signal; 1,
// with a line "<command>: ..." on stderr, when the certificate and key do not
// load or match, the port cannot be bound or listening fails.
int ServeOnLoopback(const std::string& certFile, const std::string& keyFile, int port,
                    const std::string& command, const std::function<void(httplib::Server&)>& routes,
                    const std::function<void(int boundPort)>& onListening);

}  // namespace vesk::tool
