/*
 * Runs Xvfb as a child process and learns its display number through a pipe whose write end the
 * child inherits. Start forks, then reads the pipe until a whole line is there, the pipe ends or
 * 30 seconds have passed; without a usable line it stops the child again. The pid decides what
 * Stop does: it acts only on a positive one and then resets it, so a second call, such as the
 * destructor's, does nothing.
 */
#include "tests/support/XvfbServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace vesk::test {

std::string XvfbServer::Binary() {
    for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

XvfbServer::~XvfbServer() {
    Stop();
}

bool XvfbServer::Start(std::string& error, int width, int height) {
    const std::string binary = Binary();
    if (binary.empty()) {
        error = "Xvfb is not installed (scripts/setup installs xvfb)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args{binary, "-displayfd", fd,    "-screen", "0",
                                  screen, "-nolisten",  "tcp", "-noreset"};
    // The pointers lead into the strings of args, so args must not change before execv.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        // Xvfb's own chatter stays out of the test's output.
        if (FILE* devnull = std::fopen("/dev/null", "w")) {
            dup2(fileno(devnull), STDERR_FILENO);
        }
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // Once the parent's write end is closed, a child that dies leaves the pipe at end of file, and
    // the loop below ends at once instead of running to its deadline.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        error = "fork failed";
        return false;
    }
    // The display number arrives once the server accepts clients; the wait
    // is bounded only as a guard against a server that never comes up.
    std::string line;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fds[0]);
    const std::size_t end = line.find('\n');
    if (end == std::string::npos || end == 0) {
        Stop();
        error = "Xvfb did not report its display";
        return false;
    }
    // A line "7\n" has its end at index 1 and gives ":7".
    m_display = ":" + line.substr(0, end);
    return true;
}

void XvfbServer::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

}  // namespace vesk::test
