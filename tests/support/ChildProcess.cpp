/*
 * Forks a child whose output streams go to two files, which the parent then reads by path while
 * the child runs. m_pid carries the state: above zero there is a child still to be reaped,
 * otherwise there is none. Stop and the destructor both reap, and Stop clears m_pid so that the
 * destructor does not signal a process id the system may have given to another process.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/TempDir.h"

namespace vesk::test {

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::filesystem::path& folder,
                           const std::string& name)
    : m_out(folder / (name + ".out")), m_err(folder / (name + ".err")) {
    // Opened (and emptied) before the fork, so no read can see an earlier run's lines.
    const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // The pointers refer to the strings in argv, which the child keeps until execv replaces
        // it. execv wants a null pointer at the end and does not search PATH, so argv[0] must be a
        // path; if it fails, the child exits with 127.
        std::vector<char*> args;
        for (std::string& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::vector<std::string> ChildProcess::WaitForLines(std::size_t lines, Stream stream) const {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::vector<std::string> found;
        std::istringstream in(ReadFile(stream == Stream::Out ? m_out : m_err));
        // A last line without its newline sets eof and is dropped, as the child may still be
        // writing it: "a\nb" yields just "a".
        for (std::string line; std::getline(in, line) && !in.eof();) {
            found.push_back(line);
        }
        // Zeroed because waitid also returns 0 when the child is still running; si_pid staying 0
        // tells that case apart.
        siginfo_t info{};
        // Peeks at the child's end without reaping it, so Stop still can.
        const bool ended = m_pid <= 0 || (::waitid(P_PID, static_cast<id_t>(m_pid), &info,
                                                   WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                          info.si_pid != 0);
        if (found.size() >= lines || ended || std::chrono::steady_clock::now() > giveUp) {
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ChildProcess::Stop() {
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // wait4 reports the usage of this one child, where getrusage would combine the children reaped
    // so far.
    struct rusage usage {};
    ::wait4(m_pid, &status, 0, &usage);
    m_peakKib = usage.ru_maxrss;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChildProcess::Stdout() const {
    return ReadFile(m_out);
}

std::string ChildProcess::Stderr() const {
    return ReadFile(m_err);
}

}  // namespace vesk::test
